// The quest channel codec as scripts call it: the state of one quest with its
// objectives, the decode failures in their order (a quest needs its slug),
// frame routing, and the track intent.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "quest_state_payloads.hpp"
#include "state_decode_cases.hpp"

namespace qm::test {
namespace {

// Builds quest payloads from plain field structs, runs them through the codec's script methods and
// compares the outcome with JSON or with bytes. The decode cases start from a default result and
// replace the keys that a payload changes, so each expectation shows its difference. Damaged
// payloads are derived from one full payload. Encoding is checked the other way round, against
// bytes written by the generated FlatBuffers functions.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";
constexpr const char *kNoSlug = "QuestQuestStateState with no quest_slug";

// The slug is "quest" here because QuestFields sends that slug by default; without one, decoding
// fails and there would be no result to compare. The other values are what a field left out of the
// payload decodes to.
const Json kQuestDefaults = Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "quest_slug", "quest" }, { "name", "" }, { "status", 0 }, { "stage_index", 0 },
	{ "stage_count", 0 }, { "stage_name", "" }, { "objectives", Json::array() }, { "tracked", false }, { "giver_name", "" } };

const Json kObjectiveDefaults = Json{ { "kind", 0 }, { "progress", 0 }, { "target", 0 }, { "has_species", false }, { "species_ordinal", 0 }, { "subject_name", "" } };

// Progress 65535 is the largest 16-bit value and lies far above its target of 3, so a decoder that
// clamped progress to the target would fail. In the stage name the hex escape ends at "g"; a
// following digit or a letter from a to f would be read as part of it.
const QuestFields kFull{ .quest_slug = "lost_lantern", .name = "The Lost Lantern", .status = 1, .stage_index = 2, .stage_count = 5, .stage_name = "Into the \xC3\xA9glise",
	.objectives = std::vector<ObjectiveFields>{ { 4, 65535, 3, 1, 151, "Mossling" }, { 1, 0, 1, 0, 0, "Elder" } }, .tracked = 1, .giver_name = "Wren" };

const Json kFullResult = with_values(kQuestDefaults, { { "quest_slug", "lost_lantern" }, { "name", "The Lost Lantern" }, { "status", 1 }, { "stage_index", 2 },
	{ "stage_count", 5 }, { "stage_name", "Into the \xC3\xA9glise" },
	{ "objectives", { with_values(kObjectiveDefaults, { { "kind", 4 }, { "progress", 65535 }, { "target", 3 }, { "has_species", true }, { "species_ordinal", 151 }, { "subject_name", "Mossling" } }),
		with_values(kObjectiveDefaults, { { "kind", 1 }, { "target", 1 }, { "subject_name", "Elder" } }) } },
	{ "tracked", true }, { "giver_name", "Wren" } });

// The unknown-kind text stops after its space, before the kind number.
const StateTexts kQuestTexts{ "quest state envelope with message_type NONE", { { 1, "QuestQuestStateState envelope with no payload" } },
	"unknown QuestStateMessage kind ", 2 };

std::vector<DecodeCase> decode_cases() {
	const Bytes full = quest_payload(kFull);
	// Points into the bytes of `full`, which must therefore stay alive and unresized while the
	// last two cases use it to find the offset to damage.
	const auto *quest = root_message<wire::QuestQuestStateState, wire::QuestStateEnvelope>(full);
	// The first objective has no fields. The second sends 2 for has_species, which must decode to
	// true just as 1 does.
	const std::vector<ObjectiveFields> three{ {}, { .kind = 9, .has_species = 2, .species_ordinal = 7 }, { .progress = 1, .target = 2 } };
	// Out-of-range values are passed on, not refused: status 7 stays 7, and stage 9 of 2 stays 9
	// of 2. A missing wrapper, a wrapper without a string and an empty string give the same slug
	// failure, while a broken offset fails verification instead.
	return with_shared_failures({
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
		{ "size prefix read as the root offset", with_size_prefix(full), failure("quest state envelope with message_type NONE") },
		{ "objectives vector leading nowhere", with_field_past_end(full, quest, wire::QuestQuestStateState::VT_OBJECTIVES), failure(kUnverified) },
		{ "objective leading nowhere", with_offset_past_end(full, quest->objectives()->Data()), failure(kUnverified) },
	}, kQuestTexts, full);
}

class QuestStateCodecTest : public LibraryTest {};

TEST_F(QuestStateCodecTest, DecodeGivesTheQuestOrTheFirstFailure) {
	expect_decodes("QuestStateCodec", decode_cases());
}

TEST_F(QuestStateCodecTest, RouteFrameDecodesOnlyChannel22) {
	// The payload without explicit fields still carries the default slug, so it decodes
	// successfully when routed.
	expect_routes("QuestStateCodec", shared_route_cases(22, quest_payload({}), kQuestDefaults));
	// The codec's own failure is routed too.
	expect_routes("QuestStateCodec", { { 22, quest_payload({ .quest_slug = "" }), routed(failure(kNoSlug)) } });
}

TEST_F(QuestStateCodecTest, TrackIntentIsWhatTheGeneratedCreateFunctionWrites) {
	// Every slug is encoded; an empty one as a wrapper around a string of length 0.
	for (const char *slug : { "", "lost_lantern", "\xE6\xA9\x8B\xC3\xA9" }) {
		SCOPED_TRACE(slug);
		const host::CallOutcome outcome = call("QuestStateCodec", "encode_track", { Variant(slug) });
		EXPECT_TRUE(outcome.warnings.empty());
		// Strings and child tables are finished before the table that refers to them, since
		// FlatBuffers cannot nest them. The comparison covers the whole buffer, so the codec must
		// match this layout as well as the values.
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			const auto wrapper = wire::CreateStringWrapper(builder, builder.CreateString(slug));
			const auto intent = wire::CreateQuestTrackIntent(builder, wrapper);
			return wire::CreateQuestIntentEnvelope(builder, wire::QuestIntentMessage::QuestTrackIntent, intent.Union());
		});
		EXPECT_EQ(bytes_of(outcome.result), expected);
	}
}

} // namespace
} // namespace qm::test
