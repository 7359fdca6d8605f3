// Verification of payloads before any decoder reads them.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <vector>

#include "core/payload_verification.hpp"
#include "wire_common_generated.h"

namespace qm::test {
namespace {

using namespace client_native;
using Bytes = std::vector<std::uint8_t>;

// A StringWrapper root holding "hi": root at 12, vtable at 4, string at 20.
Bytes string_wrapper(std::uint8_t terminator, std::uint32_t length = 2) {
	return {
		0x0C, 0, 0, 0, // root table at 12
		0x06, 0, 0x08, 0, // vtable: 6 bytes, table of 8
		0x04, 0, 0, 0, // value at +4
		0x08, 0, 0, 0, // table: vtable 8 bytes before
		0x04, 0, 0, 0, // value: string 4 bytes ahead (at 20)
		static_cast<std::uint8_t>(length), 0, 0, 0, 'h', 'i', terminator,
	};
}

TEST(PayloadVerification, StringsNeedTheirTerminatorInsideThePayload) {
	EXPECT_TRUE(verify_payload<wire::StringWrapper>(string_wrapper(0)).ok());
	const WireResult<const wire::StringWrapper *> unterminated = verify_payload<wire::StringWrapper>(string_wrapper('!'));
	EXPECT_FALSE(unterminated.ok());
	EXPECT_EQ(unterminated.error(), "payload failed FlatBuffers verification");
	Bytes cut = string_wrapper(0);
	cut.pop_back();
	EXPECT_FALSE(verify_payload<wire::StringWrapper>(cut).ok());
	EXPECT_FALSE(verify_payload<wire::StringWrapper>(string_wrapper(0, 0x7FFFFFF0)).ok());
}

TEST(PayloadVerification, TheRootIsReadInPlace) {
	const Bytes payload = string_wrapper(0);
	const WireResult<const wire::StringWrapper *> verified = verify_payload<wire::StringWrapper>(payload);
	ASSERT_TRUE(verified.ok());
	EXPECT_EQ(verified.value()->value()->str(), "hi");
	EXPECT_EQ(reinterpret_cast<const std::uint8_t *>(verified.value()), payload.data() + 12);
}

TEST(PayloadVerification, ShortPayloadsFailWhateverTheyHold) {
	EXPECT_EQ(verify_payload<wire::Uint32Wrapper>(Bytes{}).error(), "empty payload");
	// Twelve bytes are the smallest buffer: an empty table with an empty vtable.
	const Bytes smallest = { 0x08, 0, 0, 0, 0x04, 0, 0x04, 0, 0x04, 0, 0, 0 };
	EXPECT_TRUE(verify_payload<wire::Uint32Wrapper>(smallest).ok());
	for (std::size_t size = 1; size < smallest.size(); ++size) {
		EXPECT_EQ(verify_payload<wire::Uint32Wrapper>(Bytes(smallest.begin(), smallest.begin() + size)).error(), "payload failed FlatBuffers verification") << size;
	}
}

// The verifier takes buffers shorter than FLATBUFFERS_MAX_BUFFER_SIZE
// (2^31 - 1) only; longer payloads fail before any byte is read. They lie in
// a reservation that cannot be read, so a read would end the test.
TEST(PayloadVerification, PayloadsTooLongForTheVerifierFailUnread) {
	const std::size_t reserved = std::size_t{ 1 } << 31;
	void *base = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	ASSERT_NE(base, MAP_FAILED);
	const auto *bytes = static_cast<const std::uint8_t *>(base);
	for (const std::size_t size : { std::size_t{ FLATBUFFERS_MAX_BUFFER_SIZE }, reserved }) {
		const WireResult<const wire::Uint32Wrapper *> verified = verify_payload<wire::Uint32Wrapper>(std::span(bytes, size));
		EXPECT_FALSE(verified.ok()) << size;
		EXPECT_EQ(verified.error(), "payload failed FlatBuffers verification") << size;
	}
	munmap(base, reserved);
}

} // namespace
} // namespace qm::test
