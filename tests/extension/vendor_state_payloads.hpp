// Vendor payloads for tests, laid out by the wire format's own field offsets
// rather than the generated builders, and byte patches that take a payload
// to the verifier's edges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "envelope_payloads.hpp"
#include "wire_payloads.hpp"

namespace qm::test {

// Field offsets (voffsets) of the vendor tables.
namespace vendor_wire {
namespace list {
constexpr flatbuffers::voffset_t vendor_slug = 4, display_name = 6, offers = 8, sell_prices = 10, balance = 12, max_quantity_per_trade = 14;
}
namespace offer {
constexpr flatbuffers::voffset_t offer_slug = 4, item_ordinal = 6, display_name = 8, price_per_unit = 10, stock_rule = 12, requires_badges = 14, locked = 16;
}
namespace sell_price {
constexpr flatbuffers::voffset_t item_ordinal = 4, display_name = 6, price_per_unit = 8;
}
namespace trade {
constexpr flatbuffers::voffset_t total = 4, balance_after = 6, stack_after = 8;
}
namespace purchase_intent {
constexpr flatbuffers::voffset_t offer_slug = 4, quantity = 6;
}
namespace sell_intent {
constexpr flatbuffers::voffset_t item_ordinal = 4, quantity = 6;
}
} // namespace vendor_wire

// A StringWrapper that is present; without a value it has no field.
struct WrapperFields {
	std::optional<std::string> value = std::nullopt;
};

// An offer's fields; unset ones are left out. `locked` is a byte so that a
// non-zero value other than 1 can be sent.
struct OfferFields {
	std::optional<WrapperFields> offer_slug = std::nullopt;
	std::optional<std::uint16_t> item_ordinal = std::nullopt;
	std::optional<std::string> display_name = std::nullopt;
	std::optional<std::uint64_t> price_per_unit = std::nullopt;
	std::optional<std::uint8_t> stock_rule = std::nullopt;
	std::optional<std::uint16_t> requires_badges = std::nullopt;
	std::optional<std::uint8_t> locked = std::nullopt;
};

struct SellPriceFields {
	std::optional<std::uint16_t> item_ordinal = std::nullopt;
	std::optional<std::string> display_name = std::nullopt;
	std::optional<std::uint64_t> price_per_unit = std::nullopt;
};

struct OfferListFields {
	std::optional<WrapperFields> vendor_slug = std::nullopt;
	std::optional<std::string> display_name = std::nullopt;
	std::optional<std::vector<OfferFields>> offers = std::nullopt;
	std::optional<std::vector<SellPriceFields>> sell_prices = std::nullopt;
	std::optional<std::uint64_t> balance = std::nullopt;
	std::optional<std::uint32_t> max_quantity_per_trade = std::nullopt;
};

struct TradeFields {
	std::optional<std::uint64_t> total = std::nullopt;
	std::optional<std::uint64_t> balance_after = std::nullopt;
	std::optional<std::uint32_t> stack_after = std::nullopt;
};

namespace vendor_payload_detail {

template <typename T>
void add_if(flatbuffers::FlatBufferBuilder &builder, flatbuffers::voffset_t field, const std::optional<T> &value) {
	if (value) {
		builder.AddElement<T>(field, *value);
	}
}

inline flatbuffers::Offset<flatbuffers::String> text_if(flatbuffers::FlatBufferBuilder &builder, const std::optional<std::string> &text) {
	return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

inline flatbuffers::Offset<void> wrapper_if(flatbuffers::FlatBufferBuilder &builder, const std::optional<WrapperFields> &wrapper) {
	return wrapper ? string_wrapper_table(builder, wrapper->value) : flatbuffers::Offset<void>();
}

inline flatbuffers::Offset<void> offer_table(flatbuffers::FlatBufferBuilder &builder, const OfferFields &fields) {
	namespace o = vendor_wire::offer;
	const auto slug = wrapper_if(builder, fields.offer_slug);
	const auto name = text_if(builder, fields.display_name);
	const auto start = builder.StartTable();
	add_if(builder, o::price_per_unit, fields.price_per_unit);
	builder.AddOffset(o::offer_slug, slug);
	builder.AddOffset(o::display_name, name);
	add_if(builder, o::item_ordinal, fields.item_ordinal);
	add_if(builder, o::requires_badges, fields.requires_badges);
	add_if(builder, o::stock_rule, fields.stock_rule);
	add_if(builder, o::locked, fields.locked);
	return flatbuffers::Offset<void>(builder.EndTable(start));
}

inline flatbuffers::Offset<void> sell_price_table(flatbuffers::FlatBufferBuilder &builder, const SellPriceFields &fields) {
	namespace p = vendor_wire::sell_price;
	const auto name = text_if(builder, fields.display_name);
	const auto start = builder.StartTable();
	add_if(builder, p::price_per_unit, fields.price_per_unit);
	builder.AddOffset(p::display_name, name);
	add_if(builder, p::item_ordinal, fields.item_ordinal);
	return flatbuffers::Offset<void>(builder.EndTable(start));
}

template <typename Fields, typename MakeTable>
flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<void>>> tables_if(flatbuffers::FlatBufferBuilder &builder, const std::optional<std::vector<Fields>> &items, MakeTable make_table) {
	if (!items) {
		return {};
	}
	std::vector<flatbuffers::Offset<void>> tables;
	for (const Fields &item : *items) {
		tables.push_back(make_table(builder, item));
	}
	return builder.CreateVector(tables);
}

} // namespace vendor_payload_detail

// An offer list envelope: tag 0 leaves message_type out; without a list the
// envelope holds only the tag.
inline Bytes offer_list_payload(std::uint8_t tag, std::optional<OfferListFields> list) {
	namespace d = vendor_payload_detail;
	namespace l = vendor_wire::list;
	flatbuffers::FlatBufferBuilder builder(1024);
	flatbuffers::Offset<void> table;
	if (list) {
		const auto slug = d::wrapper_if(builder, list->vendor_slug);
		const auto name = d::text_if(builder, list->display_name);
		const auto offers = d::tables_if(builder, list->offers, &d::offer_table);
		const auto prices = d::tables_if(builder, list->sell_prices, &d::sell_price_table);
		const auto start = builder.StartTable();
		d::add_if(builder, l::balance, list->balance);
		builder.AddOffset(l::vendor_slug, slug);
		builder.AddOffset(l::display_name, name);
		builder.AddOffset(l::offers, offers);
		builder.AddOffset(l::sell_prices, prices);
		d::add_if(builder, l::max_quantity_per_trade, list->max_quantity_per_trade);
		table = flatbuffers::Offset<void>(builder.EndTable(start));
	}
	return finish_envelope_bytes(builder, tag, table);
}

// A trade result envelope (tag 2 or 3, or any other tag under test).
inline Bytes trade_result_payload(std::uint8_t tag, std::optional<TradeFields> trade) {
	namespace t = vendor_wire::trade;
	flatbuffers::FlatBufferBuilder builder(1024);
	flatbuffers::Offset<void> table;
	if (trade) {
		const auto start = builder.StartTable();
		vendor_payload_detail::add_if(builder, t::total, trade->total);
		vendor_payload_detail::add_if(builder, t::balance_after, trade->balance_after);
		vendor_payload_detail::add_if(builder, t::stack_after, trade->stack_after);
		table = flatbuffers::Offset<void>(builder.EndTable(start));
	}
	return finish_envelope_bytes(builder, tag, table);
}

// An offer list of `count` offers that are all one shared offer table, with
// an offer_slug wrapper: every element counts as two tables for the
// verifier, whose limit is 1000000 tables. With the envelope and the list,
// 499999 offers make exactly 1000000 tables; a vendor_slug adds one more.
inline Bytes shared_offers_payload(std::uint32_t count, bool with_vendor_slug) {
	namespace l = vendor_wire::list;
	flatbuffers::FlatBufferBuilder builder(1024);
	const auto offer = vendor_payload_detail::offer_table(builder, OfferFields{ .offer_slug = WrapperFields{ "ball" } });
	const auto offers = builder.CreateVector(std::vector<flatbuffers::Offset<void>>(count, offer));
	const auto slug = with_vendor_slug ? string_wrapper_table(builder, "mart") : flatbuffers::Offset<void>();
	const auto start = builder.StartTable();
	builder.AddOffset(l::vendor_slug, slug);
	builder.AddOffset(l::offers, offers);
	return finish_envelope_bytes(builder, 1, flatbuffers::Offset<void>(builder.EndTable(start)));
}

// The byte position of an offset field of the offer list's table, and of
// what it points to.
struct ListField {
	std::size_t field;
	std::size_t target;
};

inline ListField offer_list_field(const Bytes &bytes, flatbuffers::voffset_t voffset) {
	const auto *envelope = flatbuffers::GetRoot<flatbuffers::Table>(bytes.data());
	const auto *list = envelope->GetPointer<const flatbuffers::Table *>(envelope_field::message);
	const std::uint8_t *field = list->GetAddressOf(voffset);
	const std::uint8_t *target = field + flatbuffers::ReadScalar<flatbuffers::uoffset_t>(field);
	return { static_cast<std::size_t>(field - bytes.data()), static_cast<std::size_t>(target - bytes.data()) };
}

} // namespace qm::test
