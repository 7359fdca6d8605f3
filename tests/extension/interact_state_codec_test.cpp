// The interact channel codec as scripts call it: decoding the actor card,
// frame routing, and the intent and card encoders, whose bytes must be what
// the generated create functions give.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interact_state_generated.h"
#include "library_fixture.hpp"
#include "state_decode_cases.hpp"
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

constexpr const char *kUnverified = "payload failed FlatBuffers verification";

// The dictionary that a decoded card must equal. The numbers are 64-bit, as scripts see them,
// though the wire holds narrower ones.
Json card(std::int64_t id, std::int64_t generation, bool has_vitals, std::int64_t current_hp, std::int64_t max_hp) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "target", { { "id", id }, { "generation", generation } } }, { "has_vitals", has_vitals },
		{ "current_hp", current_hp }, { "max_hp", max_hp } };
}

struct CardFields {
	// No value leaves the target out of the card, while { 0, 0 } writes a target table without
	// fields. Both decode to the same result but differ in bytes, and the encoder tests compare
	// bytes.
	std::optional<std::pair<std::int64_t, std::uint32_t>> target = std::nullopt;
	// A byte, so that a non-zero value other than 1 can be sent.
	std::uint8_t has_vitals = 0;
	std::int32_t current_hp = 0;
	std::int32_t max_hp = 0;
};

// A card as the generated create function writes it, on a builder with the
// encoders' settings.
flatbuffers::Offset<void> card_table(flatbuffers::FlatBufferBuilder &builder, const CardFields &fields) {
	// Remains null when the card has no target; add_target then writes nothing.
	flatbuffers::Offset<wire::EntityRef> target;
	if (fields.target) {
		target = wire::CreateEntityRef(builder, fields.target->first, fields.target->second);
	}
	// Opened only after the target is complete, because tables cannot be nested while they are
	// built.
	wire::InteractActorCardStateBuilder table(builder);
	// The order of these calls decides where each field lies: the 4-byte fields go first, from the
	// last to the first, and the single byte at the end. Changing it changes the bytes that the
	// encoder's output is compared with.
	table.add_max_hp(fields.max_hp);
	table.add_current_hp(fields.current_hp);
	table.add_target(target);
	// The generated add_has_vitals takes a bool and would turn 2 into 1, so the byte is added
	// directly. The last argument is the default, so 0 is still left out.
	table.fbb_.AddElement<std::uint8_t>(wire::InteractActorCardState::VT_HAS_VITALS, fields.has_vitals, 0);
	return table.Finish().Union();
}

Bytes card_payload(const CardFields &fields) {
	return wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
		// card_table runs while the arguments are evaluated, so the card is finished before the
		// envelope's table is started.
		return wire::CreateInteractStateEnvelope(builder, wire::InteractStateMessage::InteractActorCardState, card_table(builder, fields));
	});
}

// The failure texts of this codec's decoder, which with_shared_failures uses for the cases that
// the state codecs have in common.
const StateTexts kInteractTexts{ "interact state envelope with message_type NONE", { { 1, "InteractActorCardState envelope with no payload" } },
	"unknown InteractStateMessage kind ", 2 };

