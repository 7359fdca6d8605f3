// InteractStateCodec: the interact channel (17). Encodes the player's intent
// to interact with an entity, and decodes and encodes the actor card that
// describes the entity.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class InteractStateCodec : public bind::Wrapped {
	QM_CLASS(InteractStateCodec, RefCounted)

public:
	enum IntentKind : std::int64_t {
		INTENT_NONE = 0,
		ENTITY = 1,
	};

	enum StateKind : std::int64_t {
		NONE = 0,
		ACTOR_CARD = 1,
	};

	static constexpr std::int64_t kChannel = 17;

	// An ENTITY intent; refuses a generation outside 0 to 4294967295.
	static bind::PackedByteArray encode_interact(std::int64_t target_id, std::int64_t target_generation);
	// An ACTOR_CARD state; refuses the first of the target's generation and
	// the two hit points that does not fit its field.
	static bind::PackedByteArray encode_actor_card_state(const bind::Dictionary &target, bool has_vitals, std::int64_t current_hp, std::int64_t max_hp);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<InteractStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::InteractStateCodec::IntentKind)
QM_BIND_ENUM(qm::client_native::InteractStateCodec::StateKind)
