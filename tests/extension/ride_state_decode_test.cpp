// RideStateCodec's decoding and frame routing, and its script API.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "ride_state_payloads.hpp"
#include "script_api.hpp"

namespace qm::test {
namespace {

// Feeds hand-laid ride payloads to the decoder and the frame router and compares their results as
// JSON, then checks the codec's script interface. Expected results come from one function, so a
// case states just the six ride values. Failure cases range from cut buffers to wrong message
// tags, and they show which problem is reported when several are present.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";

// Builds the successful result for a ride message, kind 1. The names are wrapped under "$strings",
// the JSON form used here for a PackedStringArray; a plain JSON array would stand for a different
// type.
Json ride(bool available, bool riding, const char *ride_kind, std::vector<std::string> can_pass, std::int64_t refusal, std::int64_t needs_badges) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "available", available }, { "riding", riding }, { "ride_kind", ride_kind },
		{ "can_pass", { { "$strings", can_pass } } }, { "refusal", refusal }, { "needs_badges", needs_badges } };
}

const Json kDefaults = ride(false, false, "", {}, 0, 0);

// A ride state whose strings end the buffer: the last byte is the zero that
// ends "abc".
Bytes ending_in_a_string() {
	RideStateFields fields;
	// FlatBuffers fills its buffer from the back, so the string created first lies last. Three
	// letters and the ending zero make four bytes, which needs no padding after them.
	fields.can_pass = std::vector<std::string>{ "abc" };
	return ride_state_payload(1, fields);
}

std::vector<DecodeCase> decode_cases() {
	const RideStateFields full{ 1, 1, "saddle_horse", std::vector<std::string>{ "bridge", "ford" }, 5, 8 };
	// Cutting one byte from this payload removes just the string's ending zero, which the verifier
	// requires. Cutting it to eleven bytes breaks the structure itself.
	const Bytes cut = ending_in_a_string();
	Bytes trailing = ride_state_payload(1, full);
	// The extra bytes are not zero, so the case does not pass merely because they look like
	// padding.
	trailing.insert(trailing.end(), { 9, 9, 9 });
	// The tag is judged before the message: tag 0 reports NONE even with a table behind it, and
	// tag 2 is unknown with or without one. A missing message is reported just for the known tag
	// 1. Refusals 200 and 255 and negative badge counts decode as plain numbers, and flag bytes 2
	// and 0xFF both become true.
	return {
		{ "no fields", ride_state_payload(1, RideStateFields{}), kDefaults },
		{ "every field", ride_state_payload(1, full), ride(true, true, "saddle_horse", { "bridge", "ford" }, 5, 8) },
		{ "any non-zero byte is true", ride_state_payload(1, RideStateFields{ 2, 0xFF }), ride(true, true, "", {}, 0, 0) },
		{ "refusal outside the enumeration", ride_state_payload(1, RideStateFields{ .refusal = 200 }), ride(false, false, "", {}, 200, 0) },
		{ "highest refusal byte", ride_state_payload(1, RideStateFields{ .refusal = 255 }), ride(false, false, "", {}, 255, 0) },
		{ "negative badge count", ride_state_payload(1, RideStateFields{ .needs_badges = -3 }), ride(false, false, "", {}, 0, -3) },
		{ "badge count extremes", ride_state_payload(1, RideStateFields{ .needs_badges = INT32_MIN }), ride(false, false, "", {}, 0, INT32_MIN) },
		{ "empty middle name", ride_state_payload(1, RideStateFields{ .can_pass = std::vector<std::string>{ "cliff", "", "surf" } }),
				ride(false, false, "", { "cliff", "", "surf" }, 0, 0) },
		{ "empty can_pass vector", ride_state_payload(1, RideStateFields{ .can_pass = std::vector<std::string>{} }), kDefaults },
		{ "UTF-8 names", ride_state_payload(1, RideStateFields{ .ride_kind = "\xC3\xB1u", .can_pass = std::vector<std::string>{ "\xE6\xA9\x8B" } }),
				ride(false, false, "\xC3\xB1u", { "\xE6\xA9\x8B" }, 0, 0) },
		{ "bytes after the buffer", trailing, ride(true, true, "saddle_horse", { "bridge", "ford" }, 5, 8) },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(cut.begin(), cut.begin() + 11), failure(kUnverified) },
		{ "name without its ending zero", Bytes(cut.begin(), cut.end() - 1), failure(kUnverified) },
		{ "tag absent", ride_state_payload(0, std::nullopt), failure("ride state envelope with message_type NONE") },
		{ "tag absent with a message", ride_state_payload(0, RideStateFields{ 1 }), failure("ride state envelope with message_type NONE") },
		{ "tag 1 without message", ride_state_payload(1, std::nullopt), failure("RideState envelope with no payload") },
		{ "tag 2 with a table", ride_state_payload(2, RideStateFields{ 1, 1 }), failure("unknown OrderStateMessage kind 2") },
		{ "tag 2 without message", ride_state_payload(2, std::nullopt), failure("unknown OrderStateMessage kind 2") },
		{ "tag 255", ride_state_payload(255, std::nullopt), failure("unknown OrderStateMessage kind 255") },
	};
}

