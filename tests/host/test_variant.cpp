/*
 * Checks how Variants are written as text, converted to and from typed values, and tied to the
 * objects they hold. Most tests look up an interface function by name; the conversion tests then
 * ask it for the converter of one type and run that on typed storage. Messages gathered by the
 * fixture are part of the expected result, so loops that compare them clear them for each case.
 * Where convert_value is checked as well, it must agree with the interface's converter. Values
 * built in raw Slots are destroyed by hand.
 */
#include "engine_fixture.hpp"

#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"
#include "qm_host/variant_text.hpp"

#include <cmath>

namespace qm::host::testing {
namespace {

class Variants : public EngineTest {};

TEST_F(Variants, StringifyGivesTheEnginesTextForms) {
	Array list;
	list.push_back(Variant(1));
	list.push_back(Variant("two"));
	Array escaped;
	// Quoting and escaping apply to texts inside a container: the same kind of value at the top
	// level is written bare, as the "text" case shows.
	escaped.push_back(Variant("it's \"q\" \\ \a\b\f\n\r\t\v"));
	escaped.push_back(Variant(StringName("n'")));
	Dictionary dict;
	dict.set(Variant("a"), Variant(1));
	// As a dictionary key this name is written "n", without the & that marks a StringName inside
	// an array.
	dict.set(Variant(StringName("n")), Variant(list));
	const std::vector<std::pair<Variant, std::string>> cases = {
		{Variant(), "<null>"},
		{Variant(true), "true"},
		{Variant(false), "false"},
		{Variant(-42), "-42"},
		{Variant(1.0), "1.0"},
		{Variant(0.25), "0.25"},
		{Variant(-0.0), "-0.0"},
		{Variant("text"), "text"},
		{Variant(StringName("name")), "name"},
		{Variant(Vector2{1.5f, -2}), "(1.5, -2.0)"},
		{Variant(Rect2{{0, 1}, {2, 3}}), "[P: (0.0, 1.0), S: (2.0, 3.0)]"},
		{Variant(list), "[1, \"two\"]"},
		{Variant(escaped), "[\"it\\'s \\\"q\\\" \\\\ \\a\\b\\f\\n\\r\\t\\v\", &\"n\\'\"]"},
		{Variant(dict), "{ \"a\": 1, \"n\": [1, \"two\"] }"},
		{Variant(Dictionary()), "{}"},
		{Variant(PackedByteArray(std::vector<uint8_t>{1, 255})), "[1, 255]"},
	};
	auto stringify_fn = get_proc<GDExtensionInterfaceVariantStringify>("variant_stringify");
	for (const auto &[value, text] : cases) {
		String out;
		stringify_fn(&value, &out);
		EXPECT_EQ(out.utf8(), text);
	}
}

TEST_F(Variants, ObjectsAndCallablesAreWrittenByClassEvenOnceFreed) {
	HostObject *node = make_object(*find_engine_class("Node"));
	// A Node is not reference counted, so this Variant does not keep it alive, and destroy_object
	// below ends it while both Variants still refer to it.
	const Variant held(node);
	const Variant hook(Callable(node->id, StringName("set_process")));
	EXPECT_EQ(stringify(held), "<Node#" + std::to_string(node->id) + ">");
	EXPECT_EQ(stringify(hook), "Node::set_process");
	destroy_object(node);
	// A writer that followed a stored pointer would read freed memory here. A freed object also
	// has a different text from a null one, which is checked last.
	EXPECT_EQ(stringify(held), "<Freed Object>");
	EXPECT_EQ(stringify(hook), "null::set_process");
	EXPECT_EQ(stringify(Variant(static_cast<HostObject *>(nullptr))), "<Object#null>");
}

TEST_F(Variants, StrictConversionsFollowTheEngineTable) {
	struct Case {
		VariantType from, to;
		bool allowed;
	};
	// The relation is neither symmetric nor transitive. Nil converts to Object but not to
	// Dictionary, while Dictionary converts to nil. A packed int array converts to Array, and
	// Array to a packed byte array, yet the direct step is refused. It is also narrower than the
	// converters: String to int is false here, although the int converter reads a text's digits.
	const std::vector<Case> cases = {
		{GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_FLOAT, true},
		{GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_VARIANT_TYPE_INT, true},
		{GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_INT, true},
		{GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_BOOL, false},
		{GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_STRING_NAME, true},
		{GDEXTENSION_VARIANT_TYPE_STRING_NAME, GDEXTENSION_VARIANT_TYPE_STRING, true},
		{GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_STRING, false},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, true},
		{GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, GDEXTENSION_VARIANT_TYPE_ARRAY, true},
		{GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, false},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, GDEXTENSION_VARIANT_TYPE_ARRAY, false},
		{GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_OBJECT, true},
		{GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_VARIANT_TYPE_DICTIONARY, false},
		{GDEXTENSION_VARIANT_TYPE_DICTIONARY, GDEXTENSION_VARIANT_TYPE_NIL, true},
		{GDEXTENSION_VARIANT_TYPE_FLOAT, GDEXTENSION_VARIANT_TYPE_BOOL, true},
		{GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_INT, false},
		{GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR4_ARRAY, GDEXTENSION_VARIANT_TYPE_ARRAY, true},
		{GDEXTENSION_VARIANT_TYPE_ARRAY, GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR4_ARRAY, true},
		{GDEXTENSION_VARIANT_TYPE_VECTOR2, GDEXTENSION_VARIANT_TYPE_RECT2, false},
	};
	auto convert = get_proc<GDExtensionInterfaceVariantCanConvertStrict>("variant_can_convert_strict");
	for (const Case &c : cases) {
		// The engine's bool, so exactly 1 or 0.
		EXPECT_EQ(convert(c.from, c.to), c.allowed ? 1 : 0) << variant_type_name(c.from) << " -> " << variant_type_name(c.to);
	}
}

