/*
 * Turns vendor messages into Dictionaries for scripts, and the player's purchase and sell requests
 * into bytes. On the way in, the shared state codec methods take the channel's number and texts
 * from kVendorChannel and the reader for each message type from kMembers; the reader adds its keys
 * to the result. On the way out, each encode method narrows its integers, builds the nested
 * values, then the intent, and leaves the envelope to finish_vendor_intent. Nothing but the
 * constant keys lives on between calls.
 */
#include "codecs/player/vendor_state_codec.hpp"

#include "core/first_failure.hpp"
#include "core/range_checks.hpp"
#include "core/state_codec_methods.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_values.hpp"
#include "qm_bind/slot_write.hpp"
#include "vendor_state_generated.h"

namespace qm::client_native {

namespace {

namespace key {
// These spellings are what scripts look up, so changing one changes the script interface.
// display_name, item_ordinal and price_per_unit each serve more than one kind of Dictionary.
const bind::StaticKey vendor_slug{ "vendor_slug" };
const bind::StaticKey display_name{ "display_name" };
const bind::StaticKey offers{ "offers" };
const bind::StaticKey sell_prices{ "sell_prices" };
const bind::StaticKey balance{ "balance" };
const bind::StaticKey max_quantity_per_trade{ "max_quantity_per_trade" };
const bind::StaticKey offer_slug{ "offer_slug" };
const bind::StaticKey item_ordinal{ "item_ordinal" };
const bind::StaticKey price_per_unit{ "price_per_unit" };
const bind::StaticKey stock_rule{ "stock_rule" };
const bind::StaticKey requires_badges{ "requires_badges" };
const bind::StaticKey locked{ "locked" };
const bind::StaticKey total{ "total" };
const bind::StaticKey balance_after{ "balance_after" };
const bind::StaticKey stack_after{ "stack_after" };
} // namespace key

// The slug and the display name need different helpers because one is wrapped on the wire and the
// other is a plain string. stock_rule is handed on as a bare number, to be compared with
// STOCK_RULE_UNLIMITED.
bind::Dictionary offer_to_dictionary(const wire::VendorOffer &offer) {
	bind::Dictionary entry;
	put_wrapped_string(entry, key::offer_slug, offer.offer_slug());
	bind::put_new(entry, key::item_ordinal, offer.item_ordinal());
	put_wire_string(entry, key::display_name, offer.display_name());
	bind::put_new(entry, key::price_per_unit, to_int64(offer.price_per_unit()));
	bind::put_new(entry, key::stock_rule, offer.stock_rule());
	bind::put_new(entry, key::requires_badges, offer.requires_badges());
	bind::put_new(entry, key::locked, offer.locked());
	return entry;
}

// A sell price has no slug: the item is known by its ordinal alone, just as encode_sell names it.
bind::Dictionary sell_price_to_dictionary(const wire::VendorSellPrice &price) {
	bind::Dictionary entry;
	bind::put_new(entry, key::item_ordinal, price.item_ordinal());
	put_wire_string(entry, key::display_name, price.display_name());
	bind::put_new(entry, key::price_per_unit, to_int64(price.price_per_unit()));
	return entry;
}

// The message arrives untyped, so the cast rests on kMembers pairing this reader with OFFER_LIST.
// A wrong pairing would still compile and would read another table's fields.
WireStatus read_offer_list(const void *message, bind::Dictionary &result) {
	const auto *list = static_cast<const wire::VendorOfferListState *>(message);
	put_wrapped_string(result, key::vendor_slug, list->vendor_slug());
	put_wire_string(result, key::display_name, list->display_name());
	bind::put_new(result, key::offers, tables_to_array(list->offers(), &offer_to_dictionary));
	bind::put_new(result, key::sell_prices, tables_to_array(list->sell_prices(), &sell_price_to_dictionary));
	bind::put_new(result, key::balance, to_int64(list->balance()));
	bind::put_new(result, key::max_quantity_per_trade, list->max_quantity_per_trade());
	return WireStatus::success({});
}

// Purchase and sale results share one table; the result's kind, already in
// place, is the tag that told them apart.
WireStatus read_trade_result(const void *message, bind::Dictionary &result) {
	const auto *trade = static_cast<const wire::VendorTradeResultState *>(message);
	bind::put_new(result, key::total, to_int64(trade->total()));
	bind::put_new(result, key::balance_after, to_int64(trade->balance_after()));
	bind::put_new(result, key::stack_after, trade->stack_after());
	return WireStatus::success({});
}

// Unlike the other channels, one missing-message text names the channel for
// every member.
constexpr const char *kNoPayloadText = "vendor state envelope with no payload";

constexpr StateChannel kVendorChannel{ VendorStateCodec::kChannel, "vendor state envelope with message_type NONE", "unknown VendorStateMessage kind " };

// NONE has no row because its text belongs to kVendorChannel. A new message type needs a row here,
// an enum member and a constant in bind_methods.
constexpr MemberDecoder kMembers[] = {
	{ VendorStateCodec::OFFER_LIST, kNoPayloadText, &read_offer_list },
	{ VendorStateCodec::PURCHASE_RESULT, kNoPayloadText, &read_trade_result },
	{ VendorStateCodec::SALE_RESULT, kNoPayloadText, &read_trade_result },
};

using VendorMethods = StateCodecMethods<wire::VendorStateEnvelope, kVendorChannel, kMembers>;

// Wraps the intent table, the last thing built, in the intent envelope and
// returns the payload.
bind::PackedByteArray finish_vendor_intent(WireBuilder &builder, wire::VendorIntentMessage kind, flatbuffers::Offset<void> intent) {
	// Union() has already erased the intent's type, so the compiler cannot notice a kind that does
	// not match the table. Each caller has to name the pair correctly.
	return finish_envelope(builder, kind, intent, &wire::CreateVendorIntentEnvelope);
}

} // namespace

bind::PackedByteArray VendorStateCodec::encode_purchase(const bind::String &offer_slug, std::int64_t quantity) {
	// The check runs before the builder exists, so a refused quantity builds nothing. 0 and
	// 4294967295 fit; -1 and 4294967296 are refused.
	const WireResult<std::uint32_t> narrowed_quantity = narrow_u32(quantity, "quantity");
	if (!narrowed_quantity.ok()) {
		return refuse_encode(narrowed_quantity.error());
	}
	WireBuilder builder;
	// Both wrappers must be complete before the intent is created, since FlatBuffers cannot build
	// one table inside another.
	const auto slug = build_string_wrapper(builder, offer_slug);
	const auto count = wire::CreateUint32Wrapper(builder, narrowed_quantity.value());
	const auto intent = wire::CreateVendorPurchaseIntent(builder, slug, count);
	return finish_vendor_intent(builder, wire::VendorIntentMessage::VendorPurchaseIntent, intent.Union());
}

bind::PackedByteArray VendorStateCodec::encode_sell(std::int64_t item_ordinal, std::int64_t quantity) {
	const WireResult<std::uint16_t> narrowed_ordinal = narrow_u16(item_ordinal, "item_ordinal");
	const WireResult<std::uint32_t> narrowed_quantity = narrow_u32(quantity, "quantity");
	// Both values are narrowed before either is judged, and the argument order sets the priority:
	// for ordinal 65536 with quantity -1, the ordinal's error is returned.
	if (const std::string *error = first_failure(narrowed_ordinal, narrowed_quantity)) {
		return refuse_encode(*error);
	}
	WireBuilder builder;
	const auto count = wire::CreateUint32Wrapper(builder, narrowed_quantity.value());
	// The ordinal is a scalar stored in the intent itself, while the quantity sits in a wrapper
	// that had to be built first.
	const auto intent = wire::CreateVendorSellIntent(builder, narrowed_ordinal.value(), count);
	return finish_vendor_intent(builder, wire::VendorIntentMessage::VendorSellIntent, intent.Union());
}

void VendorStateCodec::bind_methods(bind::ClassBinder<VendorStateCodec> &binder) {
	binder.static_method<&VendorStateCodec::encode_purchase>("encode_purchase", { "offer_slug", "quantity" });
	binder.static_method<&VendorStateCodec::encode_sell>("encode_sell", { "item_ordinal", "quantity" });
	VendorMethods::bind(binder);
	// Both enums share the class's scope, so their zero members need different names: INTENT_NONE
	// for what is sent, NONE for what is received.
	binder.constant("INTENT_NONE", INTENT_NONE);
	binder.constant("PURCHASE", PURCHASE);
	binder.constant("SELL", SELL);
	binder.constant("NONE", NONE);
	binder.constant("OFFER_LIST", OFFER_LIST);
	binder.constant("PURCHASE_RESULT", PURCHASE_RESULT);
	binder.constant("SALE_RESULT", SALE_RESULT);
	// This one is a static integer and belongs to no enum, hence plain_constant where the others
	// use constant.
	binder.plain_constant("STOCK_RULE_UNLIMITED", STOCK_RULE_UNLIMITED);
}

} // namespace qm::client_native
