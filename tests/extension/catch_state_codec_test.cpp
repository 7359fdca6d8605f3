// CatchStateCodec as scripts call it: decoding and routing catch sequences,
// telling others' throws apart, and the throw intent.
#include <cstdint>
#include <string>
#include <vector>

#include "catch_state_generated.h"
#include "catch_state_payloads.hpp"
#include "library_fixture.hpp"
#include "script_api.hpp"

namespace qm::test {
namespace {

// Expected for both truncated payloads, the one cut to eleven bytes and the one that loses only
// its last four.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";

// The Dictionary form of an entity reference. It serves both as an expected decode result and as
// hand-made input for is_others_throw, so its keys must match what the codec writes and reads.
Json ref(std::int64_t id, std::int64_t generation) {
	return Json{ { "id", id }, { "generation", generation } };
}

// A successful decode: ok, error and kind are fixed because tag 1 is the one message the codec
// accepts. Failures have their own form, made by failure().
Json sequence(Json target, std::int64_t shake_count, bool captured, Json thrower, std::int64_t ball_item, std::int64_t destination) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "target", std::move(target) }, { "shake_count", shake_count }, { "captured", captured },
		{ "thrower", std::move(thrower) }, { "ball_item", ball_item }, { "destination", destination } };
}

// Every field is set and non-zero, and target and thrower differ in both id and generation, so a
// decoder that swaps the two or drops a field gives a different result.
const SequenceFields kFull{ EntityRefFields{ 9001, 4 }, 3, 1, EntityRefFields{ 42, 7 }, 12, 1 };

// A sequence whose last bytes are the thrower's EntityRef: cutting the end
// cuts its 8-byte id.
Bytes ending_in_an_entity_ref() {
	// FlatBuffers builds a buffer from its end towards its start, so the table written first lies
	// last. With no target set, that table is the thrower's.
	return catch_state_payload(1, SequenceFields{ .thrower = EntityRefFields{ 5, 6 } });
}

std::vector<DecodeCase> decode_cases() {
	// The offsets in a buffer count from its front, so the three extra bytes are never reached and
	// the result equals that of the uncut payload.
	Bytes trailing = catch_state_payload(1, kFull);
	trailing.insert(trailing.end(), { 1, 2, 3 });
	const Bytes cut = ending_in_an_entity_ref();
	// The rows also fix the order of the checks. Tag 0 with a sequence still reports NONE, and tag
	// 255 without one reports an unknown kind, not a missing payload, so the tag is judged before
	// the message. Values are passed on as sent: destination 7 stays 7, while any non-zero
	// captured byte, such as 2, becomes true.
	return {
		{ "every field", catch_state_payload(1, kFull), sequence(ref(9001, 4), 3, true, ref(42, 7), 12, 1) },
		{ "no fields", catch_state_payload(1, SequenceFields{}), sequence(ref(0, 0), 0, false, ref(0, 0), 0, 0) },
		{ "unsigned extremes", catch_state_payload(1, SequenceFields{ .shake_count = 255, .ball_item = 65535, .destination = 255 }),
				sequence(ref(0, 0), 255, false, ref(0, 0), 65535, 255) },
		{ "destination outside the enumeration", catch_state_payload(1, SequenceFields{ .destination = 7 }), sequence(ref(0, 0), 0, false, ref(0, 0), 0, 7) },
		{ "captured byte 2", catch_state_payload(1, SequenceFields{ .captured = 2 }), sequence(ref(0, 0), 0, true, ref(0, 0), 0, 0) },
		{ "entity refs at their extremes", catch_state_payload(1, SequenceFields{ .target = EntityRefFields{ INT64_MIN, 4294967295u }, .thrower = EntityRefFields{ -1, 0 } }),
				sequence(ref(INT64_MIN, 4294967295), 0, false, ref(-1, 0), 0, 0) },
		{ "bytes after the buffer", trailing, sequence(ref(9001, 4), 3, true, ref(42, 7), 12, 1) },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(cut.begin(), cut.begin() + 11), failure(kUnverified) },
		{ "thrower id cut short", Bytes(cut.begin(), cut.end() - 4), failure(kUnverified) },
		{ "tag absent", catch_state_payload(0, std::nullopt), failure("catch state envelope with message_type NONE") },
		{ "tag absent with a message", catch_state_payload(0, kFull), failure("catch state envelope with message_type NONE") },
		{ "tag 1 without message", catch_state_payload(1, std::nullopt), failure("CatchSequenceStateState envelope with no payload") },
		{ "tag 2 with a message", catch_state_payload(2, kFull), failure("unknown CatchStateMessage kind 2") },
		{ "tag 255 without message", catch_state_payload(255, std::nullopt), failure("unknown CatchStateMessage kind 255") },
	};
}