TEST_F(Variants, TypedValuesGoInAndOutInTheirPtrcallLayouts) {
	auto from = get_proc<GDExtensionInterfaceGetVariantFromTypeConstructor>("get_variant_from_type_constructor");
	auto to = get_proc<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	// Raw storage for one Variant at a time. The converter constructs into it, so the old Variant
	// must be destroyed before the next one is built there.
	Slot<24> variant;
	uint8_t flag = 1;
	// Both directions take the destination first: from writes the Variant out of the typed value,
	// and to writes the typed value out of the Variant. A bool travels as one byte, a float as a
	// double and an int as 64 bits.
	from(GDEXTENSION_VARIANT_TYPE_BOOL)(&variant, &flag);
	EXPECT_EQ(stringify(*reinterpret_cast<Variant *>(&variant)), "true");
	reinterpret_cast<Variant *>(&variant)->~Variant();

	double number = 2.5;
	from(GDEXTENSION_VARIANT_TYPE_FLOAT)(&variant, &number);
	int64_t truncated = 0;
	to(GDEXTENSION_VARIANT_TYPE_INT)(&truncated, &variant);
	EXPECT_EQ(truncated, 2);
	reinterpret_cast<Variant *>(&variant)->~Variant();

	// An int becomes the double nearest to it, not a 32-bit float's (2^24 + 1
	// has no float); the typed arguments of engine methods convert the same.
	for (const auto &[value, expected] : std::vector<std::pair<Variant, double>>{{Variant(true), 1.0}, {Variant(int64_t(-3)), -3.0}, {Variant(int64_t(16777217)), 16777217.0}, {Variant(Vector2{1, 2}), 0.0}}) {
		// No case expects -1, so the 0.0 for the Vector2 has to come from the converter and cannot
		// be a leftover.
		double converted = -1;
		to(GDEXTENSION_VARIANT_TYPE_FLOAT)(&converted, const_cast<Variant *>(&value));
		EXPECT_EQ(converted, expected) << stringify(value);
		if (value.type() != GDEXTENSION_VARIANT_TYPE_VECTOR2) {
			EXPECT_EQ(convert_value(value, GDEXTENSION_VARIANT_TYPE_FLOAT).as<double>(), expected) << stringify(value);
		}
	}

	// Nil and the end marker of the type list have no converter in either direction. The four
	// lookups print one message apiece, hence the vector of four equal texts.
	EXPECT_EQ(from(GDEXTENSION_VARIANT_TYPE_NIL), nullptr);
	EXPECT_EQ(to(GDEXTENSION_VARIANT_TYPE_NIL), nullptr);
	EXPECT_EQ(from(GDEXTENSION_VARIANT_TYPE_VARIANT_MAX), nullptr);
	EXPECT_EQ(to(GDEXTENSION_VARIANT_TYPE_VARIANT_MAX), nullptr);
	EXPECT_EQ(messages().errors, std::vector<std::string>(4, "Getting Variant conversion function with invalid type"));
}

