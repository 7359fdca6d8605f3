/*
 * Encodes ride intents and converts the ride state between its wire table and a script's
 * Dictionary. An intent is built as a table and then wrapped by build_ride_intent under its kind.
 * For the state, kMembers ties the message tag to decode_ride_state, and encode_ride_state reads
 * the same keys back, so the two must change together. In the encoders, strings and child tables
 * are finished before the table that refers to them, because FlatBuffers does not allow nested
 * building.
 */
#include "codecs/world/ride_state_codec.hpp"

#include <string>
#include <vector>

#include "core/state_codec_methods.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_dict_reader.hpp"
#include "core/wire_values.hpp"
#include "ride_state_generated.h"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey available{ "available" };
const bind::StaticKey riding{ "riding" };
const bind::StaticKey ride_kind{ "ride_kind" };
const bind::StaticKey can_pass{ "can_pass" };
const bind::StaticKey refusal{ "refusal" };
const bind::StaticKey needs_badges{ "needs_badges" };
} // namespace key

// An absent vector gives an empty array, so scripts cannot tell it from a vector with no names.
bind::PackedStringArray to_packed_strings(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>> *names) {
	bind::PackedStringArray result;
	if (names == nullptr) {
		return result;
	}
	// The loop writes one element per name through this span, so it has to cover names->size()
	// elements.
	const std::span<bind::String> target = result.fill(names->size());
	for (flatbuffers::uoffset_t i = 0; i < names->size(); ++i) {
		target[i] = to_godot_string(names->Get(i));
	}
	return result;
}

// The cast from void is unchecked: it holds only because kMembers pairs this function with the
// RIDE_STATE tag.
WireStatus decode_ride_state(const void *message, bind::Dictionary &result) {
	const auto *state = static_cast<const wire::RideState *>(message);
	bind::put_new(result, key::available, state->available());
	bind::put_new(result, key::riding, state->riding());
	put_wire_string(result, key::ride_kind, state->ride_kind());
	bind::put_new(result, key::can_pass, to_packed_strings(state->can_pass()));
	// Handed on as its number; scripts compare it with the refusal constants registered in
	// bind_methods.
	bind::put_new(result, key::refusal, state->refusal());
	bind::put_new(result, key::needs_badges, state->needs_badges());
	return WireStatus::success({});
}

constexpr StateChannel kRideChannel{ RideStateCodec::kChannel, "ride state envelope with message_type NONE", "unknown OrderStateMessage kind " };

constexpr MemberDecoder kMembers[] = {
	{ RideStateCodec::RIDE_STATE, "RideState envelope with no payload", &decode_ride_state },
};

using RideMethods = StateCodecMethods<wire::RideStateEnvelope, kRideChannel, kMembers>;

// Wraps a finished intent table in the intent envelope and returns the payload.
bind::PackedByteArray build_ride_intent(WireBuilder &builder, RideStateCodec::IntentKind kind, flatbuffers::Offset<void> intent) {
	// The kind is cast straight to the wire union's type, so the values of IntentKind must equal
	// those of wire::RideIntentMessage.
	return finish_envelope(builder, static_cast<wire::RideIntentMessage>(kind), intent, &wire::CreateRideIntentEnvelope);
}

} // namespace

// Accepts 0 up to DISMOUNT, which therefore has to stay the highest action. The check comes before
// the cast to a byte, which would otherwise turn 256 into 0.
bind::PackedByteArray RideStateCodec::encode_ride(std::int64_t action) {
	// Taken as unsigned, so every negative action is refused too.
	if (static_cast<std::uint64_t>(action) > static_cast<std::uint64_t>(DISMOUNT)) {
		return refuse_encode("action " + std::to_string(action) + " is not a RideAction");
	}
	WireBuilder builder;
	const auto intent = wire::CreateRideActionIntent(builder, static_cast<std::uint8_t>(action));
	return build_ride_intent(builder, RIDE, intent.Union());
}

bind::PackedByteArray RideStateCodec::encode_register(const bind::String &kind, std::int64_t instance) {
	WireBuilder builder;
	// Must be finished before CreateRideRegisterIntent starts its own table.
	const auto wrapper = build_string_wrapper(builder, kind);
	const auto intent = wire::CreateRideRegisterIntent(builder, wrapper, instance);
	return build_ride_intent(builder, REGISTER, intent.Union());
}

bind::PackedByteArray RideStateCodec::encode_ride_state(const bind::Dictionary &fields) {
	WireDictReader reader(fields);
	const bool available = reader.read_bool(key::available);
	const bool riding = reader.read_bool(key::riding);
	const bind::String ride_kind = reader.read_string(key::ride_kind);
	// Only a PackedStringArray is taken, not an Array of Strings.
	const bind::PackedStringArray can_pass = reader.read_exact<bind::PackedStringArray>(key::can_pass);
	// Read as a plain byte and not compared with the refusal constants.
	const std::uint8_t refusal = reader.read_u8(key::refusal, 0);
	const std::int32_t needs_badges = reader.read_i32(key::needs_badges, 0);

	WireBuilder builder;
	const flatbuffers::Offset<flatbuffers::String> kind_text = create_wire_string_unless_empty(builder, ride_kind);
	// A view into can_pass, which therefore has to outlive the loop below.
	const std::span<const bind::String> names = can_pass.view();
	std::vector<flatbuffers::Offset<flatbuffers::String>> name_texts;
	name_texts.reserve(names.size());
	for (const bind::String &name : names) {
		// Each string is written into the buffer now and only its offset is kept, since no string
		// may be created while the vector is being built.
		name_texts.push_back(create_wire_string(builder, name));
	}
	// With no names this still writes a vector, of length 0, which decodes to the same empty array
	// as an absent one.
	const auto name_vector = builder.CreateVector(name_texts);
	const auto state = wire::CreateRideState(builder, available, riding, kind_text, name_vector, refusal, needs_badges);
	return finish_read_envelope(builder, reader, wire::OrderStateMessage::RideState, state.Union(), &wire::CreateRideStateEnvelope);
}

// Scripts reach the codec's methods and constants by the names given here, so a new action,
// refusal or message kind also needs its line below.
void RideStateCodec::bind_methods(bind::ClassBinder<RideStateCodec> &binder) {
	binder.static_method<&RideStateCodec::encode_ride>("encode_ride", { "action" });
	binder.static_method<&RideStateCodec::encode_register>("encode_register", { "kind", "instance" });
	RideMethods::bind(binder);
	binder.static_method<&RideStateCodec::encode_ride_state>("encode_ride_state", { "fields" });
	binder.constant("INTENT_NONE", INTENT_NONE);
	binder.constant("RIDE", RIDE);
	binder.constant("REGISTER", REGISTER);
	binder.constant("NONE", NONE);
	binder.constant("RIDE_STATE", RIDE_STATE);
	binder.constant("TOGGLE", TOGGLE);
	binder.constant("DISMOUNT", DISMOUNT);
	binder.constant("REFUSAL_NONE", REFUSAL_NONE);
	binder.constant("NO_RIDE_CHOSEN", NO_RIDE_CHOSEN);
	binder.constant("INDOORS", INDOORS);
	binder.constant("IN_ENGAGEMENT", IN_ENGAGEMENT);
	binder.constant("FAINTED", FAINTED);
	binder.constant("NEEDS_BADGES", NEEDS_BADGES);
	binder.constant("CARRYING_YOU", CARRYING_YOU);
	binder.constant("FISHING", FISHING);
}

} // namespace qm::client_native
