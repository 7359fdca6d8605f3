// Narrowing of engine integers to wire widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/range_checks.hpp"

namespace qm::test {
namespace {

using namespace client_native;

struct RangeCase {
	const char *check;
	// 64 bits wide, so it can hold the values just outside every tested width, such as 4294967296
	// for u32.
	std::int64_t value;
	bool accepted;
};

// Runs the named check on the value; the narrowed value comes back widened.
WireResult<std::int64_t> narrow(const std::string &check, std::int64_t value) {
	// Generic because each check returns a different result type. An error passes through
	// unchanged, so the test sees the check's own text.
	auto widen = [](const auto &result) {
		return result.ok() ? WireResult<std::int64_t>::success(result.value()) : WireResult<std::int64_t>::failure(result.error());
	};
	if (check == "i8") return widen(narrow_i8(value, "field"));
	if (check == "u8") return widen(narrow_u8(value, "field"));
	if (check == "i16") return widen(narrow_i16(value, "field"));
	if (check == "u16") return widen(narrow_u16(value, "field"));
	if (check == "i32") return widen(narrow_i32(value, "field"));
	// Any name not matched above ends up here, so a mistyped check name in the table would run as
	// u32.
	return widen(narrow_u32(value, "field"));
}

TEST(RangeChecks, AcceptExactlyTheirWidthAndNameTheValueOtherwise) {
	// Both limits of a width are accepted and their neighbours refused. INT32_MIN and INT32_MAX
	// are widened before the step beyond them, which would overflow an int. The last row catches a
	// check made after truncation: INT64_MIN cut to 32 bits is 0, and INT64_MAX cut to 8 bits is
	// -1, both of which would fit.
	const RangeCase cases[] = {
		{ "i8", -128, true }, { "i8", 127, true }, { "i8", -129, false }, { "i8", 128, false },
		{ "u8", 0, true }, { "u8", 255, true }, { "u8", -1, false }, { "u8", 256, false },
		{ "i16", -32768, true }, { "i16", 32767, true }, { "i16", -32769, false }, { "i16", 32768, false },
		{ "u16", 0, true }, { "u16", 65535, true }, { "u16", -1, false }, { "u16", 65536, false },
		{ "i32", INT32_MIN, true }, { "i32", INT32_MAX, true }, { "i32", std::int64_t(INT32_MIN) - 1, false }, { "i32", std::int64_t(INT32_MAX) + 1, false },
		{ "u32", 0, true }, { "u32", 4294967295, true }, { "u32", -1, false }, { "u32", 4294967296, false },
		{ "u32", INT64_MIN, false }, { "i8", INT64_MAX, false },
	};
	for (const RangeCase &c : cases) {
		SCOPED_TRACE(std::string(c.check) + " " + std::to_string(c.value));
		const WireResult<std::int64_t> result = narrow(c.check, c.value);
		EXPECT_EQ(result.ok(), c.accepted);
		if (c.accepted) {
			// Compared after widening, so a value that came back with the wrong sign would differ.
			EXPECT_EQ(result.value(), c.value);
		} else {
			EXPECT_EQ(result.error(), "field " + std::to_string(c.value) + " is out of range");
		}
	}
}

} // namespace
} // namespace qm::test
