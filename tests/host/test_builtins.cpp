/*
 * Checks builtin methods of arrays, rectangles and callables through the same untyped pointers
 * that a library gets. Each test fetches a function, passes it pointers to the value, the
 * arguments and the result, and compares what was written. The fixture then checks that no engine
 * value or object is left, so a test must destroy the objects it creates.
 */
#include "engine_fixture.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/variant_text.hpp"

namespace qm::host::testing {
namespace {

// Builtin methods as a library calls them: looked up by type, name and hash,
// then called on the value's storage.
class Builtins : public EngineTest {
protected:
	// The temporary name is needed only for the lookup. An unknown type, name or hash is expected
	// to give null, so each test asserts on the pointer before calling it.
	static GDExtensionPtrBuiltInMethod method(GDExtensionVariantType p_type, const char *p_name, GDExtensionInt p_hash) {
		const StringName name(p_name);
		return get_proc<GDExtensionInterfaceVariantGetPtrBuiltinMethod>("variant_get_ptr_builtin_method")(p_type, &name, p_hash);
	}
};

TEST_F(Builtins, ResizeTakesAnySizeFromZeroUpAndRefusesANegativeOne) {
	GDExtensionPtrBuiltInMethod resize_array = method(GDEXTENSION_VARIANT_TYPE_ARRAY, "resize", 848867239);
	GDExtensionPtrBuiltInMethod resize_bytes = method(GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY, "resize", 848867239);
	ASSERT_NE(resize_array, nullptr);
	ASSERT_NE(resize_bytes, nullptr);
	Array array;
	PackedByteArray bytes;
	struct Case {
		int64_t size;
		int64_t error; // 31: invalid parameter
		size_t after;
	};
	// The rows build on each other because both containers live across the loop: the refused -1
	// must leave the size 2 set by the row before it.
	for (const Case &c : std::vector<Case>{{3, 0, 3}, {0, 0, 0}, {2, 0, 2}, {-1, 31, 2}}) {
		SCOPED_TRACE(c.size);
		const GDExtensionConstTypePtr args[] = {&c.size};
		// Starts at a value no row expects, so a method that writes no result is noticed.
		int64_t error = -1;
		resize_array(&array, args, &error, 1);
		EXPECT_EQ(error, c.error);
		EXPECT_EQ(array.size(), c.after);
		error = -1;
		resize_bytes(&bytes, args, &error, 1);
		EXPECT_EQ(error, c.error);
		EXPECT_EQ(bytes.size(), c.after);
	}
	EXPECT_EQ(stringify(Variant(array)), "[<null>, <null>]");
}

TEST_F(Builtins, RectanglesThatOnlyTouchHaveNoIntersection) {
	GDExtensionPtrBuiltInMethod intersection = method(GDEXTENSION_VARIANT_TYPE_RECT2, "intersection", 2282977743);
	ASSERT_NE(intersection, nullptr);
	const Rect2 base{{0, 0}, {10, 10}};
	struct Case {
		const char *name;
		Rect2 other;
		const char *expected;
	};
	const std::vector<Case> cases = {
		{"overlapping", {{5, -5}, {10, 10}}, "[P: (5.0, 0.0), S: (5.0, 5.0)]"},
		{"inside", {{2, 3}, {1, 1}}, "[P: (2.0, 3.0), S: (1.0, 1.0)]"},
		{"touching on the right", {{10, 0}, {5, 5}}, "[P: (0.0, 0.0), S: (0.0, 0.0)]"},
		{"touching on the left", {{-5, 0}, {5, 5}}, "[P: (0.0, 0.0), S: (0.0, 0.0)]"},
		{"touching below", {{0, 10}, {5, 5}}, "[P: (0.0, 0.0), S: (0.0, 0.0)]"},
		{"touching above", {{0, -5}, {5, 5}}, "[P: (0.0, 0.0), S: (0.0, 0.0)]"},
		{"apart", {{20, 20}, {1, 1}}, "[P: (0.0, 0.0), S: (0.0, 0.0)]"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rect2 self = base;
		// No row expects this rectangle, so an unwritten result fails. In the first row x spans 5
		// to 10 and y spans 0 to 5, giving position (5, 0) and size (5, 5).
		Rect2 out{{-1, -1}, {-1, -1}};
		const GDExtensionConstTypePtr args[] = {&c.other};
		intersection(&self, args, &out, 1);
		EXPECT_EQ(stringify(Variant(out)), c.expected);
	}
}

TEST_F(Builtins, ACallableIsValidWhileItsObjectLivesAndHasTheMethod) {
	GDExtensionPtrBuiltInMethod is_valid = method(GDEXTENSION_VARIANT_TYPE_CALLABLE, "is_valid", 3918633141);
	ASSERT_NE(is_valid, nullptr);
	HostObject *node = instantiate("Node");
	ASSERT_NE(node, nullptr);
	const auto valid = [&](const Callable &p_callable) {
		// Neither true nor false, so an unwritten answer matches no expectation.
		uint8_t out = 2;
		Callable self = p_callable;
		is_valid(&self, nullptr, &out, 0);
		return out;
	};
	const Callable engine_method(node->id, StringName("set_process"));
	EXPECT_EQ(valid(engine_method), 1);
	EXPECT_EQ(valid(Callable(node->id, StringName("queue_redraw"))), 0) << "a CanvasItem method, not a Node's";
	EXPECT_EQ(valid(Callable()), 0);
	// The Callable was built from the object's id, not its pointer, so it can still be asked after
	// the object is gone.
	destroy_object(node);
	EXPECT_EQ(valid(engine_method), 0);
}

} // namespace
} // namespace qm::host::testing
