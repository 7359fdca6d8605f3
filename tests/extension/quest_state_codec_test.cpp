// The quest channel codec as scripts call it: the state of one quest with its
// objectives, the decode failures in their order (a quest needs its slug),
// frame routing, and the track intent.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "quest_state_payloads.hpp"

namespace qm::test {
namespace {

constexpr const char *kUnverified = "payload failed FlatBuffers verification";
constexpr const char *kNoSlug = "QuestQuestStateState with no quest_slug";

const Json kQuestDefaults = Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "quest_slug", "quest" }, { "name", "" }, { "status", 0 }, { "stage_index", 0 },
	{ "stage_count", 0 }, { "stage_name", "" }, { "objectives", Json::array() }, { "tracked", false }, { "giver_name", "" } };

const Json kObjectiveDefaults = Json{ { "kind", 0 }, { "progress", 0 }, { "target", 0 }, { "has_species", false }, { "species_ordinal", 0 }, { "subject_name", "" } };

const QuestFields kFull{ .quest_slug = "lost_lantern", .name = "The Lost Lantern", .status = 1, .stage_index = 2, .stage_count = 5, .stage_name = "Into the \xC3\xA9glise",
	.objectives = std::vector<ObjectiveFields>{ { 4, 65535, 3, 1, 151, "Mossling" }, { 1, 0, 1, 0, 0, "Elder" } }, .tracked = 1, .giver_name = "Wren" };

const Json kFullResult = with_values(kQuestDefaults, { { "quest_slug", "lost_lantern" }, { "name", "The Lost Lantern" }, { "status", 1 }, { "stage_index", 2 },
	{ "stage_count", 5 }, { "stage_name", "Into the \xC3\xA9glise" },
	{ "objectives", { with_values(kObjectiveDefaults, { { "kind", 4 }, { "progress", 65535 }, { "target", 3 }, { "has_species", true }, { "species_ordinal", 151 }, { "subject_name", "Mossling" } }),
		with_values(kObjectiveDefaults, { { "kind", 1 }, { "target", 1 }, { "subject_name", "Elder" } }) } },
	{ "tracked", true }, { "giver_name", "Wren" } });

// The quest's objectives vector, or its first element, pointed past the end.
Bytes objectives_leading_nowhere(bool element) {
	const Bytes payload = quest_payload(kFull);
	const auto *quest = flatbuffers::GetRoot<wire::QuestStateEnvelope>(payload.data())->message_as_QuestQuestStateState();
	if (element) {
		return with_offset_past_end(payload, quest->objectives()->Data());
	}
	return with_offset_past_end(payload, reinterpret_cast<const flatbuffers::Table *>(quest)->GetAddressOf(wire::QuestQuestStateState::VT_OBJECTIVES));
}

