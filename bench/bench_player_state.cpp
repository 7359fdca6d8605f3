// The largest message of the self, quest, interact and notice channels
// decoded through the engine boundary, next to a bare FlatBuffers
// verify-and-read of the same fields into plain C++ values, in the same run:
// a trainer with 64 badges, a quest with 32 objectives, an actor card and a
// refusal notice. Counters: x_floor is the ratio of the two times;
// interface_calls the engine interface calls of one decode;
// calls_per_element the calls that one more badge or objective adds.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "interact_state_generated.h"
#include "library_support.hpp"
#include "notice_state_generated.h"
#include "quest_state_generated.h"
#include "self_state_generated.h"

namespace {

namespace wire = qm::wire;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out because the builder frees its buffer when the caller returns. Finish must
// have run first, since the buffer pointer is only valid on a finished builder.
Bytes finished(flatbuffers::FlatBufferBuilder &builder) {
	return { builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize() };
}

// Gives a pointer into `payload`, not a copy, so the bytes must outlive it. It is null when
// verification fails, and the bare readers dereference it straight away, so each must get a
// payload built with its own envelope type.
template <typename Root>
const Root *verified_root(const Bytes &payload) {
	flatbuffers::Verifier verifier(payload.data(), payload.size());
	// The null argument means that no file identifier is checked. Verification runs on every read,
	// so its cost is part of the floor.
	return verifier.VerifyBuffer<Root>(nullptr) ? flatbuffers::GetRoot<Root>(payload.data()) : nullptr;
}

// An absent string field reads as null in FlatBuffers and becomes an empty view; otherwise the
// view points into the payload without copying.
std::string_view text_of(const flatbuffers::String *text) {
	return text != nullptr ? text->string_view() : std::string_view();
}

constexpr int kBadges = 64;
constexpr int kObjectives = 32;

// Zero badges still writes a vector, of length 0. The last field stays kBadges whatever the count,
// so the full and the empty payload differ only in the list and the difference in their calls
// comes from the badges.
Bytes trainer_payload(int badge_count) {
	flatbuffers::FlatBufferBuilder builder;
	std::vector<flatbuffers::Offset<wire::SelfBadge>> badges;
	for (int i = 0; i < badge_count; ++i) {
		// FlatBuffers cannot nest objects under construction, so each badge is finished before the
		// vector, and the vector before the trainer. The temporary strings live until the call
		// returns, by which time their text is in the buffer.
		badges.push_back(wire::CreateSelfBadgeDirect(builder, ("badge_" + std::to_string(i)).c_str(), ("Badge of the " + std::to_string(i) + "th trial").c_str()));
	}
	const auto badge_vector = builder.CreateVector(badges);
	// A wrapper table can be absent, unlike a plain number; bare_trainer reads an absent one as 0.
	const auto balance = wire::CreateUint32Wrapper(builder, 125000);
	const auto trainer = wire::CreateSelfTrainerStateState(builder, 57, 1234567, balance, 31, badge_vector, 1500000, 3600 * 400, 1700000000, kBadges);
	builder.Finish(wire::CreateSelfStateEnvelope(builder, wire::SelfStateMessage::SelfTrainerStateState, trainer.Union()));
	return finished(builder);
}

// The views point into the payload, so a PlainBadge is valid only as long as those bytes are.
struct PlainBadge {
	std::string_view slug, display_name;
};

// bare_trainer fills this by position, so reordering the fields means reordering its initializer
// too.
struct PlainTrainer {
	std::uint16_t level, trials_won, badge_total;
	std::uint32_t xp, balance, xp_for_level;
	std::int64_t play_seconds, created_unix;
	std::vector<PlainBadge> badges;
};

PlainTrainer bare_trainer(const Bytes &payload) {
	const auto *envelope = verified_root<wire::SelfStateEnvelope>(payload);
	// Yields null unless the envelope's union tag names this message type.
	const auto *trainer = envelope->message_as_SelfTrainerStateState();
	PlainTrainer plain{ trainer->level(), trainer->trials_won(), trainer->badge_total(), trainer->xp(), trainer->balance() != nullptr ? trainer->balance()->value() : 0,
		trainer->xp_for_level(), trainer->play_seconds(), trainer->created_unix(), {} };
	// One allocation for the whole list keeps regrowth out of the floor's time.
	plain.badges.reserve(trainer->badges()->size());
	for (const wire::SelfBadge *badge : *trainer->badges()) {
		plain.badges.push_back({ text_of(badge->slug()), text_of(badge->display_name()) });
	}
	return plain;
}

Bytes quest_payload(int objective_count) {
	flatbuffers::FlatBufferBuilder builder;
	std::vector<flatbuffers::Offset<wire::QuestObjective>> objectives;
	for (int i = 0; i < objective_count; ++i) {
		// The values vary with the index: objective 7 gets kind 2, progress 7 of 40, no species
		// flag, ordinal 107 and "Subject number 7".
		objectives.push_back(wire::CreateQuestObjectiveDirect(builder, static_cast<std::uint8_t>(i % 5), static_cast<std::uint16_t>(i), 40, i % 2 == 0,
				static_cast<std::uint16_t>(100 + i), ("Subject number " + std::to_string(i)).c_str()));
	}
	const auto objective_vector = builder.CreateVector(objectives);
	const auto slug = wire::CreateStringWrapperDirect(builder, "the_long_road_north");
	const auto name = builder.CreateString("The Long Road North");
	const auto stage_name = builder.CreateString("Across the salt flats");
	const auto giver_name = builder.CreateString("Old Marrow");
	const auto quest = wire::CreateQuestQuestStateState(builder, slug, name, 0, 3, 9, stage_name, objective_vector, true, giver_name);
	builder.Finish(wire::CreateQuestStateEnvelope(builder, wire::QuestStateMessage::QuestQuestStateState, quest.Union()));
	return finished(builder);
}

struct PlainObjective {
	std::uint8_t kind;
	std::uint16_t progress, target;
	bool has_species;
	std::uint16_t species_ordinal;
	std::string_view subject_name;
};

struct PlainQuest {
	std::string_view quest_slug, name;
	std::uint8_t status;
	std::uint16_t stage_index, stage_count;
	std::string_view stage_name;
	std::vector<PlainObjective> objectives;
	bool tracked;
	std::string_view giver_name;
};

PlainQuest bare_quest(const Bytes &payload) {
	const auto *quest = verified_root<wire::QuestStateEnvelope>(payload)->message_as_QuestQuestStateState();
	// The empty braces hold the place of `objectives`, which the loop below fills. The slug's
	// wrapper is read without a null test, as quest_payload always sets it.
	PlainQuest plain{ text_of(quest->quest_slug()->value()), text_of(quest->name()), quest->status(), quest->stage_index(), quest->stage_count(),
		text_of(quest->stage_name()), {}, quest->tracked(), text_of(quest->giver_name()) };
	plain.objectives.reserve(quest->objectives()->size());
	for (const wire::QuestObjective *objective : *quest->objectives()) {
		plain.objectives.push_back({ objective->kind(), objective->progress(), objective->target(), objective->has_species(), objective->species_ordinal(),
			text_of(objective->subject_name()) });
	}
	return plain;
}

// An actor card with every field.
Bytes card_payload() {
	flatbuffers::FlatBufferBuilder builder;
	const auto target = wire::CreateEntityRef(builder, 987654321, 12);
	const auto card = wire::CreateInteractActorCardState(builder, target, true, 35, 60);
	builder.Finish(wire::CreateInteractStateEnvelope(builder, wire::InteractStateMessage::InteractActorCardState, card.Union()));
	return finished(builder);
}

// Holds numbers only, so unlike the other plain structs it does not depend on the payload's
// lifetime.
struct PlainCard {
	std::int64_t id;
	std::uint32_t generation;
	bool has_vitals;
	std::int32_t current_hp, max_hp;
};

PlainCard bare_card(const Bytes &payload) {
	const auto *card = verified_root<wire::InteractStateEnvelope>(payload)->message_as_InteractActorCardState();
	return { card->target()->id(), card->target()->generation(), card->has_vitals(), card->current_hp(), card->max_hp() };
}

// A refusal notice with every field.
Bytes refusal_payload() {
	flatbuffers::FlatBufferBuilder builder;
	// The Direct form writes the string itself before it starts the table.
	const auto refusal = wire::CreateNoticeRefusalDirect(builder, 14, 3, 407, "The vendor has closed for the night.");
	builder.Finish(wire::CreateNoticeStateEnvelope(builder, wire::NoticeStateMessage::NoticeRefusal, refusal.Union()));
	return finished(builder);
}

struct PlainRefusal {
	std::uint16_t refused_channel, member, error_code;
	std::string_view reason;
};

PlainRefusal bare_refusal(const Bytes &payload) {
	const auto *refusal = verified_root<wire::NoticeStateEnvelope>(payload)->message_as_NoticeRefusal();
	return { refusal->refused_channel(), refusal->member(), refusal->error_code(), text_of(refusal->reason()) };
}

// Both payloads are built once, outside the timed loop, and as temporaries they last until the
// call returns. calls_per_element is the calls for 64 badges less those for none, divided by 64.
void BM_SelfTrainerWith64Badges(benchmark::State &state) {
	qm::bench::decode_against_bare_read(state, "SelfStateCodec", trainer_payload(kBadges), &bare_trainer, trainer_payload(0), kBadges);
}
BENCHMARK(BM_SelfTrainerWith64Badges);

void BM_QuestWith32Objectives(benchmark::State &state) {
	qm::bench::decode_against_bare_read(state, "QuestStateCodec", quest_payload(kObjectives), &bare_quest, quest_payload(0), kObjectives);
}
BENCHMARK(BM_QuestWith32Objectives);

// With no list, the default element count of 0 leaves calls_per_element out of the report.
void BM_InteractActorCard(benchmark::State &state) {
	qm::bench::decode_against_bare_read(state, "InteractStateCodec", card_payload(), &bare_card);
}
BENCHMARK(BM_InteractActorCard);

void BM_NoticeRefusal(benchmark::State &state) {
	qm::bench::decode_against_bare_read(state, "NoticeStateCodec", refusal_payload(), &bare_refusal);
}
BENCHMARK(BM_NoticeRefusal);

} // namespace
