// EffectStateCodec: decodes the effect channel (23), on which the server asks
// the client to play an effect on an entity.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class EffectStateCodec : public bind::Wrapped {
	QM_CLASS(EffectStateCodec, RefCounted)

public:
	enum StateKind : std::int64_t {
		NONE = 0,
		PLAY = 1,
	};

	static constexpr std::int64_t kChannel = 23;


	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<EffectStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::EffectStateCodec::StateKind)
