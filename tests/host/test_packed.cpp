/*
 * Drives the array types through engine interface functions fetched by name, handing them raw
 * pointers as an extension would. The results are compared with what the host's own objects hold.
 * The tests cover when copies stop sharing a buffer, how far an element pointer reaches, what a
 * bad index gives, and how built-in methods return their answers.
 */
#include "engine_fixture.hpp"

namespace qm::host::testing {
namespace {

class PackedArrays : public EngineTest {
protected:
	GDExtensionInterfacePackedByteArrayOperatorIndex index = get_proc<GDExtensionInterfacePackedByteArrayOperatorIndex>("packed_byte_array_operator_index");
	GDExtensionInterfacePackedByteArrayOperatorIndexConst index_const = get_proc<GDExtensionInterfacePackedByteArrayOperatorIndexConst>("packed_byte_array_operator_index_const");
};

TEST_F(PackedArrays, CopiesShareUntilOneIsWrittenThroughTheIndex) {
	PackedByteArray original(std::vector<uint8_t>{1, 2, 3});
	PackedByteArray copy = original;
	EXPECT_EQ(index_const(&original, 0), index_const(&copy, 0));

	// A later write through the raw pointer is invisible to the array, so asking for the writable
	// pointer must itself separate the copy. The shared address therefore has to be compared
	// before this call.
	uint8_t *first = index(&copy, 0);
	first[0] = 9;
	EXPECT_NE(index_const(&original, 0), index_const(&copy, 0));
	EXPECT_EQ(original.values(), (std::vector<uint8_t>{1, 2, 3}));
	EXPECT_EQ(copy.values(), (std::vector<uint8_t>{9, 2, 3}));
}

TEST_F(PackedArrays, ElementZeroCoversTheWholeContiguousBuffer) {
	PackedInt32Array values;
	const StringName resize_name("resize");
	auto resize = get_proc<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method")(GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY, &resize_name, 848867239);
	ASSERT_NE(resize, nullptr);
	const int64_t size = 1000;
	// Starts at a value other than success, so the 0 below proves that the call wrote its return
	// slot.
	int64_t error = -1;
	const GDExtensionConstTypePtr args[] = {&size};
	resize(&values, args, &error, 1);
	EXPECT_EQ(error, 0);
	int32_t *data = get_proc<GDExtensionInterfacePackedInt32ArrayOperatorIndex>("packed_int32_array_operator_index")(&values, 0);
	for (int32_t i = 0; i < size; ++i) {
		data[i] = i * 3;
	}
	// The last of 1000 elements, written through element 0's pointer: 999 * 3 = 2997.
	EXPECT_EQ(values.values()[999], 2997);
}

TEST_F(PackedArrays, OutOfRangeIndicesGiveNullForEveryContainer) {
	PackedByteArray bytes(std::vector<uint8_t>{1});
	PackedInt64Array longs;
	PackedStringArray strings(std::vector<String>{String("a")});
	Array array;
	array.push_back(Variant(1));
	// The filled containers hold one element, so -1 and 1 lie just outside on either side; the
	// empty one already fails at 0.
	for (int64_t i : {int64_t(-1), int64_t(1)}) {
		SCOPED_TRACE(i);
		EXPECT_EQ(index(&bytes, i), nullptr);
		EXPECT_EQ(index_const(&bytes, i), nullptr);
		EXPECT_EQ(get_proc<GDExtensionInterfacePackedInt64ArrayOperatorIndex>("packed_int64_array_operator_index")(&longs, 0), nullptr);
		EXPECT_EQ(get_proc<GDExtensionInterfacePackedStringArrayOperatorIndex>("packed_string_array_operator_index")(&strings, i), nullptr);
		EXPECT_EQ(get_proc<GDExtensionInterfaceArrayOperatorIndex>("array_operator_index")(&array, i), nullptr);
		EXPECT_EQ(get_proc<GDExtensionInterfaceArrayOperatorIndexConst>("array_operator_index_const")(&array, i), nullptr);
	}
	EXPECT_EQ(messages().errors, std::vector<std::string>{});
}

TEST_F(PackedArrays, AppendAnswersFalseOnSuccessAsTheEngineDoes) {
	PackedStringArray strings;
	const StringName append_name("append");
	auto append = get_proc<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method")(GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, &append_name, 816187996);
	ASSERT_NE(append, nullptr);
	String item("x");
	uint8_t failed = 1;
	const GDExtensionConstTypePtr args[] = {&item};
	append(&strings, args, &failed, 1);
	EXPECT_EQ(failed, 0);
	ASSERT_EQ(strings.size(), 1u);
	EXPECT_EQ(strings.values()[0].utf8(), "x");
}

} // namespace
} // namespace qm::host::testing