std::vector<DecodeCase> decode_cases() {
	const Bytes full = quest_payload(kFull);
	const std::vector<ObjectiveFields> three{ {}, { .kind = 9, .has_species = 2, .species_ordinal = 7 }, { .progress = 1, .target = 2 } };
	return {
		{ "every field", full, kFullResult },
		{ "only a slug", quest_payload({}), kQuestDefaults },
		{ "objectives in stored order", quest_payload({ .objectives = three }),
				with_values(kQuestDefaults, { { "objectives", { kObjectiveDefaults, with_values(kObjectiveDefaults, { { "kind", 9 }, { "has_species", true }, { "species_ordinal", 7 } }),
													  with_values(kObjectiveDefaults, { { "progress", 1 }, { "target", 2 } }) } } }) },
		{ "empty objectives vector", quest_payload({ .objectives = std::vector<ObjectiveFields>{} }), kQuestDefaults },
		{ "status outside the enumeration", quest_payload({ .status = 7, .tracked = 5 }), with_values(kQuestDefaults, { { "status", 7 }, { "tracked", true } }) },
		{ "stage past the count", quest_payload({ .stage_index = 9, .stage_count = 2 }), with_values(kQuestDefaults, { { "stage_index", 9 }, { "stage_count", 2 } }) },
		{ "bytes after the buffer", with_trailing_bytes(full), kFullResult },
		{ "no slug wrapper", quest_payload({ .quest_slug = std::nullopt, .name = "n" }), failure(kNoSlug) },
		{ "slug wrapper without string", quest_payload({ .slug_without_string = true }), failure(kNoSlug) },
		{ "empty slug", quest_payload({ .quest_slug = "" }), failure(kNoSlug) },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(full.begin(), full.begin() + 11), failure(kUnverified) },
		{ "size prefix read as the root offset", with_size_prefix(full), failure("quest state envelope with message_type NONE") },
		{ "misaligned tables", shifted_by_two(full), failure(kUnverified) },
		{ "objectives vector leading nowhere", objectives_leading_nowhere(false), failure(kUnverified) },
		{ "objective leading nowhere", objectives_leading_nowhere(true), failure(kUnverified) },
		{ "tag absent", envelope_payload(0), failure("quest state envelope with message_type NONE") },
		{ "tag absent with a message", envelope_payload(0, [](auto &builder) { return quest_table(builder, kFull); }), failure("quest state envelope with message_type NONE") },
		{ "tag 1 without message", envelope_payload(1), failure("QuestQuestStateState envelope with no payload") },
		{ "tag 2 with a message", envelope_payload(2, empty_table), failure("unknown QuestStateMessage kind 2") },
		{ "tag 2 without message", envelope_payload(2), failure("unknown QuestStateMessage kind 2") },
		{ "tag 255", envelope_payload(255), failure("unknown QuestStateMessage kind 255") },
	};
}

class QuestStateCodecTest : public LibraryTest {};

TEST_F(QuestStateCodecTest, DecodeGivesTheQuestOrTheFirstFailure) {
	expect_decodes("QuestStateCodec", decode_cases());
}

TEST_F(QuestStateCodecTest, RouteFrameDecodesOnlyChannel22) {
	const Bytes payload = quest_payload({});
	const Json unrouted = Json{ { "routed", false } };
	expect_routes("QuestStateCodec", {
		{ 22, payload, routed(kQuestDefaults) },
		{ 22, quest_payload({ .quest_slug = "" }), routed(failure(kNoSlug)) },
		{ 22, {}, routed(failure("empty payload")) },
		{ 24, payload, unrouted },
		{ 21, {}, unrouted },
		{ -22, payload, unrouted },
		{ 22 + (std::int64_t(1) << 32), payload, unrouted },
	});
}

TEST_F(QuestStateCodecTest, TrackIntentIsWhatTheGeneratedCreateFunctionWrites) {
	// Every slug is encoded; an empty one as a wrapper around a string of length 0.
	for (const char *slug : { "", "lost_lantern", "\xE6\xA9\x8B\xC3\xA9" }) {
		SCOPED_TRACE(slug);
		const host::CallOutcome outcome = call("QuestStateCodec", "encode_track", { Variant(slug) });
		EXPECT_TRUE(outcome.warnings.empty());
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			const auto wrapper = wire::CreateStringWrapper(builder, builder.CreateString(slug));
			const auto intent = wire::CreateQuestTrackIntent(builder, wrapper);
			return wire::CreateQuestIntentEnvelope(builder, wire::QuestIntentMessage::QuestTrackIntent, intent.Union());
		});
		EXPECT_EQ(bytes_of(outcome.result), expected);
	}
}

TEST_F(QuestStateCodecTest, EachObjectiveCostsTheSameInterfaceCalls) {
	// An objective is one Dictionary made, put in its Array slot and released
	// (3), a slot and a value for each of its five numbers (10), and for its
	// string a String made, put in a new slot and released (4).
	const auto calls = [](std::size_t count) {
		return interface_calls("QuestStateCodec", "decode", { bytes_value(quest_payload({ .objectives = std::vector<ObjectiveFields>(count, { 1, 2, 3, 1, 4, "x" }) })) });
	};
	calls(1); // the keys are made on first use
	const std::int64_t one = calls(1);
	EXPECT_EQ(calls(2) - one, 17);
	EXPECT_EQ(calls(32) - one, 31 * 17);
}

} // namespace
} // namespace qm::test
