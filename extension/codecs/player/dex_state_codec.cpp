/*
 * Decodes creature dex state into Dictionaries and encodes two intents aimed at an entity.
 * DexMethods picks between decode_list and decode_detail through the rows of kMembers, and both
 * end up in put_species, so a species has the same keys in either reply. The encoders share
 * encode_target_intent and differ in the tag and table creator they pass. Nothing is stored
 * between calls.
 */
#include "codecs/player/dex_state_codec.hpp"

#include "core/state_codec_methods.hpp"
#include "core/target_intent.hpp"
#include "core/wire_values.hpp"
#include "dex_state_generated.h"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey entries{ "entries" };
const bind::StaticKey species_ordinal{ "species_ordinal" };
const bind::StaticKey seen{ "seen" };
const bind::StaticKey caught{ "caught" };
} // namespace key

// A list entry and a detail carry the same three fields.
template <typename Species>
void put_species(bind::Dictionary &result, const Species &species) {
	bind::put_new(result, key::species_ordinal, species.species_ordinal());
	bind::put_new(result, key::seen, species.seen());
	bind::put_new(result, key::caught, species.caught());
}

bind::Dictionary entry_to_dictionary(const wire::DexListEntry &entry) {
	bind::Dictionary result;
	put_species(result, entry);
	return result;
}

// The species sit one level down, in the array under entries, with one Dictionary made by
// entry_to_dictionary for each table.
WireStatus decode_list(const void *message, bind::Dictionary &result) {
	const auto *list = static_cast<const wire::DexListState *>(message);
	bind::put_new(result, key::entries, tables_to_array(list->entries(), &entry_to_dictionary));
	return WireStatus::success({});
}

// Unlike a list, a detail puts its fields straight into result, so scripts read species_ordinal at
// the top level.
WireStatus decode_detail(const void *message, bind::Dictionary &result) {
	put_species(result, *static_cast<const wire::DexDetailState *>(message));
	return WireStatus::success({});
}

constexpr StateChannel kDexChannel{ DexStateCodec::kChannel, "dex state envelope with message_type NONE", "unknown DexStateMessage kind " };

// The kind in each row must match the table type its decoder casts to, since the void pointer
// carries no type to check.
constexpr MemberDecoder kMembers[] = {
	{ DexStateCodec::LIST, "DexListState envelope with no payload", &decode_list },
	{ DexStateCodec::DETAIL, "DexDetailState envelope with no payload", &decode_detail },
};

using DexMethods = StateCodecMethods<wire::DexStateEnvelope, kDexChannel, kMembers>;

} // namespace

// The tag and the creator must name the same intent: the union tag is what tells the receiver
// which table to read.
bind::PackedByteArray DexStateCodec::encode_scan(std::int64_t target_id, std::int64_t target_generation) {
	return encode_target_intent(wire::DexIntentMessage::DexScanIntent, target_id, target_generation, &wire::CreateDexScanIntent, &wire::CreateDexIntentEnvelope);
}

bind::PackedByteArray DexStateCodec::encode_sight(std::int64_t target_id, std::int64_t target_generation) {
	return encode_target_intent(wire::DexIntentMessage::DexSightIntent, target_id, target_generation, &wire::CreateDexSightIntent, &wire::CreateDexIntentEnvelope);
}

void DexStateCodec::bind_methods(bind::ClassBinder<DexStateCodec> &binder) {
	binder.static_method<&DexStateCodec::encode_scan>("encode_scan", { "target_id", "target_generation" });
	binder.static_method<&DexStateCodec::encode_sight>("encode_sight", { "target_id", "target_generation" });
	DexMethods::bind(binder);
	binder.constant("INTENT_NONE", INTENT_NONE);
	binder.constant("SCAN", SCAN);
	binder.constant("DETAIL_REQUEST", DETAIL_REQUEST);
	binder.constant("SIGHT", SIGHT);
	binder.constant("NONE", NONE);
	binder.constant("LIST", LIST);
	binder.constant("DETAIL", DETAIL);
}

} // namespace qm::client_native
