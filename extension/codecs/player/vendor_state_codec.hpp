// VendorStateCodec: the vendor channel (14). Decodes a vendor's offer list
// and the results of purchases and sales, and encodes the player's purchase
// and sell intents.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class VendorStateCodec : public bind::Wrapped {
	QM_CLASS(VendorStateCodec, RefCounted)

public:
	enum IntentKind : std::int64_t {
		INTENT_NONE = 0,
		PURCHASE = 1,
		SELL = 2,
	};

	enum StateKind : std::int64_t {
		NONE = 0,
		OFFER_LIST = 1,
		PURCHASE_RESULT = 2,
		SALE_RESULT = 3,
	};

	// The stock_rule of an offer whose stock is unlimited; every other value
	// is passed through as it comes.
	static constexpr std::int64_t STOCK_RULE_UNLIMITED = 0;

	static constexpr std::int64_t kChannel = 14;

	// A PURCHASE intent; refuses a quantity outside uint32.
	static bind::PackedByteArray encode_purchase(const bind::String &offer_slug, std::int64_t quantity);
	// A SELL intent; refuses an item ordinal outside uint16 (reported first)
	// and a quantity outside uint32.
	static bind::PackedByteArray encode_sell(std::int64_t item_ordinal, std::int64_t quantity);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<VendorStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::VendorStateCodec::IntentKind)
QM_BIND_ENUM(qm::client_native::VendorStateCodec::StateKind)
