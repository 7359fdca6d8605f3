// The largest realistic message of the catch, vendor and dex channels decoded
// through the engine boundary, next to a bare FlatBuffers verify-and-read of
// the same fields into plain C++ values, in the same run: a vendor's offer
// list of 200 offers and 40 sell prices, a dex list of 1000 entries, and one
// catch sequence.
// Counters: x_floor is the ratio of the two times; interface_calls the
// engine interface calls of one decode; calls_per_element the calls that one
// more list element adds (the list's calls less those of the same list
// without elements, divided by the elements).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catch_state_generated.h"
#include "dex_state_generated.h"
#include "library_support.hpp"
#include "vendor_state_generated.h"

namespace {

namespace wire = qm::wire;
using Bytes = std::vector<std::uint8_t>;

// Builds three sample messages, one per channel, and has each decoded twice: by the named codec,
// and by a bare reader that fills plain structs. The payload functions return finished bytes, and
// the bare readers verify them, pick the union member and copy its fields. Both paths meet in
// decode_against_bare_read, which for the lists also takes an element count and the payload of an
// empty list. A field added to a message therefore has to be added to its payload, its plain
// struct and its reader together, or the two times stop covering the same work.
constexpr int kOffers = 200;
constexpr int kSellPrices = 40;
constexpr int kDexEntries = 1000;

// Copies the bytes out, because the builder owns its buffer and frees it when the payload function
// returns. The builder must already have had Finish called.
Bytes finished(flatbuffers::FlatBufferBuilder &builder) {
	return { builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize() };
}

// FlatBuffers cannot nest the building of tables, so strings and child tables are completed before
// the table that refers to them. With 0 and 0 both vectors are still written, only empty, so that
// the vendor's own fields cost the same as in the full list.
Bytes offer_list_payload(int offers, int sell_prices) {
	flatbuffers::FlatBufferBuilder builder;
	std::vector<flatbuffers::Offset<wire::VendorOffer>> offer_tables;
	for (int i = 0; i < offers; ++i) {
		const auto slug = wire::CreateStringWrapper(builder, builder.CreateString("offer_" + std::to_string(i)));
		const auto name = builder.CreateString("Item number " + std::to_string(i));
		// For i = 7 this gives ordinal 107, price 320, stock rule 1, badge value 7 and an unlocked
		// offer. The last of 200 offers has ordinal 299, just below the sell prices, which start
		// at 300.
		offer_tables.push_back(wire::CreateVendorOffer(builder, slug, static_cast<std::uint16_t>(100 + i), name, 250 + i * 10, static_cast<std::uint8_t>(i % 3),
				static_cast<std::uint16_t>(i % 8), i % 5 == 0));
	}
	std::vector<flatbuffers::Offset<wire::VendorSellPrice>> price_tables;
	for (int i = 0; i < sell_prices; ++i) {
		price_tables.push_back(wire::CreateVendorSellPrice(builder, static_cast<std::uint16_t>(300 + i), builder.CreateString("Sold item " + std::to_string(i)), 40 + i));
	}
	const auto vendor = wire::CreateStringWrapper(builder, builder.CreateString("harbor_mart"));
	const auto list = wire::CreateVendorOfferListState(builder, vendor, builder.CreateString("Harbor Mart"), builder.CreateVector(offer_tables),
			builder.CreateVector(price_tables), 123456, 99);
	// Union() drops the offset's type, so the enum value beside it must name the same table; the
	// reader trusts that tag to choose the accessor.
	builder.Finish(wire::CreateVendorStateEnvelope(builder, wire::VendorStateMessage::VendorOfferListState, list.Union()));
	return finished(builder);
}

Bytes dex_list_payload(int entries) {
	flatbuffers::FlatBufferBuilder builder;
	std::vector<flatbuffers::Offset<wire::DexListEntry>> tables;
	for (int i = 0; i < entries; ++i) {
		// The two flags run through all four combinations every six entries: i = 0 sets both, 1
		// neither, 2 only the first, 3 only the second. Ordinals run from 1, not 0.
		tables.push_back(wire::CreateDexListEntry(builder, static_cast<std::uint16_t>(i + 1), i % 2 == 0, i % 3 == 0));
	}
	const auto list = wire::CreateDexListState(builder, builder.CreateVector(tables));
	builder.Finish(wire::CreateDexStateEnvelope(builder, wire::DexStateMessage::DexListState, list.Union()));
	return finished(builder);
}

Bytes catch_sequence_payload() {
	flatbuffers::FlatBufferBuilder builder;
	// Both references are complete tables before the sequence that points to them is started.
	const auto target = wire::CreateEntityRef(builder, 900123, 4);
	const auto thrower = wire::CreateEntityRef(builder, 42, 1);
	const auto sequence = wire::CreateCatchSequenceStateState(builder, target, 3, true, thrower, 4, 1);
	builder.Finish(wire::CreateCatchStateEnvelope(builder, wire::CatchStateMessage::CatchSequenceStateState, sequence.Union()));
	return finished(builder);
}

// The bare readers: verification, then every field that the codec returns,
// into plain values (strings copied, as the codec copies them).
struct PlainOffer {
	// Filled by position in bare_offer_list, so the member order is part of the contract:
	// exchanging the two 16-bit members here alone would still compile and swap their values.
	std::string slug, name;
	std::uint16_t item_ordinal, requires_badges;
	std::uint64_t price;
	std::uint8_t stock_rule;
	bool locked;
};

struct PlainSellPrice {
	std::uint16_t item_ordinal;
	std::string name;
	std::uint64_t price;
};

// The zero initialisers give a defined result when the reader returns early with nothing read.
struct PlainOfferList {
	std::string slug, name;
	std::vector<PlainOffer> offers;
	std::vector<PlainSellPrice> sell_prices;
	std::uint64_t balance = 0;
	std::uint32_t max_quantity = 0;
};

// An absent string field reads as a null pointer and becomes an empty string. str() copies, so the
// result does not point into the payload.
std::string plain_text(const flatbuffers::String *text) {
	return text != nullptr ? text->str() : std::string();
}

// The wrapper is a table of its own, so it can be absent, or present without a value; both end as
// an empty string.
std::string plain_wrapped(const wire::StringWrapper *wrapper) {
	return wrapper != nullptr ? plain_text(wrapper->value()) : std::string();
}

template <typename Envelope>
const Envelope *bare_verify(const Bytes &payload) {
	// The generated accessors follow offsets without bounds checks, so verification has to come
	// first. The null argument means that no file identifier is expected. The returned pointer
	// lies inside the payload, which must outlive it.
	flatbuffers::Verifier verifier(payload.data(), payload.size());
	return verifier.VerifyBuffer<Envelope>(nullptr) ? flatbuffers::GetRoot<Envelope>(payload.data()) : nullptr;
}

PlainOfferList bare_offer_list(const Bytes &payload) {
	PlainOfferList plain;
	const auto *envelope = bare_verify<wire::VendorStateEnvelope>(payload);
	// The accessor returns null if the envelope's tag names another message, so this one check
	// covers failed verification and a wrong message alike.
	const auto *list = envelope != nullptr ? envelope->message_as_VendorOfferListState() : nullptr;
	if (list == nullptr) {
		return plain;
	}
	plain.slug = plain_wrapped(list->vendor_slug());
	plain.name = plain_text(list->display_name());
	// A vector left out of the message is null, unlike an empty one, and must not be dereferenced.
	if (list->offers() != nullptr) {
		for (const wire::VendorOffer *offer : *list->offers()) {
			plain.offers.push_back({ plain_wrapped(offer->offer_slug()), plain_text(offer->display_name()), offer->item_ordinal(), offer->requires_badges(), offer->price_per_unit(),
					offer->stock_rule(), offer->locked() });
		}
	}
	if (list->sell_prices() != nullptr) {
		for (const wire::VendorSellPrice *price : *list->sell_prices()) {
			plain.sell_prices.push_back({ price->item_ordinal(), plain_text(price->display_name()), price->price_per_unit() });
		}
	}
	plain.balance = list->balance();
	plain.max_quantity = list->max_quantity_per_trade();
	return plain;
}

struct PlainSpecies {
	std::uint16_t ordinal;
	bool seen, caught;
};

std::vector<PlainSpecies> bare_dex_list(const Bytes &payload) {
	std::vector<PlainSpecies> plain;
	const auto *envelope = bare_verify<wire::DexStateEnvelope>(payload);
	const auto *list = envelope != nullptr ? envelope->message_as_DexListState() : nullptr;
	if (list == nullptr || list->entries() == nullptr) {
		return plain;
	}
	// One allocation holds every entry, so the bare time is not spent on regrowing the vector.
	plain.reserve(list->entries()->size());
	for (const wire::DexListEntry *entry : *list->entries()) {
		plain.push_back({ entry->species_ordinal(), entry->seen(), entry->caught() });
	}
	return plain;
}

struct PlainSequence {
	std::int64_t target_id, thrower_id;
	std::uint32_t target_generation, thrower_generation;
	std::uint16_t ball_item;
	std::uint8_t shake_count, destination;
	bool captured;
};

PlainSequence bare_catch_sequence(const Bytes &payload) {
	const auto *envelope = bare_verify<wire::CatchStateEnvelope>(payload);
	const auto *sequence = envelope != nullptr ? envelope->message_as_CatchSequenceStateState() : nullptr;
	if (sequence == nullptr) {
		// Empty braces zero each member, so a payload that fails to read gives ids and generations
		// of 0.
		return {};
	}
	const wire::EntityRef *target = sequence->target();
	const wire::EntityRef *thrower = sequence->thrower();
	// The order follows PlainSequence: both ids, both generations, then the item, the two bytes
	// and the flag. An absent reference counts as id 0, generation 0.
	return { target != nullptr ? target->id() : 0, thrower != nullptr ? thrower->id() : 0, target != nullptr ? target->generation() : 0u,
		thrower != nullptr ? thrower->generation() : 0u, sequence->ball_item(), sequence->shake_count(), sequence->destination(), sequence->captured() };
}

void BM_VendorOfferListDecode(benchmark::State &state) {
	// The divisor is 240, so calls_per_element is a mean over 200 offers and 40 sell prices, not
	// the cost of either kind.
	qm::bench::decode_against_bare_read(state, "VendorStateCodec", offer_list_payload(kOffers, kSellPrices), &bare_offer_list, offer_list_payload(0, 0), kOffers + kSellPrices);
}
BENCHMARK(BM_VendorOfferListDecode);

void BM_DexListDecode(benchmark::State &state) {
	// The count passed last must match the entries in the payload, as the difference from the
	// empty list is divided by it.
	qm::bench::decode_against_bare_read(state, "DexStateCodec", dex_list_payload(kDexEntries), &bare_dex_list, dex_list_payload(0), kDexEntries);
}
BENCHMARK(BM_DexListDecode);

void BM_CatchSequenceDecode(benchmark::State &state) {
	// A single sequence has no elements, so no empty payload or count is passed.
	qm::bench::decode_against_bare_read(state, "CatchStateCodec", catch_sequence_payload(), &bare_catch_sequence);
}
BENCHMARK(BM_CatchSequenceDecode);

} // namespace
