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

	static bind::Dictionary decode(const bind::PackedByteArray &bytes);
	static bind::Dictionary route_frame(std::int64_t channel, const bind::PackedByteArray &payload);

	static void bind_methods(bind::ClassBinder<SelfStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::SelfStateCodec::StateKind)