TEST_F(Variants, FloatsBecomeIntsAsTheEnginesProcessorConvertsThem) {
	auto to = get_proc<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	// Within range the fraction is cut toward zero, so -2.9 gives -2. Outside it the answer is
	// INT64_MIN on both sides and for NaN, not the nearest limit: 2^63, one past INT64_MAX, turns
	// negative. This matches the x86-64 conversion instruction; in C++ itself a cast of such a
	// double is undefined. -2^63 is in range and converts exactly.
	const std::vector<std::pair<double, int64_t>> cases = {
		{-2.9, -2},
		{9.2e18, 9200000000000000000},
		{-9223372036854775808.0, INT64_MIN},
		{9223372036854775808.0, INT64_MIN},
		{1e300, INT64_MIN},
		{-1e300, INT64_MIN},
		{INFINITY, INT64_MIN},
		{std::nan(""), INT64_MIN},
	};
	for (const auto &[number, expected] : cases) {
		Variant value(number);
		int64_t converted = 0;
		to(GDEXTENSION_VARIANT_TYPE_INT)(&converted, &value);
		EXPECT_EQ(converted, expected) << number;
		EXPECT_EQ(convert_value(value, GDEXTENSION_VARIANT_TYPE_INT).as<int64_t>(), expected) << number;
	}
}

// Any value reads as a bool by whether it is zero for its type; the number
// conversions of Variant construction agree on numbers.
TEST_F(Variants, ValuesBecomeBoolsWhenTheyAreNotZero) {
	auto to = get_proc<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	// Holds a single nil, to show that a container counts as zero by being empty and not by what
	// it contains. The dictionary below does the same with a nil value.
	Array one_element;
	one_element.push_back(Variant());
	Dictionary one_key;
	one_key.set(Variant("k"), Variant());
	// Negative zero equals zero and is false; NaN does not equal zero and is true. A text is false
	// only when empty, so "0" is true.
	const std::vector<std::pair<Variant, bool>> cases = {
		{ Variant(int64_t(0)), false },
		{ Variant(int64_t(1)), true },
		{ Variant(int64_t(-1)), true },
		{ Variant(int64_t(256)), true }, // no set bit in the low byte
		{ Variant(0.0), false },
		{ Variant(-0.0), false },
		{ Variant(0.25), true },
		{ Variant(std::nan("")), true },
		{ Variant(true), true },
		{ Variant(false), false },
		{ Variant(), false },
		{ Variant(""), false },
		{ Variant("0"), true },
		{ Variant(StringName("")), false },
		{ Variant(StringName("x")), true },
		{ Variant(Vector2{}), false },
		{ Variant(Vector2{ 0, 1 }), true },
		{ Variant(Array()), false },
		{ Variant(one_element), true },
		{ Variant(Dictionary()), false },
		{ Variant(one_key), true },
		{ Variant(PackedByteArray()), false },
		{ Variant(PackedByteArray(std::vector<uint8_t>{ 0 })), true },
		{ Variant(static_cast<HostObject *>(nullptr)), false },
	};
	for (const auto &[value, expected] : cases) {
		SCOPED_TRACE(stringify(value));
		// Starts at 2, which is neither answer, so a converter that writes nothing fails for true
		// and false alike.
		uint8_t converted = 2;
		to(GDEXTENSION_VARIANT_TYPE_BOOL)(&converted, const_cast<Variant *>(&value));
		EXPECT_EQ(converted, expected ? 1 : 0);
		if (value.type() == GDEXTENSION_VARIANT_TYPE_INT || value.type() == GDEXTENSION_VARIANT_TYPE_FLOAT) {
			EXPECT_EQ(convert_value(value, GDEXTENSION_VARIANT_TYPE_BOOL).as<bool>(), expected);
		}
	}
}

