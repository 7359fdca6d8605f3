// What decoding the player channels costs in engine interface calls: a fixed count per message and a fixed count per list element, so
// that a long list costs no more per element than a short one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catch_state_payloads.hpp"
#include "dex_state_payloads.hpp"
#include "library_fixture.hpp"
#include "qm_host/ledger.hpp"
#include "quest_state_payloads.hpp"
#include "self_state_payloads.hpp"
#include "vendor_state_payloads.hpp"

namespace qm::test {
namespace {

class PlayerDecodeCallsTest : public LibraryTest {
protected:
	// The calls of one decode as a typed script makes it (ptrcall), after a
	// first decode has made the codec's keys.
	std::int64_t decode_calls(const char *codec, const Bytes &payload) {
		const Variant bytes = bytes_value(payload);
		host::call_static(codec, "decode", { bytes }, host::CallPath::Ptr);
		host::reset_call_counts();
		const host::CallOutcome outcome = host::call_static(codec, "decode", { bytes }, host::CallPath::Ptr);
		EXPECT_EQ(json_of(outcome.result)["ok"], true);
		return host::total_call_count();
	}
};

TEST_F(PlayerDecodeCallsTest, ACatchSequenceCostsAFixedCount) {
	// The payload's size and bytes (2), the result and the two entity
	// Dictionaries made and released (6), a slot and a value for each of the
	// nine result keys and the four entity keys (26).
	const SequenceFields sequence{ EntityRefFields{ 9, 1 }, 3, 1, EntityRefFields{ 42, 7 }, 12, 1 };
	EXPECT_EQ(decode_calls("CatchStateCodec", catch_state_payload(1, sequence)), 34);
}

TEST_F(PlayerDecodeCallsTest, ListElementsCostAFixedCountEach) {
	const struct {
		const char *name;
		const char *codec;
		std::function<Bytes(int)> payload;
		std::int64_t per_element;
	} cases[] = {
		// Made, put in its slot and released (3), a slot and a value per key.
		{ "dex entries", "DexStateCodec",
				[](int n) { return dex_list_payload(1, true, std::vector<SpeciesFields>(n, SpeciesFields{ 25, 1, 0 })); }, 3 + 3 * 2 },
		{ "offers without strings", "VendorStateCodec",
				[](int n) { return offer_list_payload(1, OfferListFields{ .offers = std::vector<OfferFields>(n, OfferFields{ .item_ordinal = 4, .price_per_unit = 20 }) }); }, 3 + 7 * 2 },
		// Each text that is not empty is made and released besides (2).
		{ "offers with slug and name", "VendorStateCodec",
				[](int n) {
					return offer_list_payload(1, OfferListFields{ .offers = std::vector<OfferFields>(n, OfferFields{ WrapperFields{ "ball" }, 4, "Ball", 200, 0, 0, 1 }) });
				},
				3 + 7 * 2 + 2 * 2 },
		{ "sell prices with a name", "VendorStateCodec",
				[](int n) { return offer_list_payload(1, OfferListFields{ .sell_prices = std::vector<SellPriceFields>(n, SellPriceFields{ 17, "Nugget", 5000 }) }); }, 3 + 3 * 2 + 2 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// The first element also sizes the Array and finds its elements (2).
		const std::int64_t none = decode_calls(c.codec, c.payload(0));
		const std::int64_t one = decode_calls(c.codec, c.payload(1));
		EXPECT_EQ(one - none, 2 + c.per_element);
		EXPECT_EQ(decode_calls(c.codec, c.payload(50)) - one, 49 * c.per_element);
	}
}

} // namespace
} // namespace qm::test
