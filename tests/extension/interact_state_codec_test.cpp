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
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

constexpr const char *kUnverified = "payload failed FlatBuffers verification";

Json card(std::int64_t id, std::int64_t generation, bool has_vitals, std::int64_t current_hp, std::int64_t max_hp) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "target", { { "id", id }, { "generation", generation } } }, { "has_vitals", has_vitals },
		{ "current_hp", current_hp }, { "max_hp", max_hp } };
}

struct CardFields {
	std::optional<std::pair<std::int64_t, std::uint32_t>> target = std::nullopt;
	// A byte, so that a non-zero value other than 1 can be sent.
	std::uint8_t has_vitals = 0;
	std::int32_t current_hp = 0;
	std::int32_t max_hp = 0;
};

// A card as the generated create function writes it, on a builder with the
// encoders' settings.
flatbuffers::Offset<void> card_table(flatbuffers::FlatBufferBuilder &builder, const CardFields &fields) {
	flatbuffers::Offset<wire::EntityRef> target;
	if (fields.target) {
		target = wire::CreateEntityRef(builder, fields.target->first, fields.target->second);
	}
	wire::InteractActorCardStateBuilder table(builder);
	table.add_max_hp(fields.max_hp);
	table.add_current_hp(fields.current_hp);
	table.add_target(target);
	table.fbb_.AddElement<std::uint8_t>(wire::InteractActorCardState::VT_HAS_VITALS, fields.has_vitals, 0);
	return table.Finish().Union();
}

Bytes card_payload(const CardFields &fields) {
	return wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
		return wire::CreateInteractStateEnvelope(builder, wire::InteractStateMessage::InteractActorCardState, card_table(builder, fields));
	});
}

// The card's target offset pointed past the end.
Bytes target_leading_nowhere() {
	const Bytes payload = card_payload({ .target = { { 1, 2 } } });
	const auto *table = flatbuffers::GetRoot<wire::InteractStateEnvelope>(payload.data())->message_as_InteractActorCardState();
	return with_offset_past_end(payload, reinterpret_cast<const flatbuffers::Table *>(table)->GetAddressOf(wire::InteractActorCardState::VT_TARGET));
}

std::vector<DecodeCase> decode_cases() {
	const Bytes full = card_payload({ { { INT64_MIN + 3, 4294967295u } }, 1, -5, 2147483647 });
	const Json full_result = card(INT64_MIN + 3, 4294967295, true, -5, 2147483647);
	return {
		{ "every field", full, full_result },
		{ "card without fields", card_payload({}), card(0, 0, false, 0, 0) },
		{ "a vitals byte of 2 reads as true", card_payload({ .has_vitals = 2 }), card(0, 0, true, 0, 0) },
		{ "hit points without vitals, current above max", card_payload({ .current_hp = 90, .max_hp = 40 }), card(0, 0, false, 90, 40) },
		{ "lowest hit points", card_payload({ .current_hp = INT32_MIN, .max_hp = INT32_MIN }), card(0, 0, false, INT32_MIN, INT32_MIN) },
		{ "bytes after the buffer", with_trailing_bytes(full), full_result },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(full.begin(), full.begin() + 11), failure(kUnverified) },
		{ "size prefix", with_size_prefix(full), failure(kUnverified) },
		{ "misaligned tables", shifted_by_two(full), failure(kUnverified) },
		{ "target leading nowhere", target_leading_nowhere(), failure(kUnverified) },
		{ "tag absent", envelope_payload(0), failure("interact state envelope with message_type NONE") },
		{ "tag absent with a message", envelope_payload(0, [](auto &builder) { return card_table(builder, {}); }), failure("interact state envelope with message_type NONE") },
		{ "tag 1 without message", envelope_payload(1), failure("InteractActorCardState envelope with no payload") },
		{ "tag 2 with a message", envelope_payload(2, empty_table), failure("unknown InteractStateMessage kind 2") },
		{ "tag 2 without message", envelope_payload(2), failure("unknown InteractStateMessage kind 2") },
		{ "tag 255", envelope_payload(255), failure("unknown InteractStateMessage kind 255") },
	};
}

class InteractStateCodecTest : public LibraryTest {
protected:
	Bytes encode(const char *method, const std::vector<Variant> &args) {
		EXPECT_EQ(refusal_reason("InteractStateCodec", method, args), "");
		return bytes_of(call("InteractStateCodec", method, args).result);
	}
	Json decode(const Bytes &bytes) { return call_json("InteractStateCodec", "decode", { bytes_value(bytes) })["result"]; }
};

TEST_F(InteractStateCodecTest, DecodeGivesTheCardOrTheFirstFailure) {
	expect_decodes("InteractStateCodec", decode_cases());
}

TEST_F(InteractStateCodecTest, RouteFrameDecodesOnlyChannel17) {
	const Bytes payload = card_payload({ .current_hp = 3 });
	const Json unrouted = Json{ { "routed", false } };
	expect_routes("InteractStateCodec", {
		{ 17, payload, routed(card(0, 0, false, 3, 0)) },
		{ 17, envelope_payload(1), routed(failure("InteractActorCardState envelope with no payload")) },
		{ 17, {}, routed(failure("empty payload")) },
		{ 16, payload, unrouted },
		{ -17, payload, unrouted },
		{ 17 + (std::int64_t(1) << 32), payload, unrouted },
	});
}

TEST_F(InteractStateCodecTest, InteractIntentIsWhatTheGeneratedCreateFunctionWrites) {
	// The target is always written, also as an EntityRef without fields.
	const std::pair<std::int64_t, std::int64_t> targets[] = { { 0, 0 }, { 77, 3 }, { -5, 4294967295 }, { INT64_MIN, 1 } };
	for (const auto &[id, generation] : targets) {
		SCOPED_TRACE(id);
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			const auto target = wire::CreateEntityRef(builder, id, static_cast<std::uint32_t>(generation));
			const auto intent = wire::CreateInteractEntityIntent(builder, target);
			return wire::CreateInteractIntentEnvelope(builder, wire::InteractIntentMessage::InteractEntityIntent, intent.Union());
		});
		EXPECT_EQ(encode("encode_interact", { Variant(id), Variant(generation) }), expected);
	}
}

TEST_F(InteractStateCodecTest, ActorCardIsWhatTheGeneratedCreateFunctionWritesAndDecodesBack) {
	struct CardCase {
		Json target;
		bool has_vitals;
		std::int64_t current_hp, max_hp;
		CardFields wire; // what the card must hold
	};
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
		const Bytes bytes = encode("encode_actor_card_state", { value_of(c.target), Variant(c.has_vitals), Variant(c.current_hp), Variant(c.max_hp) });
		EXPECT_EQ(bytes, card_payload(c.wire));
		EXPECT_EQ(decode(bytes), card(c.wire.target->first, c.wire.target->second, c.has_vitals, c.current_hp, c.max_hp));
	}
}

TEST_F(InteractStateCodecTest, EncodersRefuseTheFirstValueOutOfRange) {
	struct RefusedCase {
		const char *method;
		std::vector<Variant> args;
		const char *reason;
	};
	const auto card_args = [](const Json &target, std::int64_t current_hp, std::int64_t max_hp) {
		return std::vector<Variant>{ value_of(target), Variant(true), Variant(current_hp), Variant(max_hp) };
	};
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

} // namespace
} // namespace qm::test
