// VendorStateCodec's decoding and frame routing, and its script API.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "script_api.hpp"
#include "vendor_state_payloads.hpp"

namespace qm::test {
namespace {

// The cases compare whole error texts, so a change of wording in the codec must be made here as
// well.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";
// Expected for the known tags 1, 2 and 3 when the envelope has no message; an unknown tag is
// reported as such first.
constexpr const char *kNoPayload = "vendor state envelope with no payload";
// The smallest unsigned value that a signed 64-bit script int cannot hold. It keeps its bits and
// comes out as INT64_MIN.
constexpr std::uint64_t kTwoTo63 = std::uint64_t(1) << 63;

// The dictionary expected for one decoded offer. Numbers are signed 64-bit here, as script ints
// are, whatever width the wire field has.
Json offer(const char *slug, std::int64_t item, const char *name, std::int64_t price, std::int64_t stock, std::int64_t badges, bool locked) {
	return Json{ { "offer_slug", slug }, { "item_ordinal", item }, { "display_name", name }, { "price_per_unit", price }, { "stock_rule", stock },
		{ "requires_badges", badges }, { "locked", locked } };
}

Json sell_price(std::int64_t item, const char *name, std::int64_t price) {
	return Json{ { "item_ordinal", item }, { "display_name", name }, { "price_per_unit", price } };
}

// The dictionary expected for a decoded offer list; its kind is fixed at 1, the tag of a list.
Json offer_list(const char *slug, const char *name, Json offers, Json prices, std::int64_t balance, std::int64_t max_quantity) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "vendor_slug", slug }, { "display_name", name }, { "offers", std::move(offers) },
		{ "sell_prices", std::move(prices) }, { "balance", balance }, { "max_quantity_per_trade", max_quantity } };
}

// The dictionary expected for a trade result. Purchases (kind 2) and sales (kind 3) have the same
// keys, so the kind alone tells them apart.
Json trade(std::int64_t kind, std::int64_t total, std::int64_t balance_after, std::int64_t stack_after) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", kind }, { "total", total }, { "balance_after", balance_after }, { "stack_after", stack_after } };
}

// What an offer without any field decodes to: each key is still there, with zero, false or empty
// text as its value.
const Json kEmptyOffer = offer("", 0, "", 0, 0, 0, false);
const Json kEmptyList = offer_list("", "", Json::array(), Json::array(), 0, 0);

// A list with every field set. The offers are filled by position, in the order slug, ordinal,
// name, price, stock rule, badges, locked, so a new member in the middle of OfferFields would
// shift the values.
OfferListFields full_list() {
	return OfferListFields{
		.vendor_slug = WrapperFields{ "harbor_mart" },
		.display_name = "Harbor Mart",
		.offers = std::vector<OfferFields>{ { WrapperFields{ "poke_ball" }, 4, "Ball", 200, 0, 0, 0 }, { WrapperFields{ "ultra" }, 6, "Ultra Ball", 1200, 3, 5, 1 } },
		.sell_prices = std::vector<SellPriceFields>{ { 17, "Nugget", 5000 }, { 4, "Ball", 100 } },
		.balance = 3000,
		.max_quantity_per_trade = 99,
	};
}

// The decoded form of full_list(); the two must be changed together. The second offer's locked
// byte of 1 becomes true here.
Json full_list_result() {
	return offer_list("harbor_mart", "Harbor Mart", Json::array({ offer("poke_ball", 4, "Ball", 200, 0, 0, false), offer("ultra", 6, "Ultra Ball", 1200, 3, 5, true) }),
			Json::array({ sell_price(17, "Nugget", 5000), sell_price(4, "Ball", 100) }), 3000, 99);
}

// The list's display name, made to run to the payload's last byte, so that
// its terminating zero would lie past the end.
Bytes display_name_without_terminator() {
	const Bytes bytes = offer_list_payload(1, OfferListFields{ .display_name = "Mart", .balance = 1 });
	const ListField name = offer_list_field(bytes, vendor_wire::list::display_name);
	// `name.target` is where the string's 4-byte length stands, and its characters start 4 bytes
	// later. The patched length therefore covers everything from the first character to the end of
	// the payload, including the old terminating zero and any padding.
	return with_u32_at(bytes, name.target, static_cast<std::uint32_t>(bytes.size() - name.target - 4));
}

