// The decode and route_frame that every state codec gets from its envelope,
// channel texts and member decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/state_codec_methods.hpp"
#include "effect_state_generated.h"
#include "in_process_library.hpp"
#include "qm_bind/slot_write.hpp"
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

using namespace client_native;

const bind::StaticKey kEffect{ "effect" };

// The message arrives untyped so that decoders for different tables share one signature. The cast
// holds because kMembers pairs this function with kind 1, the kind play() writes.
WireStatus decode_play(const void *message, bind::Dictionary &result) {
	const auto *play = static_cast<const wire::EffectPlayState *>(message);
	// Gives the tests a decoder failure on demand. It returns before writing to the result, and
	// the expected dictionary for 13 has neither "kind" nor "effect".
	if (play->effect_id() == 13) {
		return WireStatus::failure("unlucky effect");
	}
	bind::put_new(result, kEffect, play->effect_id());
	return WireStatus::success({});
}

// The last text ends in a space because the kind is appended to it: kind 6 gives "unknown
// TestMessage kind 6".
constexpr StateChannel kChannel{ 99, "test envelope with message_type NONE", "unknown TestMessage kind " };
// Kind 1 is the one kind listed, so kind 6 counts as unknown here.
constexpr MemberDecoder kMembers[] = { { 1, "TestPlay envelope with no payload", &decode_play } };
using Methods = StateCodecMethods<wire::EffectStateEnvelope, kChannel, kMembers>;

bind::PackedByteArray payload(const Bytes &bytes) {
	bind::PackedByteArray array;
	// fill sizes the array and returns the writable range, so the copy below has room for exactly
	// bytes.size() bytes.
	const auto target = array.fill(static_cast<std::int64_t>(bytes.size()));
	std::copy(bytes.begin(), bytes.end(), target.begin());
	return array;
}

Bytes play(std::uint16_t effect_id) {
	return envelope_payload(1, [&](flatbuffers::FlatBufferBuilder &builder) { return wire::CreateEffectPlayState(builder, effect_id).Union(); });
}

class StateCodecMethodsTest : public ::testing::Test {
protected:
	void SetUp() override { in_process_library(); }
	static host::Json decode(const Bytes &bytes) { return json_of(bind::Variant(Methods::decode(payload(bytes)))); }
	static host::Json route(std::int64_t channel, const Bytes &bytes) { return json_of(bind::Variant(Methods::route_frame(channel, payload(bytes)))); }
};

TEST_F(StateCodecMethodsTest, DecodeRunsTheSharedOrderWithTheCodecsTexts) {
	// The cases follow the stages at which decoding can stop: no bytes, kind NONE, a known kind
	// without its payload, an unknown kind, and a failing decoder. Each of these yields just "ok"
	// and "error".
	const struct {
		Bytes payload;
		host::Json expected;
	} cases[] = {
		{ play(7), { { "ok", true }, { "error", "" }, { "kind", 1 }, { "effect", 7 } } },
		{ play(13), { { "ok", false }, { "error", "unlucky effect" } } },
		{ {}, { { "ok", false }, { "error", "empty payload" } } },
		{ envelope_payload(0, empty_table), { { "ok", false }, { "error", "test envelope with message_type NONE" } } },
		{ envelope_payload(1), { { "ok", false }, { "error", "TestPlay envelope with no payload" } } },
		{ envelope_payload(6, empty_table), { { "ok", false }, { "error", "unknown TestMessage kind 6" } } },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(decode(c.payload), c.expected);
	}
}

TEST_F(StateCodecMethodsTest, RouteFrameDecodesOnlyTheCodecsChannel) {
	EXPECT_EQ(route(99, play(7)), (host::Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "effect", 7 }, { "routed", true } }));
	// "routed" tells whether the channel matched and not whether decoding worked, so an empty
	// payload on channel 99 is routed and failed at once.
	EXPECT_EQ(route(99, {}), (host::Json{ { "ok", false }, { "error", "empty payload" }, { "routed", true } }));
	// The last value is 4294967395, whose low 32 bits are 99: a channel narrowed to 32 bits before
	// the comparison would match by mistake.
	for (const std::int64_t other : { std::int64_t(98), std::int64_t(-99), 99 + (std::int64_t(1) << 32) }) {
		EXPECT_EQ(route(other, play(7)), (host::Json{ { "routed", false } }));
	}
}

} // namespace
} // namespace qm::test
