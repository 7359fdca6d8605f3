/*
 * Registers what scripts can reach on the entity channel. Decoding and routing come from the
 * shared state codec template, given the channel and member list from the decoding source; the
 * encoders are bound as static methods. The enum constants follow.
 */
#include "codecs/world/entity_state_codec.hpp"

#include "codecs/world/entity_state_decoding.hpp"
#include "core/state_codec_methods.hpp"
#include "entity_state_generated.h"

namespace qm::client_native {

void EntityStateCodec::bind_methods(bind::ClassBinder<EntityStateCodec> &binder) {
	// The channel and the member list are defined in another source file, so their contents are
	// read at run time and are not known while this one compiles.
	StateCodecMethods<wire::EntityStateEnvelope, kEntityStateChannel, kEntityStateMembers>::bind(binder);
	binder.static_method<&EntityStateCodec::encode_snapshot>("encode_snapshot", { "fields" });
	binder.static_method<&EntityStateCodec::encode_delta>("encode_delta", { "fields" });
	binder.static_method<&EntityStateCodec::encode_despawn>("encode_despawn", { "entity", "reason" });
	binder.static_method<&EntityStateCodec::encode_batch>("encode_batch", { "batch" });

	// The groups below share one set of names and reuse the same numbers. HOLD, CAST and WATER are
	// all 1, so a value means something only together with the key it was read from.
	binder.constant("NONE", NONE);
	binder.constant("SNAPSHOT", SNAPSHOT);
	binder.constant("DELTA", DELTA);
	binder.constant("DESPAWN", DESPAWN);
	binder.constant("BATCH", BATCH);

	binder.constant("PLAYER", PLAYER);
	binder.constant("NPC", NPC);
	binder.constant("WILD", WILD);
	binder.constant("SUMMON", SUMMON);

	binder.constant("APPEAR", APPEAR);
	binder.constant("SEND_OUT", SEND_OUT);

	binder.constant("TALK", TALK);
	binder.constant("PC", PC);
	binder.constant("NPC_USE_NONE", NPC_USE_NONE);
	binder.constant("PICKUP", PICKUP);

	binder.constant("VANISH", VANISH);
	binder.constant("RECALL", RECALL);

	binder.constant("EMOTE_NONE", EMOTE_NONE);
	binder.constant("HAPPY", HAPPY);
	binder.constant("ALERT", ALERT);
	binder.constant("CURIOUS", CURIOUS);
	binder.constant("WAVE", WAVE);
	binder.constant("CHEER", CHEER);
	binder.constant("HEART", HEART);
	binder.constant("QUESTION", QUESTION);
	binder.constant("EXCLAIM", EXCLAIM);

	binder.constant("NORMAL", NORMAL);
	binder.constant("HOLD", HOLD);
	binder.constant("FOCUS", FOCUS);
	binder.constant("MOVE_TO", MOVE_TO);

	binder.constant("FISHING_PHASE_NONE", FISHING_PHASE_NONE);
	binder.constant("CAST", CAST);
	binder.constant("BITE", BITE);
	binder.constant("HOOKED", HOOKED);
	binder.constant("MISSED", MISSED);

	binder.constant("LAND", LAND);
	binder.constant("WATER", WATER);
}

} // namespace qm::client_native
