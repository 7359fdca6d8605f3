// Intents aimed at one entity: the target's EntityRef, the intent table and
// the envelope, or a refusal that builds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/target_intent.hpp"
#include "dex_state_generated.h"
#include "in_process_library.hpp"
#include "qm_host/ledger.hpp"

namespace qm::test {
namespace {

using namespace client_native;

class TargetIntentTest : public ::testing::Test {
protected:
	void SetUp() override {
		in_process_library();
		// The message ledger is shared between tests, so it is emptied first; otherwise warnings
		// from an earlier test would be counted in this one.
		host::clear_messages();
	}

	// Supplies the union tag and the two generated create functions, leaving the id and generation
	// for the tests to vary.
	static bind::PackedByteArray sight(std::int64_t id, std::int64_t generation) {
		return encode_target_intent(wire::DexIntentMessage::DexSightIntent, id, generation, &wire::CreateDexSightIntent, &wire::CreateDexIntentEnvelope);
	}
};

TEST_F(TargetIntentTest, TheEnvelopeHoldsTheIntentAndItsTarget) {
	// A negative id shows that ids are signed, and 4294967295 is the largest generation that still
	// fits.
	const bind::PackedByteArray bytes = sight(-7, 4294967295);
	const std::span<const std::uint8_t> view = bytes.view();
	flatbuffers::Verifier verifier(view.data(), view.size());
	// Verification comes before any field is read, since the accessors below follow offsets in the
	// bytes without checking them.
	ASSERT_TRUE(verifier.VerifyBuffer<wire::DexIntentEnvelope>(nullptr));
	const auto *intent = flatbuffers::GetRoot<wire::DexIntentEnvelope>(view.data())->message_as_DexSightIntent();
	ASSERT_NE(intent, nullptr);
	ASSERT_NE(intent->target(), nullptr);
	EXPECT_EQ(intent->target()->id(), -7);
	EXPECT_EQ(intent->target()->generation(), 4294967295u);
	EXPECT_TRUE(host::messages().warnings.empty());
}

TEST_F(TargetIntentTest, AGenerationOutsideUint32IsRefusedByName) {
	// The nearest values on either side of the uint32 range.
	for (const std::int64_t generation : { std::int64_t(-1), std::int64_t(4294967296) }) {
		// Cleared on each pass, so the comparison below expects exactly one warning per refusal.
		host::clear_messages();
		EXPECT_EQ(sight(1, generation).size(), 0);
		EXPECT_EQ(host::messages().warnings, std::vector<std::string>{ "wire encode refused: generation " + std::to_string(generation) + " is out of range" });
	}
}

} // namespace
} // namespace qm::test
