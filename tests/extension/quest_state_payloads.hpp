// Quest channel payloads for tests, built with the generated builders; unset
// fields are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quest_state_generated.h"
#include "wire_payloads.hpp"

namespace qm::test {

// Turns plain structs into the bytes of a quest message. The field structs hold what a test wants
// to send, the table functions write children before parents into a shared builder, and
// quest_payload wraps the result in an envelope. Scalars left at 0 equal the wire default and are
// not written.
struct ObjectiveFields {
	std::uint8_t kind = 0;
	std::uint16_t progress = 0;
	std::uint16_t target = 0;
	// A byte, so that a non-zero value other than 1 can be sent.
	std::uint8_t has_species = 0;
	std::uint16_t species_ordinal = 0;
	std::optional<std::string> subject_name = std::nullopt;
};

// Empty braces give a payload that decodes, because the slug has a default. Designated
// initializers must name fields in the order declared here.
struct QuestFields {
	// Absent: no wrapper; `slug_without_string` keeps the wrapper but leaves
	// its string out.
	std::optional<std::string> quest_slug = "quest";
	// Takes precedence over quest_slug, because quest_table tests it first.
	bool slug_without_string = false;
	std::optional<std::string> name = std::nullopt;
	std::uint8_t status = 0;
	std::uint16_t stage_index = 0;
	std::uint16_t stage_count = 0;
	std::optional<std::string> stage_name = std::nullopt;
	// Absent writes no vector; an empty list writes a vector of length 0.
	std::optional<std::vector<ObjectiveFields>> objectives = std::nullopt;
	std::uint8_t tracked = 0;
	std::optional<std::string> giver_name = std::nullopt;
};

inline flatbuffers::Offset<wire::QuestObjective> objective_table(flatbuffers::FlatBufferBuilder &builder, const ObjectiveFields &fields) {
	// Must come before the objective's table is opened, since FlatBuffers cannot create a string
	// inside an open table.
	const auto subject_name = optional_string(builder, fields.subject_name);
	wire::QuestObjectiveBuilder objective(builder);
	objective.add_subject_name(subject_name);
	objective.add_species_ordinal(fields.species_ordinal);
	objective.add_target(fields.target);
	objective.add_progress(fields.progress);
	// Writes the raw byte, so 2 reaches the wire as 2 where a bool would turn it into 1.
	objective.fbb_.AddElement<std::uint8_t>(wire::QuestObjective::VT_HAS_SPECIES, fields.has_species, 0);
	objective.add_kind(fields.kind);
	return objective.Finish();
}

inline flatbuffers::Offset<void> quest_table(flatbuffers::FlatBufferBuilder &builder, const QuestFields &fields) {
	// Stays a null offset when neither branch runs, and adding a null offset writes no field.
	flatbuffers::Offset<wire::StringWrapper> slug;
	if (fields.slug_without_string) {
		slug = wire::CreateStringWrapper(builder);
	} else if (fields.quest_slug) {
		slug = wire::CreateStringWrapper(builder, builder.CreateString(*fields.quest_slug));
	}
	flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::QuestObjective>>> objectives;
	if (fields.objectives) {
		std::vector<flatbuffers::Offset<wire::QuestObjective>> tables;
		for (const ObjectiveFields &objective : *fields.objectives) {
			// Each objective table is finished here, before the vector of their offsets is
			// started.
			tables.push_back(objective_table(builder, objective));
		}
		objectives = builder.CreateVector(tables);
	}
	const auto name = optional_string(builder, fields.name);
	const auto stage_name = optional_string(builder, fields.stage_name);
	const auto giver_name = optional_string(builder, fields.giver_name);
	// From here to Finish the table is open, so no string, vector or other table may be created.
	wire::QuestQuestStateStateBuilder quest(builder);
	quest.add_giver_name(giver_name);
	quest.add_objectives(objectives);
	quest.add_stage_name(stage_name);
	quest.add_name(name);
	quest.add_quest_slug(slug);
	quest.add_stage_count(fields.stage_count);
	quest.add_stage_index(fields.stage_index);
	quest.fbb_.AddElement<std::uint8_t>(wire::QuestQuestStateState::VT_TRACKED, fields.tracked, 0);
	quest.add_status(fields.status);
	return quest.Finish().Union();
}

// Message type 1 is the quest state, the kind that the decoder reports as 1.
inline Bytes quest_payload(const QuestFields &fields) {
	return envelope_payload(1, [&](flatbuffers::FlatBufferBuilder &builder) { return quest_table(builder, fields); });
}

} // namespace qm::test
