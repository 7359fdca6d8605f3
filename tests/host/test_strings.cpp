#include "engine_fixture.hpp"

namespace qm::host::testing {
namespace {

struct Utf8Case {
	const char *name;
	std::string bytes;
	std::u32string text;
	int64_t error;
	std::vector<std::string> printed;
};

const std::string kReplaced = "Unicode parsing error, some characters were replaced with \xef\xbf\xbd (U+FFFD): ";

class Utf8Strings : public EngineTest {};

TEST_F(Utf8Strings, DecodeAsTheEngineDoesIncludingMalformedInput) {
	const std::vector<Utf8Case> cases = {
		{"plain", "abc", U"abc", 0, {}},
		{"multibyte", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", U"\u00e9\u20ac\U0001F600", 0, {}},
		{"byte order mark skipped", "\xef\xbb\xbfok", U"ok", 0, {}},
		{"NUL ends the text", std::string("ab\0cd", 5), U"ab", 0, {}},
		{"bad leading byte", "a\xffz", U"a\ufffdz", 30, {kReplaced + "Invalid UTF-8 leading byte (ff)"}},
		{"bad continuation", "\xc3(", U"\ufffd", 30, {kReplaced + "Invalid UTF-8 continuation byte (c3 ... 28 ...)"}},
		{"truncated", "x\xe2\x82", U"x ", 30, {kReplaced + "Missing 1 UTF-8 continuation byte(s)"}},
		{"surrogate", "\xed\xa0\x80", U"\ufffd", 30, {kReplaced + "Unpaired surrogate (d800)"}},
		{"overlong two bytes", "\xc0\xaf", U"/", 43, {"Unicode parsing error: Overlong encoding (c0 ...)"}},
	};
	auto make = get_proc<GDExtensionInterfaceStringNewWithUtf8CharsAndLen2>("string_new_with_utf8_chars_and_len2");
	for (const Utf8Case &c : cases) {
		SCOPED_TRACE(c.name);
		clear_messages();
		Slot<8> slot;
		const GDExtensionInt error = make(&slot, c.bytes.data(), static_cast<GDExtensionInt>(c.bytes.size()));
		String &text = *reinterpret_cast<String *>(&slot);
		EXPECT_EQ(text.text(), c.text);
		EXPECT_EQ(error, c.error);
		EXPECT_EQ(messages().errors, c.printed);
		text.~String();
	}
}

TEST_F(Utf8Strings, EncodesToUtf8WithTheFullLengthWhateverTheBuffer) {
	String text(U"h\u00e9llo");
	auto to_utf8 = get_proc<GDExtensionInterfaceStringToUtf8Chars>("string_to_utf8_chars");
	EXPECT_EQ(to_utf8(&text, nullptr, 0), 6);
	char buffer[4] = {'#', '#', '#', '#'};
	EXPECT_EQ(to_utf8(&text, buffer, 3), 6);
	EXPECT_EQ(std::string(buffer, 4), "h\xc3\xa9#");
}

TEST_F(Utf8Strings, Latin1BytesBecomeTheirOwnCodePoints) {
	Slot<8> slot;
	get_proc<GDExtensionInterfaceStringNewWithLatin1Chars>("string_new_with_latin1_chars")(&slot, "caf\xe9");
	String &text = *reinterpret_cast<String *>(&slot);
	EXPECT_EQ(text.text(), U"caf\u00e9");
	text.~String();
}

class Names : public EngineTest {};

TEST_F(Names, EqualTextsAreOneNameAndStaticNamesAreNotCountedAsLive) {
	auto make = get_proc<GDExtensionInterfaceStringNameNewWithLatin1Chars>("string_name_new_with_latin1_chars");
	Slot<8> a, b, kept;
	make(&a, "decode", false);
	make(&b, "decode", false);
	make(&kept, "decode", true);
	EXPECT_EQ(*as_name(&a), *as_name(&b));
	EXPECT_EQ(*as_name(&a), *as_name(&kept));
	EXPECT_EQ(live_values().by_type[GDEXTENSION_VARIANT_TYPE_STRING_NAME], 2);
	auto destroy = get_proc<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
	destroy(&a);
	destroy(&b);
	EXPECT_EQ(as_name(&kept)->utf8(), "decode"); // the static name's entry outlives the others
}

TEST_F(Names, StringAndStringNameConvertThroughTheirConstructors) {
	auto constructor = get_proc<GDExtensionInterfaceVariantGetPtrConstructor>("variant_get_ptr_constructor");
	String text("route");
	Slot<8> name, back;
	const GDExtensionConstTypePtr from_text[] = {&text};
	constructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME, 2)(&name, from_text);
	const GDExtensionConstTypePtr from_name[] = {&name};
	constructor(GDEXTENSION_VARIANT_TYPE_STRING, 2)(&back, from_name);
	EXPECT_EQ(as_name(&name)->utf8(), "route");
	EXPECT_EQ(reinterpret_cast<String *>(&back)->utf8(), "route");
	as_name(&name)->~StringName();
	reinterpret_cast<String *>(&back)->~String();
}

} // namespace
} // namespace qm::host::testing