std::vector<DecodeCase> decode_cases() {
	const Bytes full = card_payload({ { { INT64_MIN + 3, 4294967295u } }, 1, -5, 2147483647 });
	// Points into the bytes of `full`, so `full` must stay alive and unchanged while the cases
	// below are built.
	const auto *full_card = root_message<wire::InteractActorCardState, wire::InteractStateEnvelope>(full);
	const Json full_result = card(INT64_MIN + 3, 4294967295, true, -5, 2147483647);
	// Hit points are passed on as they are: they are kept when has_vitals is false, and current
	// may exceed max. Extra bytes after the buffer do no harm, but a size prefix in front shifts
	// the root and fails verification.
	return with_shared_failures({
		{ "every field", full, full_result },
		{ "card without fields", card_payload({}), card(0, 0, false, 0, 0) },
		{ "a vitals byte of 2 reads as true", card_payload({ .has_vitals = 2 }), card(0, 0, true, 0, 0) },
		{ "hit points without vitals, current above max", card_payload({ .current_hp = 90, .max_hp = 40 }), card(0, 0, false, 90, 40) },
		{ "lowest hit points", card_payload({ .current_hp = INT32_MIN, .max_hp = INT32_MIN }), card(0, 0, false, INT32_MIN, INT32_MIN) },
		{ "bytes after the buffer", with_trailing_bytes(full), full_result },
		{ "size prefix", with_size_prefix(full), failure(kUnverified) },
		{ "target leading nowhere", with_field_past_end(full, full_card, wire::InteractActorCardState::VT_TARGET), failure(kUnverified) },
	}, kInteractTexts, full);
}

class InteractStateCodecTest : public LibraryTest {};

TEST_F(InteractStateCodecTest, DecodeGivesTheCardOrTheFirstFailure) {
	expect_decodes("InteractStateCodec", decode_cases());
}

// The card given here has only current_hp set, so the routed result is also told apart from an
// all-default card.
TEST_F(InteractStateCodecTest, RouteFrameDecodesOnlyChannel17) {
	expect_routes("InteractStateCodec", shared_route_cases(17, card_payload({ .current_hp = 3 }), card(0, 0, false, 3, 0)));
}

TEST_F(InteractStateCodecTest, InteractIntentIsWhatTheGeneratedCreateFunctionWrites) {
	// The target is always written, also as an EntityRef without fields.
	const std::pair<std::int64_t, std::int64_t> targets[] = { { 0, 0 }, { 77, 3 }, { -5, 4294967295 }, { INT64_MIN, 1 } };
	for (const auto &[id, generation] : targets) {
		SCOPED_TRACE(id);
		// Comparing whole payloads checks field order and padding as well as the values, which a
		// decode alone would not.
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			// The cast loses nothing, as every generation in the list fits 32 bits.
			const auto target = wire::CreateEntityRef(builder, id, static_cast<std::uint32_t>(generation));
			const auto intent = wire::CreateInteractEntityIntent(builder, target);
			return wire::CreateInteractIntentEnvelope(builder, wire::InteractIntentMessage::InteractEntityIntent, intent.Union());
		});
		EXPECT_EQ(encoded("InteractStateCodec", "encode_interact", { Variant(id), Variant(generation) }), expected);
	}
}

TEST_F(InteractStateCodecTest, ActorCardIsWhatTheGeneratedCreateFunctionWritesAndDecodesBack) {
	struct CardCase {
		// What the script passes. Its keys may come in any order, a missing one counts as 0, and
		// extra ones such as `name` are ignored.
		Json target;
		bool has_vitals;
		std::int64_t current_hp, max_hp;
		CardFields wire; // what the card must hold
	};
	// An empty target dictionary still expects { 0, 0 } on the wire and not an absent target. The
	// fractional id 7.9 is cut to 7, and `true` becomes generation 1.
	const CardCase cases[] = {
		{ Json::object(), false, 0, 0, { .target = { { 0, 0 } } } },
		{ { { "id", 5 }, { "generation", 2 } }, true, -5, 2147483647, { { { 5, 2 } }, 1, -5, 2147483647 } },
		{ { { "generation", 4294967295 }, { "id", -1 }, { "name", "ignored" } }, false, INT32_MIN, 0, { { { -1, 4294967295u } }, 0, INT32_MIN, 0 } },
		{ { { "id", INT64_MAX } }, false, 90, 40, { { { INT64_MAX, 0 } }, 0, 90, 40 } },
		// The target's values are taken with the engine's integer conversion.
		{ { { "id", 7.9 }, { "generation", true } }, true, 1, 1, { { { 7, 1 } }, 1, 1, 1 } },
	};
	for (const CardCase &c : cases) {
		SCOPED_TRACE(c.target.dump());
		const Bytes bytes = encoded("InteractStateCodec", "encode_actor_card_state", { value_of(c.target), Variant(c.has_vitals), Variant(c.current_hp), Variant(c.max_hp) });
		EXPECT_EQ(bytes, card_payload(c.wire));
		// The expected id and generation come from the wire fields, since the script's values may
		// have been converted. Every case must therefore set a target, or this reads an empty
		// optional.
		EXPECT_EQ(decoded("InteractStateCodec", bytes), card(c.wire.target->first, c.wire.target->second, c.has_vitals, c.current_hp, c.max_hp));
	}
}