std::vector<DecodeCase> list_cases() {
	// A single offer is enough for the patched cases below, which each break one number of this
	// payload.
	const OfferListFields one_offer{ .offers = std::vector<OfferFields>{ { WrapperFields{ "ball" }, 4 } } };
	const Bytes offers = offer_list_payload(1, one_offer);
	// `target` is the position of the vector's length and `target + 4` that of its first element's
	// offset, while `field` is the place in the list's table that points to the vector.
	const ListField vector = offer_list_field(offers, vendor_wire::list::offers);
	// Absent fields and absent vectors decode like zero and empty ones. 64-bit values keep their
	// bits, so UINT64_MAX becomes -1, while 4294967295 from a 32-bit field stays positive; a
	// locked byte of 2 is still true. FlatBuffers offsets count from their own position, so an
	// offset as large as the payload ends up past its end from any place. A length of 0x01000000
	// claims 16777216 offers of 4 bytes each.
	return {
		{ "no fields", offer_list_payload(1, OfferListFields{}), kEmptyList },
		{ "every field", offer_list_payload(1, full_list()), full_list_result() },
		{ "offer and sell price without fields",
				offer_list_payload(1, OfferListFields{ .offers = std::vector<OfferFields>{ {} }, .sell_prices = std::vector<SellPriceFields>{ {} } }),
				offer_list("", "", Json::array({ kEmptyOffer }), Json::array({ sell_price(0, "", 0) }), 0, 0) },
		{ "wrappers without their string",
				offer_list_payload(1, OfferListFields{ .vendor_slug = WrapperFields{}, .offers = std::vector<OfferFields>{ { .offer_slug = WrapperFields{} } } }),
				offer_list("", "", Json::array({ kEmptyOffer }), Json::array(), 0, 0) },
		{ "empty vectors", offer_list_payload(1, OfferListFields{ .offers = std::vector<OfferFields>{}, .sell_prices = std::vector<SellPriceFields>{} }), kEmptyList },
		{ "duplicates kept in order",
				offer_list_payload(1, OfferListFields{ .offers = std::vector<OfferFields>{ { WrapperFields{ "a" }, 4 }, { WrapperFields{ "a" }, 4 }, { WrapperFields{ "b" }, 4 } } }),
				offer_list("", "", Json::array({ offer("a", 4, "", 0, 0, 0, false), offer("a", 4, "", 0, 0, 0, false), offer("b", 4, "", 0, 0, 0, false) }), Json::array(), 0, 0) },
		{ "unsigned extremes",
				offer_list_payload(1, OfferListFields{ .offers = std::vector<OfferFields>{ { .item_ordinal = 65535, .price_per_unit = kTwoTo63, .stock_rule = 255, .requires_badges = 65535, .locked = 2 } },
						.sell_prices = std::vector<SellPriceFields>{ { 65535, std::nullopt, UINT64_MAX } },
						.balance = kTwoTo63,
						.max_quantity_per_trade = 4294967295u }),
				offer_list("", "", Json::array({ offer("", 65535, "", INT64_MIN, 255, 65535, true) }), Json::array({ sell_price(65535, "", -1) }), INT64_MIN, 4294967295) },
		{ "balance of all ones", offer_list_payload(1, OfferListFields{ .balance = UINT64_MAX }), offer_list("", "", Json::array(), Json::array(), -1, 0) },
		{ "UTF-8 names", offer_list_payload(1, OfferListFields{ .vendor_slug = WrapperFields{ "\xC3\xB1" }, .display_name = "\xE6\xA9\x8B" }),
				offer_list("\xC3\xB1", "\xE6\xA9\x8B", Json::array(), Json::array(), 0, 0) },
		{ "offer offset past the end", with_u32_at(offers, vector.target + 4, static_cast<std::uint32_t>(offers.size())), failure(kUnverified) },
		{ "offers longer than the payload", with_u32_at(offers, vector.target, 0x01000000), failure(kUnverified) },
		{ "offers offset past the end", with_u32_at(offers, vector.field, static_cast<std::uint32_t>(offers.size())), failure(kUnverified) },
		{ "name without its terminating zero", display_name_without_terminator(), failure(kUnverified) },
		{ "one table over the verifier's limit", shared_offers_payload(499999, true), failure(kUnverified) },
	};
}

std::vector<DecodeCase> trade_and_envelope_cases() {
	// One set of values serves several tags, which shows that the result's kind comes from the tag
	// and not from the table.
	const TradeFields sale{ 120, 880, 4 };
	// The cases also fix which error wins. An empty payload has its own message, ahead of
	// verification. Tag 0 is reported as NONE with or without a message, and tag 255 as an unknown
	// kind even when the message is absent too; only tags 1 to 3 get as far as the missing payload
	// error.
	return {
		{ "sale result", trade_result_payload(3, sale), trade(3, 120, 880, 4) },
		{ "purchase result", trade_result_payload(2, sale), trade(2, 120, 880, 4) },
		{ "trade without fields", trade_result_payload(2, TradeFields{}), trade(2, 0, 0, 0) },
		{ "trade extremes", trade_result_payload(3, TradeFields{ kTwoTo63, UINT64_MAX, 4294967295u }), trade(3, INT64_MIN, -1, 4294967295) },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(11, 0), failure(kUnverified) },
		{ "tag absent", trade_result_payload(0, std::nullopt), failure("vendor state envelope with message_type NONE") },
		{ "message without tag", trade_result_payload(0, sale), failure("vendor state envelope with message_type NONE") },
		{ "list tag without message", offer_list_payload(1, std::nullopt), failure(kNoPayload) },
		{ "purchase tag without message", trade_result_payload(2, std::nullopt), failure(kNoPayload) },
		{ "sale tag without message", trade_result_payload(3, std::nullopt), failure(kNoPayload) },
		{ "tag 4 with a message", trade_result_payload(4, sale), failure("unknown VendorStateMessage kind 4") },
		{ "tag 255 with a message", trade_result_payload(255, sale), failure("unknown VendorStateMessage kind 255") },
		{ "tag 255 without message", trade_result_payload(255, std::nullopt), failure("unknown VendorStateMessage kind 255") },
	};
}

