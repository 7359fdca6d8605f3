/*
 * Converts between catch messages on the wire and script values. Incoming state goes through
 * CatchMethods, which is built from kCatchChannel and kMembers and reaches decode_sequence for a
 * SEQUENCE. The Dictionary filled there is what scripts can later hand to is_others_throw, which
 * reads the thrower back through the same key. Outgoing throws take the opposite path:
 * encode_throw_ball checks its numbers, builds the intent and wraps it in the intent envelope. The
 * methods are static and keep no state between calls.
 */
#include "codecs/player/catch_state_codec.hpp"

#include "catch_state_generated.h"
#include "core/first_failure.hpp"
#include "core/range_checks.hpp"
#include "core/state_codec_methods.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_keys.hpp"
#include "core/wire_values.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey target{ "target" };
const bind::StaticKey shake_count{ "shake_count" };
const bind::StaticKey captured{ "captured" };
const bind::StaticKey thrower{ "thrower" };
const bind::StaticKey ball_item{ "ball_item" };
const bind::StaticKey destination{ "destination" };
} // namespace key

// The cast from void is unchecked, so this function must stay paired with SEQUENCE in kMembers;
// under another kind it would read the wrong table layout. It has no failure path of its own.
WireStatus decode_sequence(const void *message, bind::Dictionary &result) {
	const auto *sequence = static_cast<const wire::CatchSequenceStateState *>(message);
	bind::put_new(result, key::target, entity_ref_to_dictionary(sequence->target()));
	bind::put_new(result, key::shake_count, sequence->shake_count());
	bind::put_new(result, key::captured, sequence->captured());
	bind::put_new(result, key::thrower, entity_ref_to_dictionary(sequence->thrower()));
	bind::put_new(result, key::ball_item, sequence->ball_item());
	bind::put_new(result, key::destination, sequence->destination());
	return WireStatus::success({});
}

constexpr StateChannel kCatchChannel{ CatchStateCodec::kChannel, "catch state envelope with message_type NONE", "unknown CatchStateMessage kind " };

// Each row ties a kind to its error text and decoder. The table is a template argument of
// CatchMethods, so it has to stay a constant at namespace scope.
constexpr MemberDecoder kMembers[] = {
	{ CatchStateCodec::SEQUENCE, "CatchSequenceStateState envelope with no payload", &decode_sequence },
};

using CatchMethods = StateCodecMethods<wire::CatchStateEnvelope, kCatchChannel, kMembers>;

// The thrower's id as the engine converts values: a missing thrower, or one
// that is not a Dictionary, is an empty one; a missing id is 0, and any other
// id value is the engine's int of it.
std::int64_t thrower_id(const bind::Dictionary &decoded) {
	if (!decoded.has(key::thrower)) {
		return 0;
	}
	const bind::Dictionary thrower = decoded.at(key::thrower).to<bind::Dictionary>();
	if (!thrower.has(keys::id)) {
		return 0;
	}
	return thrower.at(keys::id).to_int();
}

} // namespace

// A ball of 65535 passes and 65536 is refused. The value() calls come only after first_failure
// finds nothing.
bind::PackedByteArray CatchStateCodec::encode_throw_ball(std::int64_t ball, std::int64_t target_id, std::int64_t target_generation) {
	WireBuilder builder;
	// Both are checked before either is reported, so that the ball's reason
	// comes first when both fail.
	const WireResult<std::uint16_t> narrowed_ball = narrow_u16(ball, "ball");
	const WireResult<flatbuffers::Offset<wire::EntityRef>> target = build_entity_ref(builder, target_id, target_generation);
	if (const std::string *error = first_failure(narrowed_ball, target)) {
		return refuse_encode(*error);
	}
	// The entity reference is finished before this call because FlatBuffers cannot build one table
	// inside another that is still open.
	const auto intent = wire::CreateCatchThrowBallIntent(builder, narrowed_ball.value(), target.value());
	return finish_envelope(builder, wire::CatchIntentMessage::CatchThrowBallIntent, intent.Union(), &wire::CreateCatchIntentEnvelope);
}

// With a local id of 7, a thrower of 9 gives true and a thrower of 7 gives false. A thrower id of
// 0 counts as nobody and gives false, whatever the local id.
bool CatchStateCodec::is_others_throw(const bind::Dictionary &decoded, std::int64_t local_entity_id) {
	const std::int64_t id = thrower_id(decoded);
	return id != 0 && id != local_entity_id;
}

void CatchStateCodec::bind_methods(bind::ClassBinder<CatchStateCodec> &binder) {
	binder.static_method<&CatchStateCodec::encode_throw_ball>("encode_throw_ball", { "ball", "target_id", "target_generation" });
	// Decode and route_frame are bound by separate calls here, which places is_others_throw
	// between them in the binding order.
	CatchMethods::bind_decode(binder);
	binder.static_method<&CatchStateCodec::is_others_throw>("is_others_throw", { "decoded", "local_entity_id" });
	CatchMethods::bind_route_frame(binder);
	binder.constant("INTENT_NONE", INTENT_NONE);
	binder.constant("THROW_BALL", THROW_BALL);
	binder.constant("NONE", NONE);
	binder.constant("SEQUENCE", SEQUENCE);
	binder.constant("DESTINATION_NONE", DESTINATION_NONE);
	binder.constant("DESTINATION_PARTY", DESTINATION_PARTY);
	binder.constant("DESTINATION_PC", DESTINATION_PC);
}

} // namespace qm::client_native
