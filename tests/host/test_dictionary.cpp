/*
 * Checks how the host's Dictionary orders, compares, shares and copies its entries, both through
 * its C++ methods and through the GDExtension function pointers an extension would call. The
 * fixture looks up the two index functions by name, and the tests fetch constructors, destructors
 * and builtin methods the same way where they need them. Results are mostly compared as text made
 * by stringify, so entry order and key type show up in the expected strings.
 */
#include "engine_fixture.hpp"

#include "qm_host/variant_text.hpp"

#include <cmath>

namespace qm::host::testing {
namespace {

class Dictionaries : public EngineTest {
protected:
	// Looked up in the member initialisers, after the EngineTest base is constructed, and again
	// for each test because GoogleTest builds a new fixture object every time.
	GDExtensionInterfaceDictionaryOperatorIndex index = get_proc<GDExtensionInterfaceDictionaryOperatorIndex>("dictionary_operator_index");
	GDExtensionInterfaceDictionaryOperatorIndexConst index_const = get_proc<GDExtensionInterfaceDictionaryOperatorIndexConst>("dictionary_operator_index_const");

	// Returns the keys as text in the order entries() yields them, so a comparison checks order as
	// well as content.
	std::vector<std::string> keys(const Dictionary &p_dict) {
		std::vector<std::string> out;
		for (const auto &entry : p_dict.entries()) {
			out.push_back(stringify(entry.first));
		}
		return out;
	}
};

TEST_F(Dictionaries, KeepInsertionOrderAndReassignedKeysKeepTheirPlace) {
	Dictionary dict;
	for (const char *text : {"kind", "id", "payload"}) {
		// The index function returns a pointer to the value's slot and inserts the key if it is
		// missing, so writing through that pointer is how a value gets assigned.
		const Variant key(text);
		*static_cast<Variant *>(index(&dict, &key)) = Variant(1);
	}
	const Variant kind("kind");
	*static_cast<Variant *>(index(&dict, &kind)) = Variant(7);
	EXPECT_EQ(keys(dict), (std::vector<std::string>{"kind", "id", "payload"}));
	EXPECT_EQ(stringify(Variant(dict)), "{ \"kind\": 7, \"id\": 1, \"payload\": 1 }");

	// Erasing gives up the key's place: setting "kind" again appends it after "payload" instead of
	// returning it to the front.
	dict.erase(Variant("kind"));
	dict.set(Variant("kind"), Variant(2));
	EXPECT_EQ(keys(dict), (std::vector<std::string>{"id", "payload", "kind"}));
}

TEST_F(Dictionaries, StringAndStringNameKeysWithTheSameTextAreOneKey) {
	Dictionary dict;
	dict.set(Variant(StringName("name")), Variant(1));
	dict.set(Variant("name"), Variant(2));
	ASSERT_EQ(dict.size(), 1u);
	// The first set passed a StringName, yet the stored key must read back as a String.
	EXPECT_EQ(dict.entries().front().first.type(), GDEXTENSION_VARIANT_TYPE_STRING);
	EXPECT_EQ(dict.find(Variant(StringName("name")))->as<int64_t>(), 2);
	// Numbers of different types are different keys.
	dict.set(Variant(1), Variant("int"));
	dict.set(Variant(1.0), Variant("float"));
	// The three entries are "name", the integer 1 and the float 1.0.
	EXPECT_EQ(dict.size(), 3u);
}

TEST_F(Dictionaries, FloatKeysThatCompareEqualAreOneKeyAndSoAreNaNs) {
	Dictionary dict;
	dict.set(Variant(0.0), Variant("zero"));
	dict.set(Variant(-0.0), Variant("negative zero"));
	dict.set(Variant(std::nan("")), Variant("nan"));
	dict.set(Variant(-std::nan("")), Variant("another nan"));
	// The second set of each pair replaces only the value, so the zero key still prints as 0.0
	// although -0.0 was set last.
	EXPECT_EQ(keys(dict), (std::vector<std::string>{"0.0", "nan"}));
	EXPECT_EQ(dict.find(Variant(-0.0))->as<String>().utf8(), "negative zero");
	EXPECT_EQ(dict.find(Variant(std::nan("")))->as<String>().utf8(), "another nan");
	EXPECT_TRUE(dict.erase(Variant(-0.0)));
	EXPECT_EQ(dict.find(Variant(0.0)), nullptr);
}

// The engine compares Rect2 keys field by field (position x and y, then size
// x and y, NaN equal to NaN): a rect that differs in any one field is a key
// of its own, and the same fields are the same key.
TEST_F(Dictionaries, Rect2KeysAreOneKeyOnlyWhenEveryFieldIsTheSame) {
	const float nan = std::nanf("");
	// The NaN height makes the last case meaningful: with plain float comparison NaN differs from
	// itself, and identical rects would count as two keys.
	const Rect2 first{{1, 2}, {3, nan}};
	const struct {
		const char *name;
		Rect2 second;
		size_t keys;
	} cases[] = {
		{"another x", {{9, 2}, {3, nan}}, 2},
		{"another y", {{1, 9}, {3, nan}}, 2},
		{"another width", {{1, 2}, {9, nan}}, 2},
		{"another height", {{1, 2}, {3, 4}}, 2},
		{"the same fields", {{1, 2}, {3, nan}}, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Dictionary dict;
		dict.set(Variant(first), Variant("first"));
		dict.set(Variant(c.second), Variant("second"));
		EXPECT_EQ(dict.size(), c.keys);
		// With two keys the first rect keeps its own value; with one, the second set has
		// overwritten it.
		EXPECT_EQ(dict.find(Variant(first))->as<String>().utf8(), c.keys == 2 ? "first" : "second");
	}
}

TEST_F(Dictionaries, IndexInsertsAMissingKeyAsNilWhileTheConstIndexReportsIt) {
	Dictionary dict;
	const Variant key("missing");
	auto *found = static_cast<const Variant *>(index_const(&dict, &key));
	ASSERT_NE(found, nullptr);
	EXPECT_TRUE(found->is_nil());
	EXPECT_EQ(dict.size(), 0u);
	// Comparing the whole list also proves that the const lookup reported exactly one error.
	EXPECT_EQ(messages().errors, std::vector<std::string>{"Bug: Dictionary::operator[] used when there was no value for the given key, please report."});

	auto *inserted = static_cast<Variant *>(index(&dict, &key));
	EXPECT_TRUE(inserted->is_nil());
	EXPECT_EQ(dict.size(), 1u);
	// Still the one error from the const lookup: the inserting index reports nothing.
	EXPECT_EQ(messages().errors.size(), 1u);
}

TEST_F(Dictionaries, CopiesShareOneDictionaryAndDuplicateDoesNot) {
	Dictionary original;
	// Raw storage for a Dictionary that the pointer constructor builds in place, so the matching
	// destructor has to be called by hand once the last use of shared is over.
	Slot<8> copy;
	const GDExtensionConstTypePtr from[] = {&original};
	get_proc<GDExtensionInterfaceVariantGetPtrConstructor>("variant_get_ptr_constructor")(GDEXTENSION_VARIANT_TYPE_DICTIONARY, 1)(&copy, from);
	Dictionary &shared = *reinterpret_cast<Dictionary *>(&copy);
	shared.set(Variant("a"), Variant(1));
	EXPECT_EQ(original.size(), 1u);
	Dictionary separate = original.duplicate(false);
	separate.set(Variant("b"), Variant(2));
	// The duplicate now holds "a" and "b", while the original still holds only "a".
	EXPECT_EQ(original.size(), 1u);
	get_proc<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(GDEXTENSION_VARIANT_TYPE_DICTIONARY)(&copy);
}

TEST_F(Dictionaries, OnlyADeepDuplicateCopiesTheContainersInside) {
	Dictionary inner;
	Array list;
	Dictionary outer;
	outer.set(Variant("inner"), Variant(inner));
	outer.set(Variant("list"), Variant(list));
	const StringName name("duplicate");
	GDExtensionPtrBuiltInMethod duplicate = get_proc<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method")(GDEXTENSION_VARIANT_TYPE_DICTIONARY, &name, 830099069);
	ASSERT_NE(duplicate, nullptr);
	// Calls the builtin through its pointer convention: each argument is passed by address, and
	// the result is written into an already constructed Dictionary.
	const auto duplicated = [&](uint8_t p_deep) {
		Dictionary out;
		const GDExtensionConstTypePtr args[] = {&p_deep};
		duplicate(&outer, args, &out, 1);
		return out;
	};
	const Dictionary shallow = duplicated(0);
	const Dictionary deep = duplicated(1);
	// The containers are changed only after both duplicates exist. Filled earlier, their contents
	// would appear in the deep copy too, and the two results would no longer differ.
	inner.set(Variant("k"), Variant(1));
	list.push_back(Variant(2));
	EXPECT_EQ(stringify(Variant(shallow)), "{ \"inner\": { \"k\": 1 }, \"list\": [2] }");
	EXPECT_EQ(stringify(Variant(deep)), "{ \"inner\": {}, \"list\": [] }");
}

TEST_F(Dictionaries, BuiltinMethodsAnswerOnlyToTheirApiHash) {
	auto method = get_proc<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method");
	const StringName keys_name("keys");
	// The name is right but the hash is not, so the lookup must return null rather than a method
	// with another signature.
	EXPECT_EQ(method(GDEXTENSION_VARIANT_TYPE_DICTIONARY, &keys_name, 1234), nullptr);
	GDExtensionPtrBuiltInMethod keys_method = method(GDEXTENSION_VARIANT_TYPE_DICTIONARY, &keys_name, 4144163970);
	ASSERT_NE(keys_method, nullptr);
	Dictionary dict;
	dict.set(Variant("z"), Variant(1));
	dict.set(Variant("a"), Variant(2));
	Array out;
	keys_method(&dict, nullptr, &out, 0);
	// Insertion order again: sorted keys would put "a" first.
	EXPECT_EQ(stringify(Variant(out)), "[\"z\", \"a\"]");
}

} // namespace
} // namespace qm::host::testing