class CatchStateCodecTest : public LibraryTest {
protected:
	// Asks the codec about one Dictionary and checks on every call that the answer is a bool and
	// that nothing was printed, so each row of the table covers malformed input too.
	bool others_throw(const Json &decoded, std::int64_t local_entity_id) {
		const host::CallOutcome outcome = call("CatchStateCodec", "is_others_throw", { value_of(decoded), Variant(local_entity_id) });
		EXPECT_EQ(outcome.result.type(), GDEXTENSION_VARIANT_TYPE_BOOL);
		// Whatever the Dictionary holds or lacks, the engine prints nothing.
		EXPECT_EQ(outcome.warnings, std::vector<std::string>{});
		EXPECT_EQ(outcome.errors, std::vector<std::string>{});
		// The type is tested again because the expectation above does not stop the function; a
		// result of another type counts as false instead of being read as a bool.
		return outcome.result.type() == GDEXTENSION_VARIANT_TYPE_BOOL && outcome.result.as<bool>();
	}
};

TEST_F(CatchStateCodecTest, DecodeGivesTheSequenceOrTheFirstFailure) {
	expect_decodes("CatchStateCodec", decode_cases());
}

TEST_F(CatchStateCodecTest, RouteFrameDecodesOnlyChannel11) {
	const Bytes payload = catch_state_payload(1, kFull);
	// An unrouted frame answers with this key alone, without ok or error.
	const Json unrouted = Json{ { "routed", false } };
	// The channel is compared at full 64-bit width: 11 + 2^32 would become 11 if cut to 32 bits,
	// and 11 + 2^16 if cut to 16. Channel 10 with no bytes is unrouted and not an "empty payload"
	// failure, so the channel is judged before the payload. On channel 11 a failed decode still
	// counts as routed.
	expect_routes("CatchStateCodec", {
		{ 11, payload, routed(sequence(ref(9001, 4), 3, true, ref(42, 7), 12, 1)) },
		{ 11, catch_state_payload(1, std::nullopt), routed(failure("CatchSequenceStateState envelope with no payload")) },
		{ 11, {}, routed(failure("empty payload")) },
		{ 12, payload, unrouted },
		{ 10, {}, unrouted },
		{ 11 + (std::int64_t(1) << 32), payload, unrouted },
		{ 11 + (std::int64_t(1) << 16), payload, unrouted },
		{ -11, payload, unrouted },
	});
}

TEST_F(CatchStateCodecTest, RoutedResultListsKeysInOrder) {
	// The key routed comes after the nine that decode itself gives.
	EXPECT_EQ(routed_keys("CatchStateCodec", 11, catch_state_payload(1, SequenceFields{})), (std::vector<std::string>{ "ok", "error", "kind", "target", "shake_count", "captured", "thrower", "ball_item", "destination", "routed" }));
}

