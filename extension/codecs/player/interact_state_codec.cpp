/*
 * Encodes the intent to interact with an entity and handles the actor card in both directions.
 * Cards read from the wire go through InteractMethods to decode_actor_card, while
 * encode_actor_card_state builds the same table from script values. The intent and the card use
 * different envelopes, so the bytes of encode_interact are not input for this codec's decode.
 * Calls share no state.
 */
#include "codecs/player/interact_state_codec.hpp"

#include "core/first_failure.hpp"
#include "core/range_checks.hpp"
#include "core/state_codec_methods.hpp"
#include "core/target_intent.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_values.hpp"
#include "interact_state_generated.h"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey target{ "target" };
const bind::StaticKey has_vitals{ "has_vitals" };
const bind::StaticKey current_hp{ "current_hp" };
const bind::StaticKey max_hp{ "max_hp" };
} // namespace key

// Both hit point keys are written even when has_vitals is false, so readers must test the flag and
// not the presence of the keys.
WireStatus decode_actor_card(const void *message, bind::Dictionary &result) {
	const auto &card = *static_cast<const wire::InteractActorCardState *>(message);
	bind::put_new(result, key::target, entity_ref_to_dictionary(card.target()));
	bind::put_new(result, key::has_vitals, card.has_vitals());
	bind::put_new(result, key::current_hp, card.current_hp());
	bind::put_new(result, key::max_hp, card.max_hp());
	return WireStatus::success({});
}

constexpr StateChannel kInteractChannel{ InteractStateCodec::kChannel, "interact state envelope with message_type NONE", "unknown InteractStateMessage kind " };

constexpr MemberDecoder kMembers[] = {
	{ InteractStateCodec::ACTOR_CARD, "InteractActorCardState envelope with no payload", &decode_actor_card },
};

using InteractMethods = StateCodecMethods<wire::InteractStateEnvelope, kInteractChannel, kMembers>;

} // namespace

bind::PackedByteArray InteractStateCodec::encode_interact(std::int64_t target_id, std::int64_t target_generation) {
	return encode_target_intent(wire::InteractIntentMessage::InteractEntityIntent, target_id, target_generation, &wire::CreateInteractEntityIntent,
			&wire::CreateInteractIntentEnvelope);
}

// All three conversions run before any is reported, and first_failure takes them in argument
// order: if the target and max_hp both fail, the target's error is returned. The limits are those
// of a signed 32-bit field, so 2147483647 passes and 2147483648 is refused. Hit points are not
// compared with each other or with has_vitals.
bind::PackedByteArray InteractStateCodec::encode_actor_card_state(const bind::Dictionary &target, bool has_vitals, std::int64_t current_hp, std::int64_t max_hp) {
	WireBuilder builder;
	const WireResult<flatbuffers::Offset<wire::EntityRef>> ref = build_entity_ref_from_dictionary(builder, target);
	const WireResult<std::int32_t> current = narrow_i32(current_hp, "current_hp");
	const WireResult<std::int32_t> maximum = narrow_i32(max_hp, "max_hp");
	if (const std::string *error = first_failure(ref, current, maximum)) {
		return refuse_encode(*error);
	}
	// The value() calls are reached only when all three results hold a value, and the reference
	// must already be complete before the card table that points to it is started.
	const auto card = wire::CreateInteractActorCardState(builder, ref.value(), has_vitals, current.value(), maximum.value());
	// The state envelope is used here, the same type that InteractMethods decodes.
	return finish_envelope(builder, wire::InteractStateMessage::InteractActorCardState, card.Union(), &wire::CreateInteractStateEnvelope);
}

void InteractStateCodec::bind_methods(bind::ClassBinder<InteractStateCodec> &binder) {
	binder.static_method<&InteractStateCodec::encode_interact>("encode_interact", { "target_id", "target_generation" });
	InteractMethods::bind(binder);
	binder.static_method<&InteractStateCodec::encode_actor_card_state>("encode_actor_card_state", { "target", "has_vitals", "current_hp", "max_hp" });
	binder.constant("INTENT_NONE", INTENT_NONE);
	binder.constant("ENTITY", ENTITY);
	binder.constant("NONE", NONE);
	binder.constant("ACTOR_CARD", ACTOR_CARD);
}

} // namespace qm::client_native