class RideStateDecodeTest : public LibraryTest {};

TEST_F(RideStateDecodeTest, DecodeGivesTheStateOrTheFirstFailure) {
	expect_decodes("RideStateCodec", decode_cases());
}

TEST_F(RideStateDecodeTest, RouteFrameDecodesOnlyChannel16) {
	// Riding is set so that the decoded result differs from the defaults.
	const Bytes payload = ride_state_payload(1, RideStateFields{ .riding = 1 });
	const Json routed_result = routed(ride(false, true, "", {}, 0, 0));
	const Json routed_failure = routed(failure("RideState envelope with no payload"));
	const Json routed_empty = routed(failure("empty payload"));
	// A frame for another channel gets this single key, with no "ok" or "error", because its
	// payload is not decoded.
	const Json unrouted = Json{ { "routed", false } };

	// The large channels would become 16 if narrowed: 16 + 2^32 in 32 bits, 16 + 65536 in 16 bits,
	// and INT64_MIN + 16 in either. They must be compared at full width. An empty payload is a
	// decode failure on channel 16, yet on channel 6 it is simply unrouted.
	expect_routes("RideStateCodec", {
		{ 16, payload, routed_result },
		{ 16, ride_state_payload(1, std::nullopt), routed_failure },
		{ 16, {}, routed_empty },
		{ 4, payload, unrouted },
		{ 6, {}, unrouted },
		{ 17, payload, unrouted },
		{ 16 + (std::int64_t(1) << 32), payload, unrouted },
		{ 16 + (std::int64_t(1) << 16), payload, unrouted },
		{ -16, payload, unrouted },
		{ INT64_MIN + 16, payload, unrouted },
	});
}

TEST_F(RideStateDecodeTest, RoutedResultListsKeysInOrder) {
	// Comparing lists of names makes the order count: the decoder's keys come first and "routed"
	// is appended last.
	EXPECT_EQ(routed_keys("RideStateCodec", 16, ride_state_payload(1, RideStateFields{})), (std::vector<std::string>{ "ok", "error", "kind", "available", "riding", "ride_kind", "can_pass", "refusal", "needs_badges", "routed" }));
}

TEST_F(RideStateDecodeTest, ScriptApiListsMethodsThenTheFourEnumerations) {
	constexpr auto kInt = GDEXTENSION_VARIANT_TYPE_INT;
	constexpr auto kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
	constexpr auto kDictionary = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
	// Method names, argument names, types and enumeration values are what scripts depend on, so a
	// change to the codec's bindings has to be matched here. In Godot, the integer constants of a
	// class share one set of names across its enumerations, which is why the three zero values are
	// called INTENT_NONE, NONE and REFUSAL_NONE.
	expect_static_api("RideStateCodec",
			{
					{ "encode_ride", { { "action", kInt } }, kBytes },
					{ "encode_register", { { "kind", GDEXTENSION_VARIANT_TYPE_STRING }, { "instance", kInt } }, kBytes },
					{ "decode", { { "bytes", kBytes } }, kDictionary },
					{ "route_frame", { { "channel", kInt }, { "payload", kBytes } }, kDictionary },
					{ "encode_ride_state", { { "fields", kDictionary } }, kBytes },
			},
			{
					{ "RideStateCodec.IntentKind", "INTENT_NONE", 0 },
					{ "RideStateCodec.IntentKind", "RIDE", 1 },
					{ "RideStateCodec.IntentKind", "REGISTER", 2 },
					{ "RideStateCodec.StateKind", "NONE", 0 },
					{ "RideStateCodec.StateKind", "RIDE_STATE", 1 },
					{ "RideStateCodec.Action", "TOGGLE", 0 },
					{ "RideStateCodec.Action", "DISMOUNT", 1 },
					{ "RideStateCodec.Refusal", "REFUSAL_NONE", 0 },
					{ "RideStateCodec.Refusal", "NO_RIDE_CHOSEN", 1 },
					{ "RideStateCodec.Refusal", "INDOORS", 2 },
					{ "RideStateCodec.Refusal", "IN_ENGAGEMENT", 3 },
					{ "RideStateCodec.Refusal", "FAINTED", 4 },
					{ "RideStateCodec.Refusal", "NEEDS_BADGES", 5 },
					{ "RideStateCodec.Refusal", "CARRYING_YOU", 6 },
					{ "RideStateCodec.Refusal", "FISHING", 7 },
			});
}

} // namespace
} // namespace qm::test
