// The effect channel codec as scripts call it.
#include <cstdint>
#include <optional>
#include <vector>

#include "effect_state_generated.h"
#include "library_fixture.hpp"
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

// Drives EffectStateCodec the way scripts do, through decode and route_frame. effect_payload
// builds envelopes in which the tag, the message and each field can be missing independently, and
// an unset member here means that the field is not written at all. decode_cases adds damaged and
// hand-laid buffers and pairs each with its expected Json. The later tests choose a call path: Ptr
// to count interface calls, Variant to see arguments refused or converted. The call counters live
// in the host, so they are reset before each measured call.
struct PlayFields {
	std::optional<std::uint16_t> effect_id;
	std::optional<std::pair<std::int64_t, std::uint32_t>> target;
};

// An effect envelope built with the generated builders; `tag` may name no
// member, and `with_message` leaves the message out.
Bytes effect_payload(std::uint8_t tag, bool with_message, PlayFields fields = {}) {
	flatbuffers::FlatBufferBuilder builder;
	flatbuffers::Offset<void> message;
	if (with_message) {
		flatbuffers::Offset<wire::EntityRef> target;
		if (fields.target) {
			// FlatBuffers cannot build one table inside another, so the target is finished before
			// the play table is started.
			target = wire::CreateEntityRef(builder, fields.target->first, fields.target->second);
		}
		wire::EffectPlayStateBuilder play(builder);
		if (fields.effect_id) {
			play.add_effect_id(*fields.effect_id);
		}
		if (fields.target) {
			play.add_target(target);
		}
		// Union() drops the table's type, which is what the envelope's message field takes.
		message = play.Finish().Union();
	}
	// Started only now for the same reason: the message must be complete before the envelope's
	// table opens.
	wire::EffectStateEnvelopeBuilder envelope(builder);
	if (with_message) {
		envelope.add_message(message);
	}
	// 0 is the default of the field, so leaving it out is how NONE is sent. The message is added
	// separately above, which allows a tag of 0 with a message and the reverse.
	if (tag != 0) {
		// The cast lets through values that the enumeration lacks, such as 2, 9 and 255.
		envelope.add_message_type(static_cast<wire::EffectStateMessage>(tag));
	}
	builder.Finish(envelope.Finish());
	// The bytes are copied because the buffer belongs to the builder, which is destroyed on
	// return.
	return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// Hand-laid envelopes: root at 12, vtable at 4, message_type 1.
const Bytes kTagOnly = {
	0x0C, 0, 0, 0, // root table at 12
	0x06, 0, 0x08, 0, // vtable: 6 bytes, table of 8
	0x04, 0, 0, 0, // message_type at +4
	0x08, 0, 0, 0, // table: vtable 8 bytes before
	0x01, 0, 0, 0, // message_type 1
};
// The table starts at 12, so the message field lies at 12 + 5 = 17. A 4-byte offset has to sit on
// a multiple of 4, which makes verification fail although the field is inside the buffer.
const Bytes kMisalignedMessageOffset = {
	0x0C, 0, 0, 0,
	0x08, 0, 0x0C, 0, // vtable: 8 bytes, table of 12
	0x04, 0, 0x05, 0, // message_type at +4, message at +5 (not 4-aligned)
	0x08, 0, 0, 0,
	0x01, 0x04, 0, 0, 0, 0, 0, 0,
};

// "target" is always a nested Dictionary. For a play without a target both of its numbers are 0.
Json play(std::int64_t effect_id, std::int64_t id, std::int64_t generation) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "effect_id", effect_id }, { "target", { { "id", id }, { "generation", generation } } } };
}

