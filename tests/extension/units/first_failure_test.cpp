// The first failure among results that were all computed before any of them
// is looked at.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/first_failure.hpp"
#include "core/range_checks.hpp"

namespace qm::test {
namespace {

using namespace client_native;

TEST(FirstFailure, IsTheErrorOfTheEarliestFailedResultInArgumentOrder) {
	const WireResult<std::uint16_t> fits = narrow_u16(1, "a");
	// One past the limit is not needed here: 70000 lies above 65535, the largest uint16.
	const WireResult<std::uint16_t> too_big = narrow_u16(70000, "b");
	const WireResult<std::int32_t> negative = narrow_i32(INT64_MIN, "c");
	const WireStatus failed = WireStatus::failure("d failed");

	struct Case {
		// Points at the error text instead of copying it. The results above are named locals, so
		// they are still alive when the loop reads it.
		const std::string *found;
		const char *expected;
	};
	// Swapping the order of negative and too_big changes the answer, so position decides and not
	// the kind of error. A WireStatus can stand among results that carry values.
	const Case cases[] = {
		{ first_failure(fits, too_big, negative), "b 70000 is out of range" },
		{ first_failure(negative, too_big), "c -9223372036854775808 is out of range" },
		{ first_failure(fits, failed, too_big), "d failed" },
		{ first_failure(too_big), "b 70000 is out of range" },
	};
	for (const Case &c : cases) {
		ASSERT_NE(c.found, nullptr) << c.expected;
		EXPECT_EQ(*c.found, c.expected);
	}
}

TEST(FirstFailure, IsNullWhenEveryResultHolds) {
	EXPECT_EQ(first_failure(narrow_u16(65535, "a"), narrow_i32(-1, "b"), WireStatus::success({})), nullptr);
	// With no results there is nothing to fail, so the answer is null as well.
	EXPECT_EQ(first_failure(), nullptr);
}

} // namespace
} // namespace qm::test