TEST_F(CatchStateCodecTest, OthersThrowComparesTheThrowerWithTheLocalEntity) {
	// These three inputs come from decode itself, so the test also shows that is_others_throw
	// understands what decode returns.
	const Json decoded = call_json("CatchStateCodec", "decode", { bytes_value(catch_state_payload(1, kFull)) })["result"];
	const Json no_thrower = call_json("CatchStateCodec", "decode", { bytes_value(catch_state_payload(1, SequenceFields{})) })["result"];
	const Json failed = call_json("CatchStateCodec", "decode", { bytes_value({}) })["result"];
	// An id of 0 means no thrower, so the answer is false even for local entity 5. A missing, null
	// or unconvertible id ends the same way. The pair with 42.9 shows conversion and not
	// rejection: it equals local 42 and differs from local 7. JSON keys are plain strings, so the
	// StringName key needs the $dict form.
	const struct {
		const char *name;
		Json decoded;
		std::int64_t local;
		bool expected;
	} cases[] = {
		{ "someone else's throw", decoded, 7, true },
		{ "the local player's throw", decoded, 42, false },
		{ "no thrower, local 0", no_thrower, 0, false },
		{ "no thrower, local 5", no_thrower, 5, false },
		{ "a failure result", failed, 7, false },
		{ "an empty Dictionary", Json::object(), 7, false },
		{ "ok and kind are not read", { { "ok", false }, { "thrower", { { "id", 9 } } } }, 7, true },
		{ "generation is not read", { { "thrower", { { "id", 9 }, { "generation", "x" } } } }, 9, false },
		{ "negative id", { { "thrower", ref(-5, 0) } }, 7, true },
		{ "thrower not a Dictionary", { { "thrower", 42 } }, 7, false },
		{ "thrower is null", { { "thrower", nullptr } }, 7, false },
		{ "id missing", { { "thrower", { { "generation", 3 } } } }, 7, false },
		{ "id null", { { "thrower", { { "id", nullptr } } } }, 7, false },
		{ "float id truncated", { { "thrower", { { "id", 42.9 } } } }, 42, false },
		{ "float id truncated, other", { { "thrower", { { "id", 42.9 } } } }, 7, true },
		{ "bool id is 1", { { "thrower", { { "id", true } } } }, 1, false },
		{ "String id read as digits", { { "thrower", { { "id", "42" } } } }, 42, false },
		{ "String id without digits", { { "thrower", { { "id", "none" } } } }, 7, false },
		{ "Array id", { { "thrower", { { "id", Json::array({ 42 }) } } } }, 7, false },
		{ "StringName key", { { "$dict", Json::array({ Json::array({ { { "$name", "thrower" } }, ref(42, 0) }) }) } }, 7, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(others_throw(c.decoded, c.local), c.expected);
	}
}

// Reads an encoded throw intent: the envelope must verify and carry tag 1.
struct ThrowRead {
	// Offsets of the fields actually written. An absent field reads as its default, so the values
	// alone could not tell a written 0 from one left out.
	std::vector<int> intent_fields;
	std::uint16_t ball;
	std::vector<int> target_fields;
	std::int64_t id;
	std::uint32_t generation;
};

ThrowRead read_throw(const Bytes &bytes) {
	flatbuffers::Verifier verifier(bytes.data(), bytes.size());
	EXPECT_TRUE(verifier.VerifyBuffer<wire::CatchIntentEnvelope>(nullptr));
	const auto *envelope = flatbuffers::GetRoot<wire::CatchIntentEnvelope>(bytes.data());
	EXPECT_EQ(envelope->message_type(), wire::CatchIntentMessage::CatchThrowBallIntent);
	const auto *intent = envelope->message_as_CatchThrowBallIntent();
	// The function returns a value, so a fatal gtest assertion cannot be used here; the failure is
	// recorded and an empty reading returned.
	if (intent == nullptr || intent->target() == nullptr) {
		ADD_FAILURE() << "no intent or no target";
		return {};
	}
	// Generated table classes inherit privately from flatbuffers::Table, hence the cast.
	const auto *table = reinterpret_cast<const flatbuffers::Table *>(intent);
	return { EncodedEnvelope::fields(table), intent->ball(), EncodedEnvelope::fields(reinterpret_cast<const flatbuffers::Table *>(intent->target())), intent->target()->id(),
		intent->target()->generation() };
}

TEST_F(CatchStateCodecTest, ThrowIntentCarriesBallAndTarget) {
	namespace t = catch_wire::throw_intent;
	// FlatBuffers leaves out a scalar equal to its default, so ball 0 leaves only the target
	// field. Id 0 with generation 0 gives an empty target table that is itself still present. In
	// the last row only the id, at offset 4, is written.
	const struct {
		std::int64_t ball, id, generation;
		std::vector<int> intent_fields, target_fields;
	} cases[] = {
		{ 4, 77, 3, { t::ball, t::target }, { 4, 6 } },
		{ 0, 77, 3, { t::target }, { 4, 6 } },
		{ 65535, 0, 0, { t::ball, t::target }, {} },
		{ 1, -1, 4294967295, { t::ball, t::target }, { 4, 6 } },
		{ 1, INT64_MIN, 0, { t::ball, t::target }, { 4 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.ball);
		const host::CallOutcome outcome = call("CatchStateCodec", "encode_throw_ball", { Variant(c.ball), Variant(c.id), Variant(c.generation) });
		EXPECT_TRUE(outcome.warnings.empty());
		const ThrowRead read = read_throw(bytes_of(outcome.result));
		EXPECT_EQ(read.intent_fields, c.intent_fields);
		EXPECT_EQ(read.ball, c.ball);
		EXPECT_EQ(read.target_fields, c.target_fields);
		EXPECT_EQ(read.id, c.id);
		EXPECT_EQ(read.generation, c.generation);
	}
}

TEST_F(CatchStateCodecTest, ThrowIntentRefusesTheBallFirstThenTheGeneration) {
	// 65536 and 4294967296 lie one past the largest 16-bit and 32-bit unsigned values and would
	// wrap to 0 if narrowed unchecked. In the last row both arguments are out of range and the
	// ball is the one named.
	const struct {
		std::int64_t ball, id, generation;
		const char *reason;
	} cases[] = {
		{ 65536, 1, 1, "ball 65536 is out of range" },
		{ -1, 1, 1, "ball -1 is out of range" },
		{ INT64_MIN, 1, 1, "ball -9223372036854775808 is out of range" },
		{ 1, 1, -1, "generation -1 is out of range" },
		{ 1, 1, 4294967296, "generation 4294967296 is out of range" },
		{ 70000, 1, -1, "ball 70000 is out of range" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.reason);
		EXPECT_EQ(refusal_reason("CatchStateCodec", "encode_throw_ball", { Variant(c.ball), Variant(c.id), Variant(c.generation) }), c.reason);
	}
}

TEST_F(CatchStateCodecTest, ScriptApiListsMethodsThenTheThreeEnumerations) {
	constexpr auto kInt = GDEXTENSION_VARIANT_TYPE_INT;
	constexpr auto kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
	constexpr auto kDictionary = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
	// SEQUENCE is the kind 1 that a successful decode reports. Destinations end at 2, so the 7
	// among the decode cases has no name here.
	expect_static_api("CatchStateCodec",
			{
					{ "encode_throw_ball", { { "ball", kInt }, { "target_id", kInt }, { "target_generation", kInt } }, kBytes },
					{ "decode", { { "bytes", kBytes } }, kDictionary },
					{ "is_others_throw", { { "decoded", kDictionary }, { "local_entity_id", kInt } }, GDEXTENSION_VARIANT_TYPE_BOOL },
					{ "route_frame", { { "channel", kInt }, { "payload", kBytes } }, kDictionary },
			},
			{
					{ "CatchStateCodec.IntentKind", "INTENT_NONE", 0 },
					{ "CatchStateCodec.IntentKind", "THROW_BALL", 1 },
					{ "CatchStateCodec.StateKind", "NONE", 0 },
					{ "CatchStateCodec.StateKind", "SEQUENCE", 1 },
					{ "CatchStateCodec.Destination", "DESTINATION_NONE", 0 },
					{ "CatchStateCodec.Destination", "DESTINATION_PARTY", 1 },
					{ "CatchStateCodec.Destination", "DESTINATION_PC", 2 },
			});
}

} // namespace
} // namespace qm::test
