// The catch, vendor and dex intents byte for byte: each encoder's payload must
// equal what the schema compiler's generated create functions build on a
// builder with the wire settings (1024 bytes to start, vtables shared,
// defaults left out).
#include <cstdint>
#include <string>
#include <vector>

#include "catch_state_generated.h"
#include "dex_state_generated.h"
#include "library_fixture.hpp"
#include "vendor_state_generated.h"
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

// Compares each encoder's output with a payload built on the spot by the generated functions from
// the same values. Every test goes through a table of cases, builds the expected bytes inside
// wire_builder_bytes, calls the encoder with script values and requires equal bytes. The builder
// fills its buffer from back to front, so the order of the create calls shapes the bytes: an
// encoder that writes the same fields in another order fails.
class PlayerIntentBytesTest : public LibraryTest {
public:
	// For the helpers below, which run cases on the test.
	using LibraryTest::encoded;
};

// Both numbers are 64-bit as a script passes them; the generation is narrowed to 32 bits only for
// the generated function.
struct TargetCase {
	std::int64_t id, generation;
};

// The ids reach down to the lowest signed value, and 4294967295 is the highest generation that
// fits 32 bits. The zeros matter because FlatBuffers leaves a number equal to its default out of
// the table, and that default is 0 unless the schema sets another.
const TargetCase kTargets[] = { { 77, 3 }, { 0, 0 }, { -1, 4294967295 }, { INT64_MIN, 0 }, { 0, 1 } };

TEST_F(PlayerIntentBytesTest, ThrowBallMatchesTheGeneratedBuilders) {
	// Each ball is tried with each target, 3 times 5 payloads, with 65535 as the top of the 16-bit
	// field.
	for (const std::int64_t ball : { 0, 4, 65535 }) {
		for (const TargetCase &target : kTargets) {
			SCOPED_TRACE(std::to_string(ball) + " " + std::to_string(target.id));
			const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
				const auto ref = wire::CreateEntityRef(builder, target.id, static_cast<std::uint32_t>(target.generation));
				const auto intent = wire::CreateCatchThrowBallIntent(builder, static_cast<std::uint16_t>(ball), ref);
				return wire::CreateCatchIntentEnvelope(builder, wire::CatchIntentMessage::CatchThrowBallIntent, intent.Union());
			});
			EXPECT_EQ(encoded("CatchStateCodec", "encode_throw_ball", { Variant(ball), Variant(target.id), Variant(target.generation) }), expected);
		}
	}
}

TEST_F(PlayerIntentBytesTest, PurchaseMatchesTheGeneratedBuilders) {
	const struct {
		const char *slug;
		std::int64_t quantity;
	} cases[] = { { "poke_ball", 3 }, { "", 0 }, { "x", 4294967295 }, { "\xC3\xB1u long slug text", 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.slug);
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			// The innermost parts come first: text, its wrapper, the quantity's wrapper, the
			// intent, the envelope. Each call needs the offset that an earlier one returned.
			const auto text = builder.CreateString(c.slug);
			const auto slug = wire::CreateStringWrapper(builder, text);
			// The wrapper is a table of its own, so a quantity of 0 is still present on the wire
			// and differs from no quantity at all.
			const auto quantity = wire::CreateUint32Wrapper(builder, static_cast<std::uint32_t>(c.quantity));
			const auto intent = wire::CreateVendorPurchaseIntent(builder, slug, quantity);
			return wire::CreateVendorIntentEnvelope(builder, wire::VendorIntentMessage::VendorPurchaseIntent, intent.Union());
		});
		EXPECT_EQ(encoded("VendorStateCodec", "encode_purchase", { Variant(c.slug), Variant(c.quantity) }), expected);
	}
}

TEST_F(PlayerIntentBytesTest, SellMatchesTheGeneratedBuilders) {
	const struct {
		std::int64_t item_ordinal, quantity;
	} cases[] = { { 7, 3 }, { 0, 0 }, { 65535, 4294967295 }, { 0, 9 }, { 12, 0 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.item_ordinal);
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			const auto quantity = wire::CreateUint32Wrapper(builder, static_cast<std::uint32_t>(c.quantity));
			// The ordinal goes into the intent directly while the quantity is wrapped, so the
			// cases set each to 0 with the other not 0.
			const auto intent = wire::CreateVendorSellIntent(builder, static_cast<std::uint16_t>(c.item_ordinal), quantity);
			return wire::CreateVendorIntentEnvelope(builder, wire::VendorIntentMessage::VendorSellIntent, intent.Union());
		});
		EXPECT_EQ(encoded("VendorStateCodec", "encode_sell", { Variant(c.item_ordinal), Variant(c.quantity) }), expected);
	}
}

// A dex intent aimed at a target, both ways, for each target of the table.
template <typename CreateIntent>
void expect_dex_target_intents(PlayerIntentBytesTest &test, const char *method, wire::DexIntentMessage tag, CreateIntent create_intent) {
	for (const TargetCase &target : kTargets) {
		SCOPED_TRACE(target.id);
		const Bytes expected = wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
			const auto ref = wire::CreateEntityRef(builder, target.id, static_cast<std::uint32_t>(target.generation));
			// The create function is passed in with its tag, and the two must belong together,
			// since nothing in the types ties them. It is called with the builder and the target
			// alone.
			return wire::CreateDexIntentEnvelope(builder, tag, create_intent(builder, ref).Union());
		});
		EXPECT_EQ(test.encoded("DexStateCodec", method, { Variant(target.id), Variant(target.generation) }), expected);
	}
}

TEST_F(PlayerIntentBytesTest, ScanMatchesTheGeneratedBuilders) {
	// A function pointer carries no default arguments, so this compiles only while the generated
	// function takes just a builder and a target.
	expect_dex_target_intents(*this, "encode_scan", wire::DexIntentMessage::DexScanIntent, &wire::CreateDexScanIntent);
}

TEST_F(PlayerIntentBytesTest, SightMatchesTheGeneratedBuilders) {
	expect_dex_target_intents(*this, "encode_sight", wire::DexIntentMessage::DexSightIntent, &wire::CreateDexSightIntent);
}

} // namespace
} // namespace qm::test
