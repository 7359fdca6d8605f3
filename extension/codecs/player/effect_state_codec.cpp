/*
 * Turns effect messages into Dictionaries for scripts; no encoder is bound here. EffectMethods
 * combines the channel, the error texts and the kMembers table, and a PLAY message reaches
 * decode_play, which writes the effect id and the target entity.
 */
#include "codecs/player/effect_state_codec.hpp"

#include "core/state_codec_methods.hpp"
#include "core/wire_values.hpp"
#include "effect_state_generated.h"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey effect_id{ "effect_id" };
const bind::StaticKey target{ "target" };
} // namespace key

// The cast relies on the PLAY row in kMembers, because a void pointer cannot be checked against
// the table type.
WireStatus decode_play(const void *message, bind::Dictionary &result) {
	const auto *play = static_cast<const wire::EffectPlayState *>(message);
	bind::put_new(result, key::effect_id, play->effect_id());
	bind::put_new(result, key::target, entity_ref_to_dictionary(play->target()));
	return WireStatus::success({});
}

constexpr StateChannel kEffectChannel{ EffectStateCodec::kChannel, "effect state envelope with message_type NONE", "unknown EffectStateMessage kind " };

constexpr MemberDecoder kMembers[] = {
	{ EffectStateCodec::PLAY, "EffectPlayState envelope with no payload", &decode_play },
};

using EffectMethods = StateCodecMethods<wire::EffectStateEnvelope, kEffectChannel, kMembers>;

} // namespace

void EffectStateCodec::bind_methods(bind::ClassBinder<EffectStateCodec> &binder) {
	EffectMethods::bind(binder);
	binder.constant("NONE", NONE);
	binder.constant("PLAY", PLAY);
}

} // namespace qm::client_native
