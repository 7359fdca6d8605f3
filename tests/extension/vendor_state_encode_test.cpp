// VendorStateCodec's purchase and sell intents.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "vendor_state_generated.h"
#include "vendor_state_payloads.hpp"

namespace qm::test {
namespace {

namespace purchase = vendor_wire::purchase_intent;
namespace sell = vendor_wire::sell_intent;

class VendorStateEncodeTest : public LibraryTest {
protected:
	// The bytes of a call that succeeds without a warning; the payload must
	// verify as a vendor intent.
	Bytes encode(const char *method, const std::vector<Variant> &args) {
		// Goes through the script call with variants, so argument conversion is tested along with
		// the encoding.
		const host::CallOutcome outcome = call("VendorStateCodec", method, args);
		EXPECT_TRUE(outcome.warnings.empty());
		const Bytes bytes = bytes_of(outcome.result);
		flatbuffers::Verifier verifier(bytes.data(), bytes.size());
		// A null identifier makes the verifier skip the file identifier and check only the
		// structure.
		EXPECT_TRUE(verifier.VerifyBuffer<wire::VendorIntentEnvelope>(nullptr));
		return bytes;
	}
};

// The intent table of an encoded payload, whose tag must be `tag`.
const flatbuffers::Table *intent_of(const Bytes &bytes, std::uint8_t tag) {
	// The returned table is read in place, so `bytes` must outlive it. It may be null, which
	// callers check before they use it.
	const EncodedEnvelope envelope(bytes);
	EXPECT_EQ(envelope.tag(), tag);
	return envelope.message();
}

// Follows the offset stored in `field`; the result is null if the table leaves that field out.
const flatbuffers::Table *wrapper_at(const flatbuffers::Table *table, flatbuffers::voffset_t field) {
	return table->GetPointer<const flatbuffers::Table *>(field);
}

TEST_F(VendorStateEncodeTest, PurchaseCarriesTheSlugAndTheQuantity) {
	// 4294967295 is the largest quantity that fits the wire's 32 bits. A quantity of 0 equals the
	// field's default and is left out of its wrapper.
	const struct {
		const char *slug;
		std::int64_t quantity;
		bool quantity_written;
	} cases[] = {
		{ "poke_ball", 3, true },
		{ "", 1, true },
		{ "ultra", 0, false },
		{ "\xC3\xB1u", 4294967295, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.slug);
		const Bytes bytes = encode("encode_purchase", { Variant(c.slug), Variant(c.quantity) });
		const flatbuffers::Table *intent = intent_of(bytes, 1);
		ASSERT_NE(intent, nullptr);
		// Both wrappers are present in every case, even for an empty slug or a quantity of 0.
		EXPECT_EQ(EncodedEnvelope::fields(intent), (std::vector<int>{ purchase::offer_slug, purchase::quantity }));
		// The slug's wrapper always holds its string, an empty one too.
		const auto *text = wrapper_at(intent, purchase::offer_slug)->GetPointer<const flatbuffers::String *>(4);
		ASSERT_NE(text, nullptr);
		EXPECT_EQ(text->str(), c.slug);
		const flatbuffers::Table *quantity = wrapper_at(intent, purchase::quantity);
		ASSERT_NE(quantity, nullptr);
		// Offset 4 is the first field of a table, here the wrapper's only value. For quantity 0
		// the field is absent, and the next line then reads the default of 0.
		EXPECT_EQ(quantity->CheckField(4), c.quantity_written);
		EXPECT_EQ(quantity->GetField<std::uint32_t>(4, 0), c.quantity);
	}
}

TEST_F(VendorStateEncodeTest, SellCarriesTheOrdinalAndTheQuantity) {
	// The ordinal is a plain field of the intent, so an ordinal of 0 disappears from the table.
	// The quantity sits in a wrapper table and its field stays.
	const struct {
		std::int64_t item_ordinal, quantity;
		std::vector<int> fields;
	} cases[] = {
		{ 7, 3, { sell::item_ordinal, sell::quantity } },
		{ 65535, 4294967295, { sell::item_ordinal, sell::quantity } },
		{ 0, 5, { sell::quantity } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.item_ordinal);
		const Bytes bytes = encode("encode_sell", { Variant(c.item_ordinal), Variant(c.quantity) });
		const flatbuffers::Table *intent = intent_of(bytes, 2);
		ASSERT_NE(intent, nullptr);
		EXPECT_EQ(EncodedEnvelope::fields(intent), c.fields);
		// For ordinal 0 the field is absent and the default gives the value back, so a reader sees
		// no difference.
		EXPECT_EQ(intent->GetField<std::uint16_t>(sell::item_ordinal, 0), c.item_ordinal);
		EXPECT_EQ(wrapper_at(intent, sell::quantity)->GetField<std::uint32_t>(4, 0), c.quantity);
	}
}

TEST_F(VendorStateEncodeTest, SellOfSevenTimesThreeHasItsKnownLayout) {
	// Pins the output byte for byte. The verifier and the field checks would also accept other
	// layouts of the same values, so a change in the order of building shows up only here.
	const Bytes expected = {
		0x0c, 0x00, 0x00, 0x00, 0x08, 0x00, 0x0c, 0x00, 0x07, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
		0x0c, 0x00, 0x00, 0x00, 0x08, 0x00, 0x0e, 0x00, 0x06, 0x00, 0x08, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00,
		0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x08, 0x00, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
	};
	EXPECT_EQ(encode("encode_sell", { Variant(std::int64_t(7)), Variant(std::int64_t(3)) }), expected);
}

TEST_F(VendorStateEncodeTest, SellOfZeroesLeavesBothFieldsOut) {
	const Bytes bytes = encode("encode_sell", { Variant(std::int64_t(0)), Variant(std::int64_t(0)) });
	// Smaller than the 60 bytes of the known layout above, because neither zero is stored.
	EXPECT_EQ(bytes.size(), 48u);
	const flatbuffers::Table *intent = intent_of(bytes, 2);
	ASSERT_NE(intent, nullptr);
	// The ordinal is gone, but the quantity's wrapper remains as a table with no fields, as the
	// next line checks. "No quantity" and "quantity 0" thus stay distinct on the wire.
	EXPECT_EQ(EncodedEnvelope::fields(intent), (std::vector<int>{ sell::quantity }));
	EXPECT_EQ(EncodedEnvelope::fields(wrapper_at(intent, sell::quantity)), std::vector<int>{});
}

TEST_F(VendorStateEncodeTest, RefusalsNameTheFirstValueOutOfRange) {
	// The limits are tested one step outside: -1 and 65536 for the 16-bit ordinal, -1 and
	// 4294967296 for the 32-bit quantity. With 70000 and -5 both values are bad, and the ordinal
	// is named because it is the first argument.
	const struct {
		const char *method;
		std::vector<Variant> args;
		const char *reason;
	} cases[] = {
		{ "encode_purchase", { Variant("ball"), Variant(std::int64_t(-1)) }, "quantity -1 is out of range" },
		{ "encode_purchase", { Variant("ball"), Variant(std::int64_t(4294967296)) }, "quantity 4294967296 is out of range" },
		{ "encode_sell", { Variant(std::int64_t(65536)), Variant(std::int64_t(1)) }, "item_ordinal 65536 is out of range" },
		{ "encode_sell", { Variant(std::int64_t(-1)), Variant(std::int64_t(1)) }, "item_ordinal -1 is out of range" },
		{ "encode_sell", { Variant(std::int64_t(1)), Variant(std::int64_t(4294967296)) }, "quantity 4294967296 is out of range" },
		{ "encode_sell", { Variant(std::int64_t(70000)), Variant(std::int64_t(-5)) }, "item_ordinal 70000 is out of range" },
		{ "encode_sell", { Variant(std::int64_t(1)), Variant(INT64_MIN) }, "quantity -9223372036854775808 is out of range" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.reason);
		// The reason must show the number as the script passed it, so the range check has to work
		// on the full 64-bit value; cut to 16 bits first, 65536 would pass as 0.
		EXPECT_EQ(refusal_reason("VendorStateCodec", c.method, c.args), c.reason);
	}
}

} // namespace
} // namespace qm::test
