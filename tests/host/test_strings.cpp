/*
 * Calls the text functions of the extension interface, looked up by name through get_proc, and
 * checks what they build, return and print. Results are constructed in raw Slot storage, read
 * through a cast and, where they are owned, destroyed by hand. Malformed UTF-8 is judged by the
 * decoded code points together with the messages gathered since the last clear_messages, and by
 * the returned error where the function has one. The remaining tests cover encoding to UTF-8,
 * Latin-1 input, and names that share one entry for equal texts.
 */
#include "engine_fixture.hpp"

namespace qm::host::testing {
namespace {

// One input with what decoding it must yield. The bytes are a std::string so that a case can carry
// a NUL, which needs an explicit length: std::string("ab\0cd", 5) keeps five bytes where the bare
// literal would stop at two. The messages must match in number and order.
struct Utf8Case {
	const char *name;
	std::string bytes;
	std::u32string text;
	std::vector<std::string> printed; // any message means error 30 (invalid data)
};

// The prefix tells the kind of message, not whether the text changed: a wrong continuation byte or
// an overlong form is reported with the second prefix, yet it leaves a U+FFFD in the text as well.
const std::string kReplaced = "Unicode parsing error, some characters were replaced with \xef\xbf\xbd (U+FFFD): ";
const std::string kIrregular = "Unicode parsing error: ";

// Takes the byte as the two lowercase hex digits that are printed, so bad_lead("a0") ends in
// "(a0)".
std::string bad_lead(const char *p_byte) {
	return kReplaced + "Invalid UTF-8 leading byte (" + p_byte + ")";
}

class Utf8Strings : public EngineTest {};

TEST_F(Utf8Strings, DecodeAsTheEngineDoesAtEveryBoundaryAndOnMalformedInput) {
	const std::u32string bad = U"\ufffd";
	// Where decoding resumes decides how many replacements appear. A wrong continuation byte is
	// read again as a new start: e2 82 28 gives one U+FFFD and then "(". After a missing byte, an
	// overlong form or an invalid code point, decoding resumes right after the lead byte: e2 82 at
	// the end gives two U+FFFD, the second because 82 is then a bad lead. For the same reason ed
	// a0 80 gives three.
	const std::vector<Utf8Case> cases = {
		{"plain", "abc", U"abc", {}},
		{"U+007F, the last byte alone", "\x7f", U"\u007f", {}},
		{"U+0080, the first of two bytes", "\xc2\x80", U"\u0080", {}},
		{"U+07FF, the last of two bytes", "\xdf\xbf", U"\u07ff", {}},
		{"U+0800, the first of three bytes", "\xe0\xa0\x80", U"\u0800", {}},
		{"U+D7FF, just below the surrogates", "\xed\x9f\xbf", U"\ud7ff", {}},
		{"U+D800, the first high surrogate", "\xed\xa0\x80", bad + bad + bad,
				{kIrregular + "Byte a0 is not a correct continuation byte after ed", bad_lead("a0"), bad_lead("80")}},
		{"U+DBFF, the last high surrogate", "\xed\xaf\xbf", bad + bad + bad,
				{kIrregular + "Byte af is not a correct continuation byte after ed", bad_lead("af"), bad_lead("bf")}},
		{"U+DC00, the first low surrogate", "\xed\xb0\x80", bad + bad + bad,
				{kIrregular + "Byte b0 is not a correct continuation byte after ed", bad_lead("b0"), bad_lead("80")}},
		{"U+DFFF, the last low surrogate", "\xed\xbf\xbf", bad + bad + bad,
				{kIrregular + "Byte bf is not a correct continuation byte after ed", bad_lead("bf"), bad_lead("bf")}},
		{"U+E000, just above the surrogates", "\xee\x80\x80", U"\ue000", {}},
		{"U+FFFF, the last of three bytes", "\xef\xbf\xbf", U"\uffff", {}},
		{"U+10000, the first of four bytes", "\xf0\x90\x80\x80", U"\U00010000", {}},
		{"U+10FFFF, the last code point", "\xf4\x8f\xbf\xbf", U"\U0010ffff", {}},
		{"U+110000, the first past the last", "\xf4\x90\x80\x80", bad + bad + bad + bad,
				{kIrregular + "Byte 90 is not a correct continuation byte after f4", bad_lead("90"), bad_lead("80"), bad_lead("80")}},
		{"past U+10FFFF by a lead byte", "\xf5\x80\x80\x80", bad + bad + bad + bad,
				{kReplaced + "Invalid unicode codepoint (65533)", bad_lead("80"), bad_lead("80"), bad_lead("80")}},
		{"a byte-order mark alone", "\xef\xbb\xbf", U"", {}},
		{"a byte-order mark before a text", "\xef\xbb\xbfok", U"ok", {}},
		{"a byte-order mark inside a text", "a\xef\xbb\xbf" "b", U"a\ufeffb", {}},
		{"a second byte-order mark", "\xef\xbb\xbf\xef\xbb\xbf", U"\ufeff", {}},
		{"a byte-order mark cut short", "\xef\xbb", bad + bad, {kReplaced + "Missing ef bb UTF-8 continuation byte", bad_lead("bb")}},
		{"NUL ends the text", std::string("ab\0cd", 5), U"ab", {}},
		{"a NUL where a continuation byte belongs", std::string("\xe2\0x", 3), bad, {kReplaced + "Missing e2 UTF-8 continuation byte"}},
		{"bad leading byte", "a\xffz", U"a\ufffdz", {bad_lead("ff")}},
		{"a lone continuation byte", "\x80", bad, {bad_lead("80")}},
		{"two bytes, a wrong second", "\xc3(", U"\ufffd(", {kIrregular + "Byte 28 is not a correct continuation byte after c3"}},
		{"two bytes, cut short", "x\xc3", U"x\ufffd", {kReplaced + "Missing c3 UTF-8 continuation byte"}},
		{"two bytes, a NUL for the second", std::string("\xc3\0x", 3), bad, {kIrregular + "Byte 0 is not a correct continuation byte after c3"}},
		{"three bytes, cut short", "x\xe2\x82", U"x\ufffd\ufffd", {kReplaced + "Missing e2 82 UTF-8 continuation byte", bad_lead("82")}},
		{"three bytes, a wrong third", "\xe2\x82(", U"\ufffd(", {kIrregular + "Byte 28 is not a correct continuation byte after e2 82"}},
		{"two bytes, a lead byte for the second", "\xc3\xc0", bad + bad, {kIrregular + "Byte c0 is not a correct continuation byte after c3", kReplaced + "Missing c0 UTF-8 continuation byte"}},
		{"three bytes, a lead byte for the third", "\xe2\x82\xc0", bad + bad, {kIrregular + "Byte c0 is not a correct continuation byte after e2 82", kReplaced + "Missing c0 UTF-8 continuation byte"}},
		{"four bytes, a wrong fourth", "\xf0\x9f\x98(", U"\ufffd(", {kIrregular + "Byte 28 is not a correct continuation byte after f0 9f 98"}},
		{"four bytes, cut short", "\xf0\x9f\x98", bad + bad + bad,
				{kReplaced + "Missing f0 9f 98 UTF-8 continuation byte", bad_lead("9f"), bad_lead("98")}},
		{"overlong two bytes", "\xc0\xaf", bad + bad, {kIrregular + "Overlong encoding (c0 af)", bad_lead("af")}},
		{"overlong two bytes of U+007F, the last one", "\xc1\xbf", bad + bad, {kIrregular + "Overlong encoding (c1 bf)", bad_lead("bf")}},
		{"overlong three bytes", "\xe0\x80\xaf", bad + bad + bad,
				{kIrregular + "Byte 80 is not a correct continuation byte after e0", bad_lead("80"), bad_lead("af")}},
	};
	auto make_string = get_proc<GDExtensionInterfaceStringNewWithUtf8CharsAndLen2>("string_new_with_utf8_chars_and_len2");
	auto make_name = get_proc<GDExtensionInterfaceStringNameNewWithUtf8CharsAndLen>("string_name_new_with_utf8_chars_and_len");
	for (const Utf8Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Messages pile up in the fixture, so without this a case would also see those of the
		// cases before it.
		clear_messages();
		Slot<8> slot;
		const GDExtensionInt error = make_string(&slot, c.bytes.data(), static_cast<GDExtensionInt>(c.bytes.size()));
		String &text = *reinterpret_cast<String *>(&slot);
		// The text is compared for failing input too: an error of 30 still leaves a constructed
		// String that holds the replacements.
		EXPECT_EQ(text.text(), c.text);
		EXPECT_EQ(error, c.printed.empty() ? 0 : 30);
		EXPECT_EQ(messages().errors, c.printed);
		// The slot does not destroy what was built in it, so the String has to end here before the
		// name is constructed in the same bytes.
		text.~String();

		clear_messages();
		// The name function gives no error back, so the messages are the only sign of malformed
		// input.
		make_name(&slot, c.bytes.data(), static_cast<GDExtensionInt>(c.bytes.size()));
		EXPECT_EQ(as_name(&slot)->text(), c.text) << "as a StringName";
		EXPECT_EQ(messages().errors, c.printed) << "as a StringName";
		as_name(&slot)->~StringName();
	}
}

TEST_F(Utf8Strings, WithoutALengthTheBytesRunToTheFirstNul) {
	auto make = get_proc<GDExtensionInterfaceStringNewWithUtf8CharsAndLen2>("string_new_with_utf8_chars_and_len2");
	Slot<8> slot;
	// A length of -1 makes the terminating NUL the end. The seven bytes give three code points:
	// the byte-order mark drops out, and c3 a9 is one character.
	EXPECT_EQ(make(&slot, "\xef\xbb\xbfgo\xc3\xa9", -1), 0);
	EXPECT_EQ(reinterpret_cast<String *>(&slot)->text(), U"go\u00e9");
	reinterpret_cast<String *>(&slot)->~String();
	// A null pointer is refused even with a positive length, but the slot still receives an empty
	// String, which must be destroyed like the first.
	EXPECT_EQ(make(&slot, nullptr, 4), 30) << "no bytes at all";
	EXPECT_EQ(reinterpret_cast<String *>(&slot)->text(), U"");
	reinterpret_cast<String *>(&slot)->~String();
}

TEST_F(Utf8Strings, EncodeEachCodePointInTheFewestBytes) {
	struct Case {
		char32_t code;
		std::string bytes;
	};
	const std::vector<Case> cases = {
		{U'\u007f', "\x7f"},
		{U'\u0080', "\xc2\x80"},
		{U'\u07ff', "\xdf\xbf"},
		{U'\u0800', "\xe0\xa0\x80"},
		{U'\ufeff', "\xef\xbb\xbf"},
		{U'\uffff', "\xef\xbf\xbf"},
		{U'\U00010000', "\xf0\x90\x80\x80"},
		{U'\U0010ffff', "\xf4\x8f\xbf\xbf"},
		// Not scalar values: the engine's own texts never hold these, and
		// answers stay valid UTF-8.
		{0xd800, "\xef\xbf\xbd"},
		{0xdfff, "\xef\xbf\xbd"},
		{0x110000, "\xef\xbf\xbd"},
	};
	auto to_utf8 = get_proc<GDExtensionInterfaceStringToUtf8Chars>("string_to_utf8_chars");
	for (const Case &c : cases) {
		// The cast makes the code print as a hex number; from C++20 on, a char32_t cannot be
		// written to a narrow stream.
		SCOPED_TRACE(::testing::Message() << std::hex << "U+" << uint32_t(c.code));
		// The brackets show that the neighbours of the tested code point stay in place. U+0080
		// becomes "<", c2, 80, ">", so the returned length is 4.
		const String text(std::u32string{U'<', c.code, U'>'});
		const std::string expected = "<" + c.bytes + ">";
		// Eight bytes exceed the longest result, which is 1 + 4 + 1 = 6, so nothing is cut off
		// here.
		std::string buffer(8, '#');
		EXPECT_EQ(to_utf8(&text, buffer.data(), static_cast<GDExtensionInt>(buffer.size())), static_cast<GDExtensionInt>(expected.size()));
		EXPECT_EQ(buffer.substr(0, expected.size()), expected);
	}
}

TEST_F(Utf8Strings, EncodesToUtf8WithTheFullLengthWhateverTheBuffer) {
	String text(U"h\u00e9llo");
	auto to_utf8 = get_proc<GDExtensionInterfaceStringToUtf8Chars>("string_to_utf8_chars");
	// A null buffer of size 0 asks for the length alone: five code points take six bytes, since
	// U+00E9 needs two.
	EXPECT_EQ(to_utf8(&text, nullptr, 0), 6);
	// The fourth byte lies outside the size of 3 passed below. It must stay '#', which shows that
	// no terminator is written after the bytes that fit.
	char buffer[4] = {'#', '#', '#', '#'};
	EXPECT_EQ(to_utf8(&text, buffer, 3), 6);
	EXPECT_EQ(std::string(buffer, 4), "h\xc3\xa9#");
}

TEST_F(Utf8Strings, Latin1BytesBecomeTheirOwnCodePoints) {
	Slot<8> slot;
	// The byte e9 is taken as U+00E9 directly. Read as UTF-8 it would be a lead byte with its
	// continuation missing.
	get_proc<GDExtensionInterfaceStringNewWithLatin1Chars>("string_new_with_latin1_chars")(&slot, "caf\xe9");
	String &text = *reinterpret_cast<String *>(&slot);
	EXPECT_EQ(text.text(), U"caf\u00e9");
	text.~String();
}

class Names : public EngineTest {};

TEST_F(Names, EqualTextsAreOneNameAndStaticNamesAreNotCountedAsLive) {
	auto make = get_proc<GDExtensionInterfaceStringNameNewWithLatin1Chars>("string_name_new_with_latin1_chars");
	Slot<8> a, b, kept;
	// The last argument marks a name as static; only the third name below is made that way.
	make(&a, "decode", false);
	make(&b, "decode", false);
	make(&kept, "decode", true);
	EXPECT_EQ(*as_name(&a), *as_name(&b));
	EXPECT_EQ(*as_name(&a), *as_name(&kept));
	// Three names exist but the count is 2, because the static one is left out. It is also not
	// destroyed in this test, unlike the other two.
	EXPECT_EQ(live_values().by_type[GDEXTENSION_VARIANT_TYPE_STRING_NAME], 2);
	auto destroy = get_proc<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
	destroy(&a);
	destroy(&b);
	EXPECT_EQ(as_name(&kept)->utf8(), "decode"); // the static name's entry outlives the others
}

// A name assigned from another holds its own reference to the shared entry:
// it keeps the text once the other is gone, and a name made again from that
// text is still the same name.
TEST_F(Names, AnAssignedNameOutlivesTheNameItWasAssignedFrom) {
	StringName kept("before");
	{
		const StringName source("after");
		// The source is destroyed at the closing brace, so the reads below depend on the reference
		// taken here.
		kept = source;
	}
	EXPECT_EQ(kept.utf8(), "after");
	EXPECT_EQ(kept, StringName("after"));
}

TEST_F(Names, StringAndStringNameConvertThroughTheirConstructors) {
	auto constructor = get_proc<GDExtensionInterfaceVariantGetPtrConstructor>("variant_get_ptr_constructor");
	String text("route");
	Slot<8> name, back;
	const GDExtensionConstTypePtr from_text[] = {&text};
	// Constructor 2 makes a StringName from a String here and a String from a StringName below.
	// The arguments are pointers to the typed values themselves, not to Variants.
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
