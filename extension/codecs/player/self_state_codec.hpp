// SelfStateCodec: decodes the self channel (5), on which the server tells the
// client about the local player: the trainer's progress and the player's own
// entity in the world. It has no encoder.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class SelfStateCodec : public bind::Wrapped {
	QM_CLASS(SelfStateCodec, RefCounted)

public:
	enum StateKind : std::int64_t {
		NONE = 0,
		TRAINER = 1,
		IDENTITY = 2,
	};

	static constexpr std::int64_t kChannel = 5;

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<SelfStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::SelfStateCodec::StateKind)