// As in the checks themselves, a bad tag is reported before a missing message: tag 9 without one
// is an unknown kind. The extreme target id is INT64_MIN + 5 because a double would round it to
// INT64_MIN, so a detour through floating point would show.
std::vector<DecodeCase> decode_cases() {
	// The undamaged buffer that several rows alter: cut to 11 bytes, given another root offset,
	// shifted, or followed by extra bytes. Only the last of these still decodes.
	const Bytes full = effect_payload(1, true, { 4242, { { 77, 3 } } });
	return {
		{ "full play", full, play(4242, 77, 3) },
		{ "no fields present", effect_payload(1, true), play(0, 0, 0) },
		{ "effect id is unsigned", effect_payload(1, true, { 65535, std::nullopt }), play(65535, 0, 0) },
		{ "target extremes", effect_payload(1, true, { 1, { { INT64_MIN + 5, 4294967295u } } }), play(1, INT64_MIN + 5, 4294967295) },
		{ "bytes after the buffer", with_trailing_bytes(full), play(4242, 77, 3) },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(full.begin(), full.begin() + 11), failure("payload failed FlatBuffers verification") },
		{ "eleven zero bytes", Bytes(11, 0), failure("payload failed FlatBuffers verification") },
		{ "root offset 0", with_root_offset(full, 0), failure("payload failed FlatBuffers verification") },
		{ "root offset past the end", with_root_offset(full, static_cast<std::uint32_t>(full.size()) + 4), failure("payload failed FlatBuffers verification") },
		{ "misaligned tables", shifted_by_two(full), failure("payload failed FlatBuffers verification") },
		{ "misaligned message offset", kMisalignedMessageOffset, failure("payload failed FlatBuffers verification") },
		{ "tag absent", effect_payload(0, false), failure("effect state envelope with message_type NONE") },
		{ "tag 0 with a message", effect_payload(0, true, { 5, std::nullopt }), failure("effect state envelope with message_type NONE") },
		{ "tag 1 without message", effect_payload(1, false), failure("EffectPlayState envelope with no payload") },
		{ "hand-laid tag without message", kTagOnly, failure("EffectPlayState envelope with no payload") },
		{ "unknown tag with a message", effect_payload(2, true), failure("unknown EffectStateMessage kind 2") },
		{ "unknown tag without message", effect_payload(9, false), failure("unknown EffectStateMessage kind 9") },
		{ "highest tag", effect_payload(255, false), failure("unknown EffectStateMessage kind 255") },
	};
}

class EffectStateCodecTest : public LibraryTest {};

TEST_F(EffectStateCodecTest, DecodeGivesTheResultOrTheFirstFailure) {
	expect_decodes("EffectStateCodec", decode_cases());
}

TEST_F(EffectStateCodecTest, SizePrefixIsReadAsTheRootOffset) {
	// The prefix points somewhere into the buffer: whatever it finds there,
	// it is never the message that the unprefixed buffer holds.
	const Bytes payloads[] = { effect_payload(1, true, { 4242, { { 77, 3 } } }), effect_payload(1, true), effect_payload(1, true, { 9, std::nullopt }) };
	for (const Bytes &payload : payloads) {
		// A size prefix is the length of what follows it. For a buffer of 40 bytes the decoder
		// therefore looks for the root at byte 40 of 44 instead of at the real one.
		const Json answer = call_json("EffectStateCodec", "decode", { bytes_value(with_size_prefix(payload)) });
		// Only "ok" is compared, because the error depends on what happens to lie at that
		// position.
		EXPECT_EQ(answer["result"]["ok"], false) << answer.dump();
	}
}

TEST_F(EffectStateCodecTest, RouteFrameDecodesOnlyItsOwnChannel) {
	// Valid on its own channel, so an unrouted answer for it can only come from the channel
	// number.
	const Bytes payload = effect_payload(1, true, { 7, { { 1, 2 } } });
	const Json unrouted = Json{ { "routed", false } };
	// The last three channels keep 23 in their low 16 bits. 23 plus 2 to the 16th is 65559, which
	// would pass as 23 if it were cut to 16 bits.
	expect_routes("EffectStateCodec", {
		{ 23, payload, routed(play(7, 1, 2)) },
		{ 23, {}, routed(failure("empty payload")) },
		{ 22, payload, unrouted },
		{ 24, {}, unrouted },
		{ -1, payload, unrouted },
		{ 23 + (std::int64_t(1) << 32), payload, unrouted },
		{ 23 + (std::int64_t(1) << 16), payload, unrouted },
		{ INT64_MIN + 23, payload, unrouted },
	});
}

TEST_F(EffectStateCodecTest, SuccessfulRouteListsKeysInOrder) {
	// The payload has neither an effect id nor a target, and still both keys appear in their
	// places.
	EXPECT_EQ(routed_keys("EffectStateCodec", 23, effect_payload(1, true)), (std::vector<std::string>{ "ok", "error", "kind", "effect_id", "target", "routed" }));
}

