/*
 * Decodes two messages about the player into Dictionaries for scripts: the trainer's progress and
 * the entity the player has in the world. SelfMethods chooses decode_trainer or decode_identity by
 * kind, and the two write separate sets of keys, so one message never holds the other's data. No
 * encoder is bound, and nothing is remembered between messages.
 */
#include "codecs/player/self_state_codec.hpp"

#include "core/state_codec_methods.hpp"
#include "core/wire_values.hpp"
#include "qm_bind/slot_write.hpp"
#include "self_state_generated.h"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey level{ "level" };
const bind::StaticKey xp{ "xp" };
const bind::StaticKey balance{ "balance" };
const bind::StaticKey trials_won{ "trials_won" };
const bind::StaticKey badges{ "badges" };
const bind::StaticKey xp_for_level{ "xp_for_level" };
const bind::StaticKey play_seconds{ "play_seconds" };
const bind::StaticKey created_unix{ "created_unix" };
const bind::StaticKey badge_total{ "badge_total" };
const bind::StaticKey slug{ "slug" };
const bind::StaticKey display_name{ "display_name" };
const bind::StaticKey entity{ "entity" };
} // namespace key

bind::Dictionary badge_to_dictionary(const wire::SelfBadge &badge) {
	bind::Dictionary entry;
	put_wire_string(entry, key::slug, badge.slug());
	put_wire_string(entry, key::display_name, badge.display_name());
	return entry;
}

// Neither this decoder nor decode_identity rejects a message; values are passed on without being
// checked against each other.
WireStatus decode_trainer(const void *message, bind::Dictionary &result) {
	const auto &trainer = *static_cast<const wire::SelfTrainerStateState *>(message);
	bind::put_new(result, key::level, trainer.level());
	bind::put_new(result, key::xp, trainer.xp());
	// Balance is a wrapper table, not a plain number, so it is read through a helper that takes
	// the wrapper's first field.
	bind::put_new(result, key::balance, read_uint32_field0(trainer.balance()));
	bind::put_new(result, key::trials_won, trainer.trials_won());
	bind::put_new(result, key::badges, tables_to_array(trainer.badges(), &badge_to_dictionary));
	bind::put_new(result, key::xp_for_level, trainer.xp_for_level());
	// Both times go through to_int64 because script integers are signed and 64 bits wide.
	bind::put_new(result, key::play_seconds, to_int64(trainer.play_seconds()));
	bind::put_new(result, key::created_unix, to_int64(trainer.created_unix()));
	// This total comes from its own field and is not the length of the badges array, so the two
	// can differ.
	bind::put_new(result, key::badge_total, trainer.badge_total());
	return WireStatus::success({});
}

WireStatus decode_identity(const void *message, bind::Dictionary &result) {
	const auto &identity = *static_cast<const wire::SelfIdentityState *>(message);
	bind::put_new(result, key::entity, entity_ref_to_dictionary(identity.entity()));
	return WireStatus::success({});
}

constexpr StateChannel kSelfChannel{ SelfStateCodec::kChannel, "self state envelope with message_type NONE", "unknown SelfStateMessage kind " };

// Each decoder casts the void pointer to one table type, so swapping the functions between these
// rows would compile but misread the messages.
constexpr MemberDecoder kMembers[] = {
	{ SelfStateCodec::TRAINER, "SelfTrainerStateState envelope with no payload", &decode_trainer },
	{ SelfStateCodec::IDENTITY, "SelfIdentityState envelope with no payload", &decode_identity },
};

using SelfMethods = StateCodecMethods<wire::SelfStateEnvelope, kSelfChannel, kMembers>;

} // namespace

void SelfStateCodec::bind_methods(bind::ClassBinder<SelfStateCodec> &binder) {
	SelfMethods::bind(binder);
	binder.constant("NONE", NONE);
	binder.constant("TRAINER", TRAINER);
	binder.constant("IDENTITY", IDENTITY);
}

} // namespace qm::client_native
