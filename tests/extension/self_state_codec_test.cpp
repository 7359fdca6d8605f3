// The self channel codec as scripts call it: the trainer and identity
// messages, the decode failures in their order, and frame routing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "self_state_payloads.hpp"
#include "state_decode_cases.hpp"

namespace qm::test {
namespace {

// Checks the decoder and router for a channel that carries two kinds of message, trainer and
// identity. Typed payload builders supply the bytes, and small JSON functions supply the matching
// results. As the cases share one full trainer payload, damaged variants differ from a good one in
// a single place.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";

const Json kTrainerDefaults = Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "level", 0 }, { "xp", 0 }, { "balance", 0 }, { "trials_won", 0 },
	{ "badges", Json::array() }, { "xp_for_level", 0 }, { "play_seconds", 0 }, { "created_unix", 0 }, { "badge_total", 0 } };

// The id is signed 64-bit, so negative ids are legal. An identity message without an entity
// expects this shape with zeros, not a missing key.
Json identity(std::int64_t id, std::int64_t generation) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 2 }, { "entity", { { "id", id }, { "generation", generation } } } };
}

Json badge(const char *slug, const char *display_name) {
	return Json{ { "slug", slug }, { "display_name", display_name } };
}

// The limits show the width of each number: 4294967295 must not come back as -1, and play_seconds
// keeps a negative value near the 64-bit minimum.
const TrainerFields kFull{ .level = 65535, .xp = 4294967295u, .balance = 4294967295u, .trials_won = 7, .badges = std::vector<BadgeFields>{ { "ember", "Ember Badge" } },
	.xp_for_level = 5000, .play_seconds = INT64_MIN + 1, .created_unix = 1700000000, .badge_total = 8 };

// Each of the two kinds has its own text for a missing message, keyed by message type.
const StateTexts kSelfTexts{ "self state envelope with message_type NONE",
	{ { 1, "SelfTrainerStateState envelope with no payload" }, { 2, "SelfIdentityState envelope with no payload" } }, "unknown SelfStateMessage kind ", 3 };

std::vector<DecodeCase> decode_cases() {
	const Bytes full = trainer_payload(kFull);
	// Points into `full`, so that buffer must not be changed or resized while the damaged cases
	// are built from it.
	const auto *trainer = root_message<wire::SelfTrainerStateState, wire::SelfStateEnvelope>(full);
	const Json full_result = with_values(kTrainerDefaults, { { "level", 65535 }, { "xp", 4294967295 }, { "balance", 4294967295 }, { "trials_won", 7 },
		{ "badges", { badge("ember", "Ember Badge") } }, { "xp_for_level", 5000 }, { "play_seconds", INT64_MIN + 1 }, { "created_unix", 1700000000 },
		{ "badge_total", 8 } });
	// Each badge lacks a different string, so a decoder that skipped incomplete badges or swapped
	// the two strings would fail.
	const TrainerFields two_badges{ .badges = std::vector<BadgeFields>{ { "a", std::nullopt }, { std::nullopt, "\xC3\xB1" } } };
	// Related numbers are not reconciled: xp 10 stays above xp_for_level 5, and badge_total 3
	// stands with no badges at all. In the identity case the outer braces fill the optional and
	// the inner ones the pair.
	return with_shared_failures({
		{ "every trainer field", full, full_result },
		{ "trainer without fields", trainer_payload({}), kTrainerDefaults },
		{ "balance wrapper without its field", trainer_payload({ .balance = 0 }), kTrainerDefaults },
		{ "badges in stored order, absent strings empty", trainer_payload(two_badges), with_values(kTrainerDefaults, { { "badges", { badge("a", ""), badge("", "\xC3\xB1") } } }) },
		{ "empty badge vector", trainer_payload({ .badges = std::vector<BadgeFields>{} }), kTrainerDefaults },
		{ "badge total unrelated to the badges", trainer_payload({ .xp = 10, .xp_for_level = 5, .badge_total = 3 }),
				with_values(kTrainerDefaults, { { "xp", 10 }, { "xp_for_level", 5 }, { "badge_total", 3 } }) },
		{ "identity", identity_payload({ { -2, 4294967295u } }), identity(-2, 4294967295) },
		{ "identity without entity", identity_payload(std::nullopt), identity(0, 0) },
		{ "bytes after the buffer", with_trailing_bytes(full), full_result },
		{ "badge vector leading nowhere", with_field_past_end(full, trainer, wire::SelfTrainerStateState::VT_BADGES), failure(kUnverified) },
		{ "badge leading nowhere", with_offset_past_end(full, trainer->badges()->Data()), failure(kUnverified) },
		{ "size prefix read as the root offset", with_size_prefix(full), failure("self state envelope with message_type NONE") },
	}, kSelfTexts, full);
}

class SelfStateCodecTest : public LibraryTest {};

TEST_F(SelfStateCodecTest, DecodeGivesTheStateOrTheFirstFailure) {
	expect_decodes("SelfStateCodec", decode_cases());
}

TEST_F(SelfStateCodecTest, RouteFrameDecodesOnlyChannel5) {
	// Routes the identity kind with a non-zero entity, so the result cannot be mistaken for
	// defaults.
	expect_routes("SelfStateCodec", shared_route_cases(5, identity_payload({ { 9, 1 } }), identity(9, 1)));
}

} // namespace
} // namespace qm::test