class VendorStateDecodeTest : public LibraryTest {};

TEST_F(VendorStateDecodeTest, OfferListsDecodeOrFailVerification) {
	expect_decodes("VendorStateCodec", list_cases());
}

TEST_F(VendorStateDecodeTest, TradeResultsAndEnvelopeFailures) {
	expect_decodes("VendorStateCodec", trade_and_envelope_cases());
}

TEST_F(VendorStateDecodeTest, RouteFrameDecodesOnlyChannel14) {
	const Bytes payload = trade_result_payload(3, TradeFields{ 120, 880, 4 });
	const Json unrouted = Json{ { "routed", false } };
	// A payload on channel 14 that fails to decode still counts as routed and carries its error.
	// Other channels give only routed = false, even with a valid payload. 65550 is 65536 + 14 and
	// 4294967310 is 4294967296 + 14, so a channel number cut to 16 or 32 bits would be taken for
	// 14.
	expect_routes("VendorStateCodec", {
		{ 14, payload, routed(trade(3, 120, 880, 4)) },
		{ 14, offer_list_payload(1, full_list()), routed(full_list_result()) },
		{ 14, trade_result_payload(2, std::nullopt), routed(failure(kNoPayload)) },
		{ 14, {}, routed(failure("empty payload")) },
		{ 13, payload, unrouted },
		{ 65550, payload, unrouted },
		{ 4294967310, payload, unrouted },
		{ -14, payload, unrouted },
	});
}

TEST_F(VendorStateDecodeTest, RoutedResultsListKeysInOrder) {
	// The keys stand in a fixed order with routed added last, behind the keys that decode gives.
	// An empty list shows that absent fields keep their places.
	EXPECT_EQ(routed_keys("VendorStateCodec", 14, offer_list_payload(1, OfferListFields{})),
			(std::vector<std::string>{ "ok", "error", "kind", "vendor_slug", "display_name", "offers", "sell_prices", "balance", "max_quantity_per_trade", "routed" }));
	// A trade result has its own set of keys, but the same first three and the same last one.
	EXPECT_EQ(routed_keys("VendorStateCodec", 14, trade_result_payload(2, TradeFields{})), (std::vector<std::string>{ "ok", "error", "kind", "total", "balance_after", "stack_after", "routed" }));
}

TEST_F(VendorStateDecodeTest, ScriptApiListsMethodsThenConstants) {
	constexpr auto kInt = GDEXTENSION_VARIANT_TYPE_INT;
	constexpr auto kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
	constexpr auto kDictionary = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
	// Both enums put their constants into the one class, so their zero values need different
	// names, INTENT_NONE and NONE. The numbers of StateKind are those that decode reports as kind.
	expect_static_api("VendorStateCodec",
			{
					{ "encode_purchase", { { "offer_slug", GDEXTENSION_VARIANT_TYPE_STRING }, { "quantity", kInt } }, kBytes },
					{ "encode_sell", { { "item_ordinal", kInt }, { "quantity", kInt } }, kBytes },
					{ "decode", { { "bytes", kBytes } }, kDictionary },
					{ "route_frame", { { "channel", kInt }, { "payload", kBytes } }, kDictionary },
			},
			{
					{ "VendorStateCodec.IntentKind", "INTENT_NONE", 0 },
					{ "VendorStateCodec.IntentKind", "PURCHASE", 1 },
					{ "VendorStateCodec.IntentKind", "SELL", 2 },
					{ "VendorStateCodec.StateKind", "NONE", 0 },
					{ "VendorStateCodec.StateKind", "OFFER_LIST", 1 },
					{ "VendorStateCodec.StateKind", "PURCHASE_RESULT", 2 },
					{ "VendorStateCodec.StateKind", "SALE_RESULT", 3 },
					{ "", "STOCK_RULE_UNLIMITED", 0 },
			});
}

} // namespace
} // namespace qm::test
