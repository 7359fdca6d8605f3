// The strict dictionary reader that encoders use on script values.
#include <gtest/gtest.h>

#include <functional>

#include "core/wire_dict_reader.hpp"
#include "core/wire_keys.hpp"
#include "in_process_library.hpp"
#include "qm_bind/array.hpp"

namespace qm::test {
namespace {

using client_native::WireDictReader;
using client_native::WireStatus;

const bind::StaticKey kA{ "a" };
const bind::StaticKey kB{ "b" };
const bind::StaticKey kC{ "c" };
const bind::StaticKey kD{ "d" };
const bind::StaticKey kNested{ "nested" };

class WireDictReaderTest : public ::testing::Test {
protected:
	// Runs before each test body, and so before dictionary() makes the test's first library value.
	void SetUp() override { in_process_library(); }

	// Builds a script dictionary from JSON in two steps: the host turns the JSON into its own
	// variant, then the library copies that variant and converts the copy to a Dictionary.
	static bind::Dictionary dictionary(const host::Json &json) {
		const host::Variant value = host::variant_from_json(json);
		// The host's value has the engine's layout; copy it into a library value.
		bind::Variant copy;
		// This is an assignment through the library's type, not a copy of raw bytes, so the copy
		// holds its own share of the contents when `value` is destroyed at the return.
		copy = *reinterpret_cast<const bind::Variant *>(&value);
		return copy.to<bind::Dictionary>();
	}
};

// One run of the reader: `reads` makes the calls an encoder would make on `source`, and `expected`
// is the error text left once the unknown keys have been checked.
struct ReaderCase {
	const char *name;
	host::Json source;
	std::function<void(WireDictReader &)> reads;
	const char *expected; // empty: success
};

TEST_F(WireDictReaderTest, ReportsTheFirstProblemOrTheFirstUnreadKey) {
	// The keys ok, error, kind and routed may stay unread without an error. Two cases hold as many
	// unread keys as result keys, which a check that only compared counts would let through: w, x,
	// y and z against all four, and zz and yy against the ok and kind that are present. A key read
	// twice must likewise count once, or the second read of a would hide zz.
	const ReaderCase cases[] = {
		{ "all keys read", { { "a", 1 }, { "b", true } }, [](WireDictReader &r) { r.read_int(kA); r.read_bool(kB); }, "" },
		{ "missing keys are no error", host::Json::object(), [](WireDictReader &r) { r.read_int(kA); r.read_string(kB); r.read_dictionary(kC); }, "" },
		{ "null reads as missing and counts as read", { { "a", nullptr } }, [](WireDictReader &r) { EXPECT_EQ(r.read_u8(kA, 9), 9); }, "" },
		{ "result keys are never unknown", { { "ok", true }, { "error", "" }, { "kind", 1 }, { "routed", true }, { "a", 1 } }, [](WireDictReader &r) { r.read_int(kA); }, "" },
		{ "a result key read like any other", { { "kind", 1 }, { "a", 1 } }, [](WireDictReader &r) { EXPECT_EQ(r.read_int(client_native::keys::kind), 1); r.read_int(kA); }, "" },
		{ "a result key read and an unread key", { { "kind", 1 }, { "error", "" }, { "zz", 1 } }, [](WireDictReader &r) { r.read_int(client_native::keys::kind); }, "unknown key zz" },
		{ "result keys beside a read key and an unread one", { { "a", 1 }, { "ok", true }, { "kind", 1 }, { "routed", false }, { "zz", 1 } }, [](WireDictReader &r) { r.read_int(kA); }, "unknown key zz" },
		{ "as many unread keys as there are result keys", { { "w", 1 }, { "x", 1 }, { "y", 1 }, { "z", 1 } }, [](WireDictReader &) {}, "unknown key w" },
		{ "as many unread keys as result keys present", { { "ok", true }, { "zz", 1 }, { "kind", 1 }, { "yy", 1 } }, [](WireDictReader &) {}, "unknown key zz" },
		{ "a key read twice", { { "a", 1 }, { "zz", 1 } }, [](WireDictReader &r) { r.read_int(kA); r.read_int(kA); }, "unknown key zz" },
		{ "unread key", { { "a", 1 }, { "zz", 2 } }, [](WireDictReader &r) { r.read_int(kA); }, "unknown key zz" },
		{ "first unread key in dictionary order", { { "z", 1 }, { "a", 1 }, { "m", 2 } }, [](WireDictReader &) {}, "unknown key z" },
		{ "non-string key", { { "$dict", { { 5, 1 } } } }, [](WireDictReader &) {}, "unknown key 5" },
		{ "type error wins over an unread key", { { "zz", 1 }, { "a", "text" } }, [](WireDictReader &r) { r.read_int(kA); }, "a is not an int" },
		{ "first type error wins", { { "a", 1.5 }, { "b", 1 } }, [](WireDictReader &r) { r.read_int(kA); r.read_bool(kB); }, "a is not an int" },
		{ "int is not a bool", { { "a", 7 } }, [](WireDictReader &r) { r.read_bool(kA); }, "a is not a bool" },
		{ "bool is not an int", { { "a", true } }, [](WireDictReader &r) { r.read_int(kA); }, "a is not an int" },
		{ "float is not an int", { { "a", 7.0 } }, [](WireDictReader &r) { r.read_i32(kA, 0); }, "a is not an int" },
		{ "StringName is not a String", { { "a", { { "$name", "x" } } } }, [](WireDictReader &r) { r.read_string(kA); }, "a is not a String" },
		{ "array is not a Dictionary", { { "a", host::Json::array() } }, [](WireDictReader &r) { r.read_dictionary(kA); }, "a is not a Dictionary" },
		{ "Array is not a packed array", { { "a", { 1, 2 } } }, [](WireDictReader &r) { r.read_packed_bytes(kA); }, "a is not a PackedByteArray" },
		{ "bytes are not int32s", { { "a", { { "$bytes", "01" } } } }, [](WireDictReader &r) { r.read_packed_int32s(kA); }, "a is not a PackedInt32Array" },
		{ "u8 below range", { { "a", -1 } }, [](WireDictReader &r) { EXPECT_EQ(r.read_u8(kA, 3), 3); }, "a -1 is out of range" },
		{ "u16 above range", { { "a", 65536 } }, [](WireDictReader &r) { EXPECT_EQ(r.read_u16(kA, 4), 4); }, "a 65536 is out of range" },
		{ "i32 above range", { { "a", 2147483648 } }, [](WireDictReader &r) { r.read_i32(kA, 0); }, "a 2147483648 is out of range" },
		{ "u32 top accepted", { { "a", 4294967295 } }, [](WireDictReader &r) { EXPECT_EQ(r.read_u32(kA, 0), 4294967295u); }, "" },
		{ "explicit failure", { { "a", 1 } }, [](WireDictReader &r) { r.fail("custom"); r.read_bool(kA); }, "custom" },
	};
	for (const ReaderCase &c : cases) {
		SCOPED_TRACE(c.name);
		const bind::Dictionary source = dictionary(c.source);
		// Each case needs a new reader, since the first error and the set of read keys stay with
		// the reader.
		WireDictReader reader(source);
		c.reads(reader);
		// This must come after the reads, because a key counts as unknown if nothing has read it
		// by now. A type, range or explicit error from the reads takes precedence over an unread
		// key.
		const WireStatus status = reader.check_unknown_keys();
		EXPECT_EQ(status.ok(), std::string(c.expected).empty());
		EXPECT_EQ(status.error(), c.expected);
	}
}

TEST_F(WireDictReaderTest, ReadsGoOnAfterAFailureAndReturnValues) {
	// Three of the four values are bad in different ways: a has the wrong type, 300 is above the
	// 255 that a u8 can hold, and 7.0 is a float. Only c can be read as it is.
	const bind::Dictionary source = dictionary({ { "a", "x" }, { "b", 300 }, { "c", "kept" }, { "d", 7.0 } });
	WireDictReader reader(source);
	EXPECT_EQ(reader.read_int(kA), 0);
	// The reader has already failed on a, yet this read still does its own range check and gives
	// the caller's default of 17 instead of a cut-off 300 (44).
	EXPECT_EQ(reader.read_u8(kB, 17), 17);
	EXPECT_EQ(reader.read_string(kC).utf8(), "kept");
	// A value of the wrong type gives the default, not its conversion.
	EXPECT_EQ(reader.read_u16(kD, 5), 5);
	// The failures of b and d came later and do not replace the first error.
	EXPECT_EQ(reader.check_unknown_keys().error(), "a is not an int");
}

TEST_F(WireDictReaderTest, NestedErrorsChainUnderTheirKeys) {
	// The innermost dictionary has one allowed result key, ok, and one key that nothing reads, x.
	// The error about x has to climb through two readers to reach the outer one.
	const bind::Dictionary source = dictionary({ { "nested", { { "a", { { "ok", true }, { "x", 1 } } } } } });
	WireDictReader outer(source);
	const std::optional<bind::Dictionary> middle = outer.read_dictionary(kNested);
	// The optional is empty when the key is missing or holds another type, so it must be checked
	// before it is dereferenced.
	ASSERT_TRUE(middle);
	WireDictReader middle_reader(*middle);
	const std::optional<bind::Dictionary> inner = middle_reader.read_dictionary(kA);
	ASSERT_TRUE(inner);
	WireDictReader inner_reader(*inner);
	// The innermost reader is absorbed first. Its "unknown key x" becomes "a: unknown key x" in
	// the middle reader, and the next call puts "nested: " in front. In the reverse order the
	// outer reader would absorb the middle one before it held that error.
	middle_reader.absorb(kA, inner_reader);
	outer.absorb(kNested, middle_reader);
	EXPECT_EQ(outer.check_unknown_keys().error(), "nested: a: unknown key x");
}

TEST_F(WireDictReaderTest, TakeGivesTheRawValueAndMarksTheKey) {
	const bind::Dictionary source = dictionary({ { "a", { 1, "two" } } });
	WireDictReader reader(source);
	// No type is asked for, so an array that mixes an int and a string comes back as it is.
	const bind::Variant raw = reader.take(kA);
	EXPECT_EQ(json_of(raw), host::Json({ 1, "two" }));
	// A missing key gives null and leaves no error behind, as the last check shows.
	EXPECT_TRUE(json_of(reader.take(kB)).is_null());
	// This passes only because take() marked a as read; otherwise the error would be "unknown key
	// a".
	EXPECT_TRUE(reader.check_unknown_keys().ok());
}

} // namespace
} // namespace qm::test
