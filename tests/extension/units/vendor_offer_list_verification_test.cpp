// The verifier's table-count limit, reached by a vendor's offer list in which
// every offer and its slug wrapper count, however many elements share them.
#include <gtest/gtest.h>

#include "../vendor_state_payloads.hpp"
#include "core/payload_verification.hpp"
#include "vendor_state_generated.h"

namespace qm::test {
namespace {

using namespace client_native;

TEST(VendorOfferListVerification, TheTableLimitCountsEverySharedOffer) {
	// Envelope, list and 499999 offers with their wrappers: 1000000 tables.
	const Bytes at_limit = shared_offers_payload(499999, false);
	const WireResult<const wire::VendorStateEnvelope *> verified = verify_payload<wire::VendorStateEnvelope>(at_limit);
	ASSERT_TRUE(verified.ok());
	EXPECT_EQ(verified.value()->message_as_VendorOfferListState()->offers()->size(), 499999u);
	// A vendor_slug wrapper is the one table too many.
	EXPECT_EQ(verify_payload<wire::VendorStateEnvelope>(shared_offers_payload(499999, true)).error(), "payload failed FlatBuffers verification");
}

} // namespace
} // namespace qm::test
