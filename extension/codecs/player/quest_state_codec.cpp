/*
 * Decodes the state of one quest, with its objectives, and encodes the intent to track a quest.
 * QuestMethods leads a QUEST_STATE message to decode_quest, which insists on a slug and then fills
 * the Dictionary, calling objective_to_dictionary for the nested tables. The same slug is what
 * encode_track takes to name a quest. The codec keeps no quests itself, so holding on to decoded
 * states is up to the caller.
 */
#include "codecs/player/quest_state_codec.hpp"

#include "core/state_codec_methods.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_keys.hpp"
#include "core/wire_values.hpp"
#include "qm_bind/slot_write.hpp"
#include "quest_state_generated.h"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey quest_slug{ "quest_slug" };
const bind::StaticKey name{ "name" };
const bind::StaticKey status{ "status" };
const bind::StaticKey stage_index{ "stage_index" };
const bind::StaticKey stage_count{ "stage_count" };
const bind::StaticKey stage_name{ "stage_name" };
const bind::StaticKey objectives{ "objectives" };
const bind::StaticKey tracked{ "tracked" };
const bind::StaticKey giver_name{ "giver_name" };
const bind::StaticKey progress{ "progress" };
const bind::StaticKey target{ "target" };
const bind::StaticKey has_species{ "has_species" };
const bind::StaticKey species_ordinal{ "species_ordinal" };
const bind::StaticKey subject_name{ "subject_name" };
} // namespace key

// Here target sits beside progress as a plain value and is not an entity Dictionary. The
// species_ordinal key is written whether or not has_species is set, so the flag has to be read
// first.
bind::Dictionary objective_to_dictionary(const wire::QuestObjective &objective) {
	bind::Dictionary entry;
	bind::put_new(entry, keys::kind, objective.kind());
	bind::put_new(entry, key::progress, objective.progress());
	bind::put_new(entry, key::target, objective.target());
	bind::put_new(entry, key::has_species, objective.has_species());
	bind::put_new(entry, key::species_ordinal, objective.species_ordinal());
	put_wire_string(entry, key::subject_name, objective.subject_name());
	return entry;
}

WireStatus decode_quest(const void *message, bind::Dictionary &result) {
	const auto &quest = *static_cast<const wire::QuestQuestStateState *>(message);
	// The slug names the quest: a state without one cannot be filed.
	const bind::String slug = read_string_field0(quest.quest_slug());
	// The check comes before the first write, so a refused message leaves nothing from this
	// function in result. Only the slug is required: an empty name or stage_name does not fail the
	// decode.
	if (slug.is_empty()) {
		return WireStatus::failure("QuestQuestStateState with no quest_slug");
	}
	bind::put_new(result, key::quest_slug, slug);
	put_wire_string(result, key::name, quest.name());
	bind::put_new(result, key::status, quest.status());
	bind::put_new(result, key::stage_index, quest.stage_index());
	bind::put_new(result, key::stage_count, quest.stage_count());
	put_wire_string(result, key::stage_name, quest.stage_name());
	// The objectives array stands on its own: its length is not compared with stage_count or
	// stage_index.
	bind::put_new(result, key::objectives, tables_to_array(quest.objectives(), &objective_to_dictionary));
	bind::put_new(result, key::tracked, quest.tracked());
	put_wire_string(result, key::giver_name, quest.giver_name());
	return WireStatus::success({});
}

constexpr StateChannel kQuestChannel{ QuestStateCodec::kChannel, "quest state envelope with message_type NONE", "unknown QuestStateMessage kind " };

constexpr MemberDecoder kMembers[] = {
	{ QuestStateCodec::QUEST_STATE, "QuestQuestStateState envelope with no payload", &decode_quest },
};

using QuestMethods = StateCodecMethods<wire::QuestStateEnvelope, kQuestChannel, kMembers>;

} // namespace

// The slug travels in a wrapper table, which must be finished before the intent that points to it.
// No check is made here, although decode_quest rejects a state whose slug is empty.
bind::PackedByteArray QuestStateCodec::encode_track(const bind::String &quest_slug) {
	WireBuilder builder;
	const auto slug = build_string_wrapper(builder, quest_slug);
	const auto intent = wire::CreateQuestTrackIntent(builder, slug);
	return finish_envelope(builder, wire::QuestIntentMessage::QuestTrackIntent, intent.Union(), &wire::CreateQuestIntentEnvelope);
}

void QuestStateCodec::bind_methods(bind::ClassBinder<QuestStateCodec> &binder) {
	binder.static_method<&QuestStateCodec::encode_track>("encode_track", { "quest_slug" });
	QuestMethods::bind(binder);
	// The intent's zero value has its own name because unscoped enums in one class share a scope,
	// where a second NONE would not compile.
	binder.constant("INTENT_NONE", INTENT_NONE);
	binder.constant("TRACK", TRACK);
	binder.constant("NONE", NONE);
	binder.constant("QUEST_STATE", QUEST_STATE);
	// Status and objective kinds both count from 0, so ACTIVE and CATCH are the same number; which
	// one is meant depends on the key it was read from.
	binder.constant("ACTIVE", ACTIVE);
	binder.constant("COMPLETED", COMPLETED);
	binder.constant("CATCH", CATCH);
	binder.constant("TALK", TALK);
	binder.constant("REACH", REACH);
	binder.constant("FACT", FACT);
	binder.constant("DEFEAT", DEFEAT);
}

} // namespace qm::client_native