TEST_F(InteractStateCodecTest, EncodersRefuseTheFirstValueOutOfRange) {
	struct RefusedCase {
		const char *method;
		std::vector<Variant> args;
		const char *reason;
	};
	// has_vitals is fixed at true because a bool cannot be out of range and plays no part in these
	// refusals.
	const auto card_args = [](const Json &target, std::int64_t current_hp, std::int64_t max_hp) {
		return std::vector<Variant>{ value_of(target), Variant(true), Variant(current_hp), Variant(max_hp) };
	};
	// Cases with several bad values show the order of the checks: generation, then current_hp,
	// then max_hp. With generation 5000000000 and both hit points at 3000000000, only the
	// generation is named. The full 64-bit value appears in the text, so it is checked before it
	// is narrowed.
	const RefusedCase cases[] = {
		{ "encode_interact", { Variant(std::int64_t(1)), Variant(std::int64_t(-1)) }, "generation -1 is out of range" },
		{ "encode_interact", { Variant(std::int64_t(1)), Variant(std::int64_t(4294967296)) }, "generation 4294967296 is out of range" },
		{ "encode_interact", { Variant(std::int64_t(1)), Variant(INT64_MIN) }, "generation -9223372036854775808 is out of range" },
		{ "encode_actor_card_state", card_args({ { "generation", 5000000000 } }, 3000000000, 3000000000), "generation 5000000000 is out of range" },
		{ "encode_actor_card_state", card_args({ { "generation", -1 } }, 0, 0), "generation -1 is out of range" },
		{ "encode_actor_card_state", card_args(Json::object(), -2147483649, 2147483648), "current_hp -2147483649 is out of range" },
		{ "encode_actor_card_state", card_args(Json::object(), 2147483648, 0), "current_hp 2147483648 is out of range" },
		{ "encode_actor_card_state", card_args(Json::object(), 0, 2147483648), "max_hp 2147483648 is out of range" },
	};
	for (const RefusedCase &c : cases) {
		SCOPED_TRACE(c.reason);
		EXPECT_EQ(refusal_reason("InteractStateCodec", c.method, c.args), c.reason);
	}
}


// The target's values are converted generation first, then id, so what the
// engine prints about them comes in that order on every build.
TEST_F(InteractStateCodecTest, TargetValuesAreConvertedGenerationFirst) {
	// The dictionary lists id first, so the order of the errors cannot come from the order of its
	// keys. call_json is used because the engine's errors are needed here along with the warning.
	const Json outcome = call_json("InteractStateCodec", "encode_actor_card_state",
			{ value_of({ { "id", "-99999999999999999999" }, { "generation", "99999999999999999999" } }), Variant(false), Variant(std::int64_t(0)), Variant(std::int64_t(0)) });
	EXPECT_EQ(outcome["errors"], (Json{
			"Cannot represent 99999999999999999999 as a 64-bit signed integer, since the value is too large.",
			"Cannot represent -99999999999999999999 as a 64-bit signed integer, since the value is too small.",
	}));
	// The engine clamps the oversized text to the largest int64, and that number is then refused
	// as a generation. The id is clamped too but brings no refusal, as the whole int64 range is
	// valid for it.
	EXPECT_EQ(outcome["warnings"], (Json{ "wire encode refused: generation 9223372036854775807 is out of range" }));
}

} // namespace
} // namespace qm::test