TEST_F(Variants, StringsBecomeIntsAsTheEngineReadsTheirDigits) {
	auto to = get_proc<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	// Digits are gathered and other characters skipped, up to a decimal point: "a1b2" gives 12 and
	// "12.9" gives 12. A minus flips the sign only while the number is still zero, so "0-5" gives
	// -5, "--5" flips twice to 5, and "7-3" ignores it and gives 73. A number out of range yields
	// the nearer limit and an error.
	const struct {
		const char *text;
		int64_t value;
		const char *error; // printed by the conversion, or null
	} cases[] = {
		{ "42", 42, nullptr },
		{ "-17", -17, nullptr },
		{ "", 0, nullptr },
		{ "12.9", 12, nullptr },
		{ "a1b2", 12, nullptr },
		{ "7-3", 73, nullptr },
		{ "0-5", -5, nullptr },
		{ "--5", 5, nullptr },
		{ "9223372036854775807", INT64_MAX, nullptr },
		{ "-9223372036854775808", INT64_MIN, nullptr },
		{ "92233720368547758070", INT64_MAX, "Cannot represent 92233720368547758070 as a 64-bit signed integer, since the value is too large." },
		{ "-92233720368547758090", INT64_MIN, "Cannot represent -92233720368547758090 as a 64-bit signed integer, since the value is too small." },
		// A leading zero is a digit the engine counts, so the last digit of
		// these is the first that it checks against the ends of the range.
		{ "09223372036854775807", INT64_MAX, nullptr },
		{ "09223372036854775808", INT64_MAX, "Cannot represent 09223372036854775808 as a 64-bit signed integer, since the value is too large." },
		{ "-09223372036854775808", INT64_MIN, nullptr },
		{ "-09223372036854775809", INT64_MIN, "Cannot represent -09223372036854775809 as a 64-bit signed integer, since the value is too small." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		clear_messages();
		Variant text(c.text);
		int64_t value = 0;
		to(GDEXTENSION_VARIANT_TYPE_INT)(&value, &text);
		EXPECT_EQ(value, c.value);
		// A null error demands that nothing was printed, so a limit reached exactly, such as
		// 9223372036854775807, must stay quiet.
		EXPECT_EQ(messages().errors, c.error ? std::vector<std::string>{ c.error } : std::vector<std::string>{});
	}
}

TEST_F(Variants, StringsBecomeFloatsAsTheEngineReadsThem) {
	auto to = get_proc<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	// Leading white space and one sign are accepted, and reading stops at the first character that
	// does not fit: "0x10" gives 0 and "1 2" gives 1. Only 18 digits count. For
	// 1000000000000000065 the last digit is taken as 0, and since doubles here lie 128 apart,
	// ...060 rounds down to 1e18 where ...065 would round up. Overflow to infinity is silent up to
	// an exponent of 511; the warning begins at 512.
	const struct {
		const char *text;
		double value;
		const char *warning; // printed by the conversion, or null
	} cases[] = {
		{ "2.5", 2.5, nullptr },
		{ " \t\n-1e3", -1000.0, nullptr },
		{ "+.5x", 0.5, nullptr },
		{ "1.5e-2", 0.015, nullptr },
		{ "7E+2", 700.0, nullptr },
		{ "1 2", 1.0, nullptr },
		{ "0x10", 0.0, nullptr },
		{ "abc", 0.0, nullptr },
		{ "", 0.0, nullptr },
		{ "1e", 1.0, nullptr },
		{ "2.5e", 25.0, nullptr }, // an exponent without digits leaves the digits unscaled
		{ "2.5e-", 25.0, nullptr },
		{ "1e400", INFINITY, nullptr },
		{ "1e-400", 0.0, nullptr },
		{ "1000000000000000065", 1e18, nullptr }, // the 19th digit is not read
		{ "1e511", INFINITY, nullptr },
		{ "1e512", INFINITY, "Exponent too high" },
		{ "1e600", INFINITY, "Exponent too high" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		clear_messages();
		Variant text(c.text);
		double value = -1;
		to(GDEXTENSION_VARIANT_TYPE_FLOAT)(&value, &text);
		EXPECT_EQ(value, c.value);
		EXPECT_EQ(messages().warnings, c.warning ? std::vector<std::string>{ c.warning } : std::vector<std::string>{});
	}
	// Kept out of the table because 0.0 == -0.0 holds, so EXPECT_EQ could not see the sign. A lone
	// minus has no digits but still gives a negative zero, which takes signbit to detect.
	Variant minus("-");
	double value = 1;
	to(GDEXTENSION_VARIANT_TYPE_FLOAT)(&value, &minus);
	EXPECT_TRUE(value == 0.0 && std::signbit(value)) << value;
}

// As the engine's Variant(const Object *): a Variant made from a new
// RefCounted object takes the reference it was made with (init_ref), and a
// copy takes one of its own.
TEST_F(Variants, AVariantHoldsAReferenceToARefCountedObject) {
	HostObject *object = make_object(*find_engine_class("RefCounted"));
	auto from = get_proc<GDExtensionInterfaceGetVariantFromTypeConstructor>("get_variant_from_type_constructor");
	Slot<24> held;
	// An object passes as a pointer to the object pointer, hence &object. The count stays at 1
	// because the Variant takes over the initial reference instead of adding a second.
	from(GDEXTENSION_VARIANT_TYPE_OBJECT)(&held, &object);
	EXPECT_EQ(object->refcount, 1);
	{
		// The inner scope ends the copy, which must give back just the one reference it took.
		const Variant copy(*reinterpret_cast<Variant *>(&held));
		EXPECT_EQ(object->refcount, 2);
	}
	EXPECT_EQ(object->refcount, 1);
	// Read before the Variant is destroyed: that drops the last reference and frees the object,
	// after which object->id could no longer be read.
	const uint64_t id = object->id;
	get_proc<GDExtensionInterfaceVariantDestroy>("variant_destroy")(&held);
	EXPECT_EQ(object_from_id(id), nullptr);
}

// The object conversion takes a Variant that holds an object (a null one
// too); any other Variant is the library's misuse, which the stand-in reports
// before it gives null.
TEST_F(Variants, OnlyAVariantHoldingAnObjectConvertsToAnObjectQuietly) {
	auto to = get_proc<GDExtensionInterfaceGetVariantToTypeConstructor>("get_variant_to_type_constructor");
	// A plain Object is not reference counted. The Variants in the table neither keep it alive nor
	// free it, so the test destroys it itself at the end.
	HostObject *object = make_object(*find_engine_class("Object"));
	const struct {
		const char *name;
		Variant value;
		HostObject *expected;
		const char *error;
	} cases[] = {
		{ "an object", Variant(object), object, nullptr },
		{ "a null object", Variant(static_cast<HostObject *>(nullptr)), nullptr, nullptr },
		{ "nil", Variant(), nullptr, "A Variant of type Nil was converted as an object; the object conversion takes only a Variant that holds one." },
		{ "an int", Variant(int64_t(1)), nullptr, "A Variant of type int was converted as an object; the object conversion takes only a Variant that holds one." },
		{ "a text", Variant("view"), nullptr, "A Variant of type String was converted as an object; the object conversion takes only a Variant that holds one." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		clear_messages();
		// Starting from the opposite of the expected pointer means that a null result must really
		// be written, in the error cases too.
		HostObject *converted = c.expected == nullptr ? object : nullptr; // not the answer
		to(GDEXTENSION_VARIANT_TYPE_OBJECT)(&converted, const_cast<Variant *>(&c.value));
		EXPECT_EQ(converted, c.expected);
		EXPECT_EQ(messages().errors, c.error ? std::vector<std::string>{ c.error } : std::vector<std::string>{});
	}
	destroy_object(object);
}

TEST_F(Variants, CallingAMethodOnANullObjectIsAnError) {
	auto call = get_proc<GDExtensionInterfaceVariantCall>("variant_call");
	Variant null_object(static_cast<HostObject *>(nullptr));
	// Object does have a get_class method, so the failure can only come from the null instance and
	// not from an unknown name.
	const StringName method("get_class");
	Slot<24> result;
	// Starts as OK, so the error checked below must have been set by the call.
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	call(&null_object, &method, nullptr, 0, &result, &error);
	EXPECT_EQ(error.error, GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL);
	// A failed call still constructs its result, as nil, and the caller has to destroy it as after
	// a successful one.
	EXPECT_TRUE(reinterpret_cast<Variant *>(&result)->is_nil());
	reinterpret_cast<Variant *>(&result)->~Variant();
}

TEST_F(Variants, PushWarningJoinsTheTextOfEveryArgument) {
	const StringName name("push_warning");
	auto get_utility = get_proc<GDExtensionInterfaceVariantGetPtrUtilityFunction>("variant_get_ptr_utility_function");
	// The name alone is not enough for the lookup: with a number that does not match, it gives
	// null.
	EXPECT_EQ(get_utility(&name, 1), nullptr);
	GDExtensionPtrUtilityFunction push_warning = get_utility(&name, 2648703342);
	// Asserted, not just expected, because the test goes on to call through this pointer.
	ASSERT_NE(push_warning, nullptr);
	const Variant a("state "), b(3), c(true);
	const GDExtensionConstTypePtr args[] = {&a, &b, &c};
	// The arguments are pointers to Variants, and the null in front is the place for a result,
	// which push_warning does not have. The texts are joined without a separator: the space in
	// "state 3true" belongs to the first argument.
	push_warning(nullptr, args, 3);
	EXPECT_EQ(messages().warnings, std::vector<std::string>{"state 3true"});
}

} // namespace
} // namespace qm::host::testing