TEST_F(EffectStateCodecTest, DecodeCostsAFixedNumberOfInterfaceCalls) {
	// Keys are made once, so every decode of the same shape makes the same
	// calls: the payload's size and bytes (2), the result and the target
	// Dictionaries made and released (4), and a slot plus a value for each of
	// the seven keys (14). A typed script's call (ptrcall) converts nothing.
	const Variant payload = bytes_value(effect_payload(1, true, { 7, { { 1, 2 } } }));
	// An uncounted first call, so that keys made only once do not enter the first measurement.
	call("EffectStateCodec", "decode", { payload });
	host::reset_call_counts();
	host::call_static("EffectStateCodec", "decode", { payload }, host::CallPath::Ptr);
	// Read before the next reset, which would discard the count.
	const std::int64_t first = host::total_call_count();
	host::reset_call_counts();
	host::call_static("EffectStateCodec", "decode", { payload }, host::CallPath::Ptr);
	EXPECT_EQ(host::total_call_count(), first);
	// 2 + 4 + 14 = 20. The seven keys are ok, error, kind, effect_id and target, and within the
	// target id and generation. A new key in the result raises this number.
	EXPECT_EQ(first, 20);
}

TEST_F(EffectStateCodecTest, WrongArgumentsAreRefusedAsTheEngineRefusesThem) {
	struct RefusedCase {
		const char *method;
		std::vector<Variant> args;
		const char *error;
	};
	// Covers too few arguments, too many, and types that do not convert. The String "23" is
	// refused for an int although its text is a number.
	const RefusedCase cases[] = {
		{ "decode", {}, "Invalid call to function 'decode' in base 'EffectStateCodec'. Expected 1 argument(s)." },
		{ "decode", { bytes_value({}), bytes_value({}) }, "Invalid call to function 'decode' in base 'EffectStateCodec'. Expected 1 argument(s)." },
		{ "decode", { Variant(std::int64_t(5)) }, "Invalid type in function 'decode' in base 'EffectStateCodec'. Cannot convert argument 1 from int to PackedByteArray." },
		{ "decode", { Variant() }, "Invalid type in function 'decode' in base 'EffectStateCodec'. Cannot convert argument 1 from Nil to PackedByteArray." },
		{ "route_frame", { Variant("23"), bytes_value({}) }, "Invalid type in function 'route_frame' in base 'EffectStateCodec'. Cannot convert argument 1 from String to int." },
		{ "route_frame", { Variant(std::int64_t(23)) }, "Invalid call to function 'route_frame' in base 'EffectStateCodec'. Expected 2 argument(s)." },
	};
	for (const RefusedCase &c : cases) {
		SCOPED_TRACE(c.error);
		// The Variant path is used because the number and types of the arguments are checked
		// there, before the codec's method runs.
		const host::CallOutcome outcome = host::call_static("EffectStateCodec", c.method, c.args, host::CallPath::Variant);
		EXPECT_TRUE(outcome.refused);
		EXPECT_EQ(outcome.call_error, c.error);
	}
}

TEST_F(EffectStateCodecTest, ConvertibleArgumentsAreConvertedAsTheEngineConvertsThem) {
	// An untyped script may pass a float channel or an Array of bytes.
	const host::CallOutcome routed = host::call_static("EffectStateCodec", "route_frame", { Variant(23.0), bytes_value({}) }, host::CallPath::Variant);
	// The answer is routed, so the float 23.0 arrived as channel 23.
	EXPECT_EQ(json_of(routed.result), Json({ { "ok", false }, { "error", "empty payload" }, { "routed", true } }));
	host::Array bytes;
	bytes.push_back(Variant(std::int64_t(1)));
	bytes.push_back(Variant(std::int64_t(2)));
	const host::CallOutcome decoded = host::call_static("EffectStateCodec", "decode", { Variant(bytes) }, host::CallPath::Variant);
	// The Array became a payload of two bytes. Had the conversion lost them, the error would be
	// "empty payload" instead.
	EXPECT_EQ(json_of(decoded.result), Json({ { "ok", false }, { "error", "payload failed FlatBuffers verification" } }));
}

} // namespace
} // namespace qm::test
