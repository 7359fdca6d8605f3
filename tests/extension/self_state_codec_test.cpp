// The self channel codec as scripts call it: the trainer and identity
// messages, the decode failures in their order, and frame routing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "self_state_payloads.hpp"

namespace qm::test {
namespace {

constexpr const char *kUnverified = "payload failed FlatBuffers verification";

const Json kTrainerDefaults = Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "level", 0 }, { "xp", 0 }, { "balance", 0 }, { "trials_won", 0 },
	{ "badges", Json::array() }, { "xp_for_level", 0 }, { "play_seconds", 0 }, { "created_unix", 0 }, { "badge_total", 0 } };

Json identity(std::int64_t id, std::int64_t generation) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 2 }, { "entity", { { "id", id }, { "generation", generation } } } };
}

Json badge(const char *slug, const char *display_name) {
	return Json{ { "slug", slug }, { "display_name", display_name } };
}

const TrainerFields kFull{ .level = 65535, .xp = 4294967295u, .balance = 4294967295u, .trials_won = 7, .badges = std::vector<BadgeFields>{ { "ember", "Ember Badge" } },
	.xp_for_level = 5000, .play_seconds = INT64_MIN + 1, .created_unix = 1700000000, .badge_total = 8 };

// The trainer table's badges field, and its first element, pointed past the end.
Bytes badges_leading_nowhere(bool element) {
	const Bytes payload = trainer_payload(kFull);
	const auto *trainer = flatbuffers::GetRoot<wire::SelfStateEnvelope>(payload.data())->message_as_SelfTrainerStateState();
	if (element) {
		return with_offset_past_end(payload, trainer->badges()->Data());
	}
	return with_offset_past_end(payload, reinterpret_cast<const flatbuffers::Table *>(trainer)->GetAddressOf(wire::SelfTrainerStateState::VT_BADGES));
}

std::vector<DecodeCase> decode_cases() {
	const Bytes full = trainer_payload(kFull);
	const Json full_result = with_values(kTrainerDefaults, { { "level", 65535 }, { "xp", 4294967295 }, { "balance", 4294967295 }, { "trials_won", 7 },
		{ "badges", { badge("ember", "Ember Badge") } }, { "xp_for_level", 5000 }, { "play_seconds", INT64_MIN + 1 }, { "created_unix", 1700000000 },
		{ "badge_total", 8 } });
	const TrainerFields two_badges{ .badges = std::vector<BadgeFields>{ { "a", std::nullopt }, { std::nullopt, "\xC3\xB1" } } };
	return {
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
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(full.begin(), full.begin() + 11), failure(kUnverified) },
		{ "root offset 0", with_root_offset(full, 0), failure(kUnverified) },
		{ "root offset past the end", with_root_offset(full, static_cast<std::uint32_t>(full.size())), failure(kUnverified) },
		{ "misaligned tables", shifted_by_two(full), failure(kUnverified) },
		{ "badge vector leading nowhere", badges_leading_nowhere(false), failure(kUnverified) },
		{ "badge leading nowhere", badges_leading_nowhere(true), failure(kUnverified) },
		{ "size prefix read as the root offset", with_size_prefix(full), failure("self state envelope with message_type NONE") },
		{ "tag absent", envelope_payload(0), failure("self state envelope with message_type NONE") },
		{ "tag absent with a message", envelope_payload(0, [](auto &builder) { return trainer_table(builder, kFull); }), failure("self state envelope with message_type NONE") },
		{ "trainer tag without message", envelope_payload(1), failure("SelfTrainerStateState envelope with no payload") },
		{ "identity tag without message", envelope_payload(2), failure("SelfIdentityState envelope with no payload") },
		{ "tag 3 with a message", envelope_payload(3, empty_table), failure("unknown SelfStateMessage kind 3") },
		{ "tag 3 without message", envelope_payload(3), failure("unknown SelfStateMessage kind 3") },
		{ "tag 255", envelope_payload(255), failure("unknown SelfStateMessage kind 255") },
	};
}

class SelfStateCodecTest : public LibraryTest {};

TEST_F(SelfStateCodecTest, DecodeGivesTheStateOrTheFirstFailure) {
	expect_decodes("SelfStateCodec", decode_cases());
}

TEST_F(SelfStateCodecTest, RouteFrameDecodesOnlyChannel5) {
	const Bytes payload = identity_payload({ { 9, 1 } });
	const Json unrouted = Json{ { "routed", false } };
	expect_routes("SelfStateCodec", {
		{ 5, payload, routed(identity(9, 1)) },
		{ 5, envelope_payload(2), routed(failure("SelfIdentityState envelope with no payload")) },
		{ 5, {}, routed(failure("empty payload")) },
		{ 4, payload, unrouted },
		{ 6, {}, unrouted },
		{ -5, payload, unrouted },
		{ 5 + (std::int64_t(1) << 32), payload, unrouted },
		{ INT64_MIN + 5, payload, unrouted },
	});
}

TEST_F(SelfStateCodecTest, EachBadgeCostsTheSameInterfaceCalls) {
	// A badge is one Dictionary made, put in its Array slot and released (3),
	// and for each of its two strings a String made, put in a new slot and
	// released (8).
	const auto calls = [](int badges) { return interface_calls("SelfStateCodec", "decode", { bytes_value(trainer_payload(trainer_with_badges(badges))) }); };
	calls(1); // the keys are made on first use
	const std::int64_t one = calls(1);
	EXPECT_EQ(calls(2) - one, 11);
	EXPECT_EQ(calls(64) - one, 63 * 11);
}

} // namespace
} // namespace qm::test
