/*
 * Implements the built-in value types' constructors, destructors, methods, comparisons and Variant
 * conversions as functions on untyped memory, together with three utility functions. The lookups
 * in the lower half turn a type with an index, a name and hash, or an operator into a pointer to a
 * Counted wrapper, or null when nothing matches. Callers then pass raw pointers, and the functions
 * cast them without checking, so the type asked for at lookup must match the memory passed later.
 * Constructors build into raw storage, whereas builtin methods assign into a return slot that must
 * already hold a live value. Calls on a Variant go through call_builtin, which shares the method
 * table with builtin_method but finds entries without a hash.
 */
#include "qm_host/builtins.hpp"

#include "counted.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/object.hpp"
#include "qm_host/unicode.hpp"
#include "qm_host/variant_text.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace qm::host {
namespace {

using Args = const GDExtensionConstTypePtr *;

// Reads argument p_index in place: p_args holds pointers to values, not the values. T has to be
// exactly the layout the caller used (int64_t for ints, double for floats, uint8_t for bools,
// HostObject * for object slots), since nothing here can detect a mismatch.
template <class T>
const T &in(Args p_args, int p_index) {
	return *static_cast<const T *>(p_args[p_index]);
}

// Bools travel as a single byte holding 0 or 1, so only one byte of the return slot is written.
void set_bool(void *r_ret, bool p_value) {
	*static_cast<uint8_t *>(r_ret) = p_value ? 1 : 0;
}

// Ints are always returned at 64-bit width; narrower results such as sizes and error codes are
// widened first so the whole slot is filled.
void set_int(void *r_ret, int64_t p_value) {
	*static_cast<int64_t *>(r_ret) = p_value;
}

// ---- constructors and destructors

template <class T>
void construct_default(GDExtensionUninitializedTypePtr p_base, Args) {
	// Placement new, because p_base is raw storage. Assigning instead would run operator= on an
	// object that was never constructed.
	new (p_base) T();
}

// For Array and Dictionary this copies the handle, so the new value shares its contents with the
// argument; for String it copies the characters.
template <class T>
void construct_copy(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	new (p_base) T(in<T>(p_args, 0));
}

// Ends the value's lifetime but leaves its storage alone, which belongs to the caller. It must run
// exactly once for each constructed value, or the live value counts and shared references go out
// of balance.
template <class T>
void destroy(GDExtensionTypePtr p_base) {
	static_cast<T *>(p_base)->~T();
}

// Goes through the text, because a String owns its own characters while a StringName points to a
// shared interned entry.
void string_from_name(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	new (p_base) String(in<StringName>(p_args, 0).text());
}

// The reverse of string_from_name: the text is interned, so two names made from equal Strings
// compare equal by identity.
void name_from_string(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	new (p_base) StringName(std::u32string_view(in<String>(p_args, 0).text()));
}

// Binds a method name to an object by id, not by pointer, so the Callable can outlive its target.
void callable_from_method(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	// The argument is a slot that contains the object pointer, hence the extra level of
	// indirection in the type.
	HostObject *object = in<HostObject *>(p_args, 0);
	// A null object becomes id 0, which is the value Callable::is_null tests for.
	new (p_base) Callable(object ? object->id : 0, in<StringName>(p_args, 1));
}

// Float arguments arrive as doubles, while Vector2 stores 32-bit floats, so each component is
// narrowed and may lose precision.
void vector2_from_floats(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	new (p_base) Vector2{static_cast<float>(in<double>(p_args, 0)), static_cast<float>(in<double>(p_args, 1))};
}

// Takes position first and size second; the second vector is not the far corner.
void rect2_from_vectors(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	new (p_base) Rect2{in<Vector2>(p_args, 0), in<Vector2>(p_args, 1)};
}

// The four doubles are x, y, width and height, in that order.
void rect2_from_floats(GDExtensionUninitializedTypePtr p_base, Args p_args) {
	new (p_base) Rect2{{static_cast<float>(in<double>(p_args, 0)), static_cast<float>(in<double>(p_args, 1))},
		{static_cast<float>(in<double>(p_args, 2)), static_cast<float>(in<double>(p_args, 3))}};
}

// ---- builtin methods

void dictionary_size(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	set_int(r_ret, static_cast<int64_t>(static_cast<Dictionary *>(p_base)->size()));
}

void dictionary_is_empty(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	// Answers with a bool byte, unlike size, which fills eight bytes, so the caller's return slot
	// must fit the method it looked up.
	set_bool(r_ret, static_cast<Dictionary *>(p_base)->size() == 0);
}

void dictionary_has(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	// Tests whether an entry was found, not what it holds, so a key stored with a nil value still
	// counts as present.
	set_bool(r_ret, static_cast<Dictionary *>(p_base)->find(in<Variant>(p_args, 0)) != nullptr);
}

// Gathers keys into a fresh Array, then assigns it over r_ret. The assignment releases whatever
// the return slot held, which is why that slot must already be a constructed Array.
void dictionary_keys(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	Array keys;
	// dictionary_values walks the same entries in the same order, so index i of keys and index i
	// of values belong together as long as the dictionary is not changed between the two calls.
	for (const auto &entry : static_cast<Dictionary *>(p_base)->entries()) {
		keys.push_back(entry.first);
	}
	*static_cast<Array *>(r_ret) = keys;
}

void dictionary_values(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	Array values;
	for (const auto &entry : static_cast<Dictionary *>(p_base)->entries()) {
		values.push_back(entry.second);
	}
	*static_cast<Array *>(r_ret) = values;
}

void dictionary_erase(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	// The result tells whether erase reported a removal, so a caller can distinguish a missing key
	// from a deleted one.
	set_bool(r_ret, static_cast<Dictionary *>(p_base)->erase(in<Variant>(p_args, 0)));
}

// Has no return value and leaves the return pointer unnamed; its table entry says has_return false
// to match.
void dictionary_clear(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr, int32_t) {
	static_cast<Dictionary *>(p_base)->clear();
}

void dictionary_duplicate(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t p_count) {
	// The argument count is checked before the argument is read, so a call with no arguments makes
	// a shallow copy and never touches p_args.
	const bool deep = p_count > 0 && in<uint8_t>(p_args, 0) != 0;
	*static_cast<Dictionary *>(r_ret) = static_cast<Dictionary *>(p_base)->duplicate(deep);
}

void array_size(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	set_int(r_ret, static_cast<int64_t>(static_cast<Array *>(p_base)->size()));
}

void array_push_back(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr, int32_t) {
	// Serves both "append" and "push_back" in the method table, and writes nothing to the return
	// slot.
	static_cast<Array *>(p_base)->push_back(in<Variant>(p_args, 0));
}

void array_resize(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	const int64_t size = in<int64_t>(p_args, 0);
	// Must come before the cast: -1 as size_t would be the largest possible size. A refused resize
	// leaves the array as it was and returns 31, while success returns 0.
	if (size < 0) {
		set_int(r_ret, 31); // ERR_INVALID_PARAMETER
		return;
	}
	static_cast<Array *>(p_base)->resize(static_cast<size_t>(size));
	set_int(r_ret, 0);
}

void array_clear(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr, int32_t) {
	static_cast<Array *>(p_base)->clear();
}

// Valid means that the target still exists and has a method of this name. That is stricter than
// "not null": a Callable whose object was freed keeps its id, so it is not null but is not valid
// either.
bool callable_valid(const Callable &p_callable) {
	HostObject *target = object_from_id(p_callable.object_id());
	return target != nullptr && object_has_method(*target, p_callable.method().utf8());
}

void callable_is_valid(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	set_bool(r_ret, callable_valid(*static_cast<Callable *>(p_base)));
}

void callable_is_null(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	// Looks only at the stored id and does not ask whether the object is still alive.
	set_bool(r_ret, static_cast<Callable *>(p_base)->is_null());
}

// Looks the object up by id at the time of the call, so the result reflects whether the target
// exists now, not when the Callable was made.
void callable_get_object(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	*static_cast<HostObject **>(r_ret) = object_from_id(static_cast<Callable *>(p_base)->object_id());
}

// Vararg: the arguments are Variants and so is the return.
void callable_call(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t p_count) {
	// This function signature has no place for a call error, so the outcome stays in this local. A
	// "call" made through call_builtin takes a separate path that does report it.
	GDExtensionCallError error{};
	*static_cast<Variant *>(r_ret) = call_callable(*static_cast<Callable *>(p_base), reinterpret_cast<const Variant *const *>(p_args), p_count, error);
}

void callable_callv(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	const Array &arguments = in<Array>(p_args, 0);
	// call_callable expects an array of pointers to Variants, so pointers to the array's own items
	// are collected and no item is copied.
	std::vector<const Variant *> pointers;
	for (const Variant &item : arguments.items()) {
		pointers.push_back(&item);
	}
	GDExtensionCallError error{};
	*static_cast<Variant *>(r_ret) = call_callable(*static_cast<Callable *>(p_base), pointers.data(), static_cast<int64_t>(pointers.size()), error);
}

// The result holds the encoded bytes with no terminating zero, so its size can differ from
// string_length: "é" has length 1 but gives 2 bytes.
void string_to_utf8_buffer(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	const std::string bytes = static_cast<String *>(p_base)->utf8();
	*static_cast<PackedByteArray *>(r_ret) = PackedByteArray(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void string_length(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	// Counts char32_t units, one for each code point, not UTF-8 bytes.
	set_int(r_ret, static_cast<int64_t>(static_cast<String *>(p_base)->text().size()));
}

// One body serves every packed type; the template argument decides which type p_base is read as,
// and it has to agree with the type tag in the table row.
template <class P>
void packed_size(GDExtensionTypePtr p_base, Args, GDExtensionTypePtr r_ret, int32_t) {
	set_int(r_ret, static_cast<int64_t>(static_cast<P *>(p_base)->size()));
}

template <class P>
void packed_resize(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	// Sizes come in as signed 64-bit ints, so a negative one is refused before the cast can turn
	// it into a huge count.
	const int64_t size = in<int64_t>(p_args, 0);
	if (size < 0) {
		set_int(r_ret, 31); // ERR_INVALID_PARAMETER
		return;
	}
	// Detaches from any sharing copies first, so they keep their old size. Elements added by
	// growth are zero, or empty Strings in a PackedStringArray.
	static_cast<P *>(p_base)->resize(static_cast<size_t>(size));
	set_int(r_ret, 0);
}

// Appends one element, choosing how to read the argument from the element type.
template <class P>
void packed_push_back(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	using T = typename P::value_type;
	// Strings are passed as String values, whereas integer elements of any width are passed as
	// int64_t.
	if constexpr (std::is_same_v<T, String>) {
		static_cast<P *>(p_base)->push_back(in<String>(p_args, 0));
	} else {
		// The 64-bit argument is narrowed to the element width and keeps only its low bits:
		// appending 300 to a PackedByteArray stores 44 (300 - 256).
		static_cast<P *>(p_base)->push_back(static_cast<T>(in<int64_t>(p_args, 0)));
	}
	set_bool(r_ret, false); // the engine answers false on success
}

// Computes the common area of two rectangles. For (0,0) size (10,10) and (5,5) size (10,10), the
// far corners are (10,10) and (15,15), so the result is position (5,5) with size (5,5).
void rect2_intersection(GDExtensionTypePtr p_base, Args p_args, GDExtensionTypePtr r_ret, int32_t) {
	const Rect2 &a = *static_cast<Rect2 *>(p_base);
	const Rect2 &b = in<Rect2>(p_args, 0);
	// Starts as all zeros, which is the answer when the rectangles do not overlap. Being a local,
	// it also lets r_ret be the same storage as an input, since both are fully read before the
	// write.
	Rect2 out;
	const float ax2 = a.position.x + a.size.x, ay2 = a.position.y + a.size.y;
	const float bx2 = b.position.x + b.size.x, by2 = b.position.y + b.size.y;
	// The comparisons are strict, so rectangles that only share an edge do not overlap: with a
	// ending at x = 10 and b starting at x = 10, 10 > 10 fails and the result stays zero.
	const bool overlap = a.position.x < bx2 && ax2 > b.position.x && a.position.y < by2 && ay2 > b.position.y;
	if (overlap) {
		out.position = {std::max(a.position.x, b.position.x), std::max(a.position.y, b.position.y)};
		out.size = {std::min(ax2, bx2) - out.position.x, std::min(ay2, by2) - out.position.y};
	}
	*static_cast<Rect2 *>(r_ret) = out;
}

// One callable method of a type. The first three fields identify it for builtin_method; the rest
// describe its signature, so that call_builtin can convert between Variants and the raw layouts
// the function expects.
struct MethodEntry {
	VariantType type;
	const char *name;
	// Must match the hash the caller asks for. Rows with different names can share one, as "keys"
	// and "values" do.
	uint32_t hash;
	GDExtensionPtrBuiltInMethod function;
	// A NIL entry here stands for an argument passed as a Variant of whatever type, as with the
	// key of "has" and "erase".
	std::vector<VariantType> arguments; // for calls through a Variant
	// When false the function does not write its return slot, so nothing may be read from it.
	bool has_return;
	VariantType return_type; // NIL with has_return: a Variant
	// When true the function takes Variant pointers and the caller's own argument count, instead
	// of the fixed list in arguments.
	bool vararg = false;
};

// Short names that keep the table rows readable. kNil has two uses there: as an argument or return
// type it means a Variant, and in rows with has_return false it is only a filler.
constexpr VariantType kNil = GDEXTENSION_VARIANT_TYPE_NIL;
constexpr VariantType kBool = GDEXTENSION_VARIANT_TYPE_BOOL;
constexpr VariantType kInt = GDEXTENSION_VARIANT_TYPE_INT;
constexpr VariantType kDict = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
constexpr VariantType kArray = GDEXTENSION_VARIANT_TYPE_ARRAY;
constexpr VariantType kCallable = GDEXTENSION_VARIANT_TYPE_CALLABLE;
constexpr VariantType kString = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr VariantType kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
constexpr VariantType kInt32s = GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY;
constexpr VariantType kInt64s = GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY;
constexpr VariantType kStrings = GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY;
constexpr VariantType kRect2 = GDEXTENSION_VARIANT_TYPE_RECT2;
constexpr VariantType kObject = GDEXTENSION_VARIANT_TYPE_OBJECT;

// Class and method name must be string literals, because they are joined at compile time into a
// label such as "Array.append" that is a template argument. Two rows that use the same function
// therefore still get separate wrappers. The variadic part carries the remaining MethodEntry
// fields in declaration order.
#define QM_METHOD(m_type, m_class, m_name, m_hash, m_fn, ...) \
	MethodEntry { m_type, m_name, m_hash, &Counted<m_class "." m_name, m_fn>::call, __VA_ARGS__ }

// The list of supported methods, built on first use and shared by builtin_method and call_builtin.
// A new method needs a row here, and its argument and return types must match how its function
// reads p_args and writes r_ret, since the compiler cannot check that.
const std::vector<MethodEntry> &method_table() {
	static const std::vector<MethodEntry> table = {
		QM_METHOD(kDict, "Dictionary", "size", 3173160232u, dictionary_size, {}, true, kInt),
		QM_METHOD(kDict, "Dictionary", "is_empty", 3918633141u, dictionary_is_empty, {}, true, kBool),
		QM_METHOD(kDict, "Dictionary", "has", 3680194679u, dictionary_has, { kNil }, true, kBool),
		QM_METHOD(kDict, "Dictionary", "keys", 4144163970u, dictionary_keys, {}, true, kArray),
		QM_METHOD(kDict, "Dictionary", "values", 4144163970u, dictionary_values, {}, true, kArray),
		QM_METHOD(kDict, "Dictionary", "erase", 1776646889u, dictionary_erase, { kNil }, true, kBool),
		QM_METHOD(kDict, "Dictionary", "clear", 3218959716u, dictionary_clear, {}, false, kNil),
		QM_METHOD(kDict, "Dictionary", "duplicate", 830099069u, dictionary_duplicate, { kBool }, true, kDict),
		QM_METHOD(kArray, "Array", "size", 3173160232u, array_size, {}, true, kInt),
		QM_METHOD(kArray, "Array", "append", 3316032543u, array_push_back, { kNil }, false, kNil),
		QM_METHOD(kArray, "Array", "push_back", 3316032543u, array_push_back, { kNil }, false, kNil),
		QM_METHOD(kArray, "Array", "resize", 848867239u, array_resize, { kInt }, true, kInt),
		QM_METHOD(kArray, "Array", "clear", 3218959716u, array_clear, {}, false, kNil),
		QM_METHOD(kCallable, "Callable", "is_valid", 3918633141u, callable_is_valid, {}, true, kBool),
		QM_METHOD(kCallable, "Callable", "get_object", 4008621732u, callable_get_object, {}, true, kObject),
		QM_METHOD(kCallable, "Callable", "call", 3643564216u, callable_call, {}, true, kNil, true),
		QM_METHOD(kCallable, "Callable", "callv", 413578926u, callable_callv, { kArray }, true, kNil),
		QM_METHOD(kCallable, "Callable", "is_null", 3918633141u, callable_is_null, {}, true, kBool),
		QM_METHOD(kString, "String", "to_utf8_buffer", 247621236u, string_to_utf8_buffer, {}, true, kBytes),
		QM_METHOD(kString, "String", "length", 3173160232u, string_length, {}, true, kInt),
		QM_METHOD(kBytes, "PackedByteArray", "size", 3173160232u, packed_size<PackedByteArray>, {}, true, kInt),
		QM_METHOD(kBytes, "PackedByteArray", "resize", 848867239u, packed_resize<PackedByteArray>, { kInt }, true, kInt),
		QM_METHOD(kBytes, "PackedByteArray", "append", 694024632u, packed_push_back<PackedByteArray>, { kInt }, true, kBool),
		QM_METHOD(kBytes, "PackedByteArray", "push_back", 694024632u, packed_push_back<PackedByteArray>, { kInt }, true, kBool),
		QM_METHOD(kInt32s, "PackedInt32Array", "size", 3173160232u, packed_size<PackedInt32Array>, {}, true, kInt),
		QM_METHOD(kInt32s, "PackedInt32Array", "resize", 848867239u, packed_resize<PackedInt32Array>, { kInt }, true, kInt),
		QM_METHOD(kInt32s, "PackedInt32Array", "append", 694024632u, packed_push_back<PackedInt32Array>, { kInt }, true, kBool),
		QM_METHOD(kInt32s, "PackedInt32Array", "push_back", 694024632u, packed_push_back<PackedInt32Array>, { kInt }, true, kBool),
		QM_METHOD(kInt64s, "PackedInt64Array", "size", 3173160232u, packed_size<PackedInt64Array>, {}, true, kInt),
		QM_METHOD(kInt64s, "PackedInt64Array", "resize", 848867239u, packed_resize<PackedInt64Array>, { kInt }, true, kInt),
		QM_METHOD(kInt64s, "PackedInt64Array", "append", 694024632u, packed_push_back<PackedInt64Array>, { kInt }, true, kBool),
		QM_METHOD(kInt64s, "PackedInt64Array", "push_back", 694024632u, packed_push_back<PackedInt64Array>, { kInt }, true, kBool),
		QM_METHOD(kStrings, "PackedStringArray", "size", 3173160232u, packed_size<PackedStringArray>, {}, true, kInt),
		QM_METHOD(kStrings, "PackedStringArray", "resize", 848867239u, packed_resize<PackedStringArray>, { kInt }, true, kInt),
		QM_METHOD(kStrings, "PackedStringArray", "append", 816187996u, packed_push_back<PackedStringArray>, { kString }, true, kBool),
		QM_METHOD(kStrings, "PackedStringArray", "push_back", 816187996u, packed_push_back<PackedStringArray>, { kString }, true, kBool),
		QM_METHOD(kRect2, "Rect2", "intersection", 2282977743u, rect2_intersection, { kRect2 }, true, kRect2),
	};
	return table;
}

#undef QM_METHOD

// ---- utility functions

std::string joined_text(Args p_args, int32_t p_count) {
	// Arguments are joined with no separator, so the text "a" and the int 1 give "a1"; with no
	// arguments the text is empty.
	std::string text;
	for (int32_t i = 0; i < p_count; ++i) {
		text += stringify(in<Variant>(p_args, i));
	}
	return text;
}

void utility_push_warning(GDExtensionTypePtr, Args p_args, int32_t p_count) {
	print_warning_text(joined_text(p_args, p_count));
}

void utility_push_error(GDExtensionTypePtr, Args p_args, int32_t p_count) {
	print_error_text(joined_text(p_args, p_count));
}

void utility_print(GDExtensionTypePtr, Args p_args, int32_t p_count) {
	// Printed text is stored in the host's message record instead of going through a print
	// function as warnings and errors do.
	messages().prints.push_back(joined_text(p_args, p_count));
}

// ---- Variant from and to typed values

// The engine's String::to_int: the digits before the first '.', every other
// character skipped; a '-' met while the value is still 0 flips the sign. A
// value beyond 64 bits prints the engine's error and gives the nearest end.
int64_t string_to_int(const std::u32string &p_text) {
	// find gives npos when there is no point, and min turns that into the text's length. For
	// "12.9" end is 2, so only "12" is read.
	const size_t end = std::min(p_text.find(U'.'), p_text.size());
	// Unsigned, so that it can hold 9223372036854775808, the magnitude of the lowest int64_t,
	// which has no positive signed counterpart.
	uint64_t integer = 0;
	int digits = 0;
	bool positive = true;
	for (size_t i = 0; i < end; ++i) {
		const char32_t c = p_text[i];
		if (c >= U'0' && c <= U'9') {
			const uint64_t limit = uint64_t(INT64_MAX) / 10;
			const bool overflow = digits > 18 && (integer > limit || (integer == limit && ((positive && c > U'7') || (!positive && c > U'8'))));
			if (overflow) {
				print_error_text("Cannot represent " + encode_utf8(p_text) + " as a 64-bit signed integer, since the value is " + (positive ? "too large." : "too small."));
				return positive ? INT64_MAX : INT64_MIN;
			}
			integer = integer * 10 + (c - U'0');
			++digits;
		} else if (integer == 0 && c == U'-') {
			// The sign toggles, so "--5" reads as 5. Once a nonzero digit has been read a '-' is
			// skipped like any other character, so "3-4" reads as 34.
			positive = !positive;
		}
	}
	// Multiplying by the all-ones value negates modulo 2^64, which avoids signed overflow: a
	// magnitude of 2^63 becomes INT64_MIN, whose negation could not be computed as a signed value.
	return positive ? int64_t(integer) : int64_t(integer * uint64_t(-1));
}

// The engine's String::to_float: after blanks (space, tab, line feed), a sign
// and digits with at most one '.', then an exponent ('e' or 'E', a sign and
// digits); what follows is ignored, and a text without digits is 0. Only the
// first 18 digits count, in two groups of at most nine, and the decimal
// exponent (at most 511, else it warns) scales them by products of powers of
// ten, so that the result rounds as the engine's does.
double string_to_float(const std::u32string &p_text) {
	// Answers false past the end of the text, so loops that test it first need no bounds check of
	// their own.
	const auto digit = [&](size_t p_at) { return p_at < p_text.size() && p_text[p_at] >= U'0' && p_text[p_at] <= U'9'; };
	size_t at = 0;
	while (at < p_text.size() && (p_text[at] == U' ' || p_text[at] == U'\t' || p_text[at] == U'\n')) {
		++at;
	}
	const bool negative = at < p_text.size() && p_text[at] == U'-';
	if (at < p_text.size() && (p_text[at] == U'-' || p_text[at] == U'+')) {
		++at;
	}
	std::vector<int> digits; // the mantissa's digits, the point left out
	int before_point = -1;
	// A second point ends the mantissa, because before_point is no longer negative by then:
	// "1.2.3" reads as 1.2.
	for (; digit(at) || (at < p_text.size() && p_text[at] == U'.' && before_point < 0); ++at) {
		if (p_text[at] == U'.') {
			// Records how many digits stand before the point; this later becomes part of the
			// decimal exponent.
			before_point = static_cast<int>(digits.size());
		} else {
			digits.push_back(static_cast<int>(p_text[at] - U'0'));
		}
	}
	if (digits.empty()) {
		// The sign is kept even for zero, so a lone "-" gives negative zero.
		return negative ? -0.0 : 0.0;
	}
	if (before_point < 0) {
		// Without a point, the number reads as if the point came after its last digit.
		before_point = static_cast<int>(digits.size());
	}
	const int counted = std::min<int>(static_cast<int>(digits.size()), 18);
	// Corrects for treating the counted digits as a whole number. "2.5" has one digit before the
	// point and two counted, giving -1, so 25 becomes 2.5. With 20 integer digits only 18 count,
	// and +2 restores the magnitude of the two dropped.
	int exponent = before_point - counted;
	int high = 0;
	int low = 0;
	for (int i = 0; i < counted; ++i) {
		// The last nine counted digits go to low and the earlier ones to high: 12 digits split
		// into 3 and 9. Neither group exceeds 999999999, so both fit an int.
		int &group = i < counted - 9 ? high : low;
		group = group * 10 + digits[i];
	}
	double value = 1.0e9 * high + low;
	if (at < p_text.size() && (p_text[at] == U'e' || p_text[at] == U'E')) {
		size_t from = at + 1;
		const bool below = from < p_text.size() && p_text[from] == U'-';
		if (from < p_text.size() && (p_text[from] == U'-' || p_text[from] == U'+')) {
			++from;
		}
		if (!digit(from)) {
			// An 'e' without digits: the engine then leaves the digits
			// unscaled, the point's place too ("2.5e" reads as 25).
			return negative ? -value : value;
		}
		int written = 0;
		for (; digit(from); ++from) {
			// The cap stops a long run of exponent digits from overflowing the int. It is far
			// above 511, so a capped exponent is still reported as too high unless the mantissa's
			// own exponent offsets it.
			written = std::min(written * 10 + static_cast<int>(p_text[from] - U'0'), 1000000);
		}
		// The written exponent adds to the one from the point's place: "1.5e3" has 15 with -1,
		// then -1 + 3 = 2, giving 15 * 100 = 1500.
		exponent += below ? -written : written;
	}
	// Negative exponents divide by a positive power instead of multiplying by its inverse, since
	// 10 is exact in binary and 0.1 is not.
	const bool divide = exponent < 0;
	int scale = divide ? -exponent : exponent;
	// 511 is nine set bits, one for each entry of kPowers, so this limit also keeps the loop below
	// from indexing past the table.
	if (scale > 511) {
		scale = 511;
		print_warning_text("Exponent too high");
	}
	static const double kPowers[] = { 1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256 };
	double factor = 1.0;
	// Builds the power from the binary digits of scale: 13 is 8 + 4 + 1, so the factor is 1e1 *
	// 1e4 * 1e8 = 1e13.
	for (int bit = 0; scale != 0; scale >>= 1, ++bit) {
		if (scale & 1) {
			factor *= kPowers[bit];
		}
	}
	value = divide ? value / factor : value * factor;
	return negative ? -value : value;
}

// The engine reads any Variant as a bool by whether it is "zero": nil, false,
// 0, an empty text, name or container, a zero vector or rectangle, a null
// callable or object.
bool variant_is_zero(const Variant &p_value) {
	// Looks at contents and never parses them, so the text "false" or "0" is not zero and converts
	// to true.
	switch (p_value.type()) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return true;
		case GDEXTENSION_VARIANT_TYPE_BOOL: return !p_value.as<bool>();
		case GDEXTENSION_VARIANT_TYPE_INT: return p_value.as<int64_t>() == 0;
		// NaN compares unequal to 0.0 and therefore counts as not zero, while negative zero counts
		// as zero.
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return p_value.as<double>() == 0.0;
		case GDEXTENSION_VARIANT_TYPE_STRING: return p_value.as<String>().text().empty();
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return p_value.as<StringName>().text().empty();
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: return p_value.as<Vector2>() == Vector2();
		case GDEXTENSION_VARIANT_TYPE_RECT2: return p_value.as<Rect2>() == Rect2();
		// Tests for a null id only, so a Callable whose target was freed is still not zero,
		// whereas an Object Variant in the same situation is.
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: return p_value.as<Callable>().is_null();
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return p_value.object() == nullptr;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return p_value.as<Dictionary>().size() == 0;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return p_value.as<Array>().size() == 0;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return p_value.as<PackedByteArray>().size() == 0;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return p_value.as<PackedInt32Array>().size() == 0;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return p_value.as<PackedInt64Array>().size() == 0;
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return p_value.as<PackedStringArray>().size() == 0;
		// Types without a case above count as not zero, so they convert to true.
		default: return false;
	}
}

template <class T, VariantType K>
void variant_from(GDExtensionUninitializedVariantPtr p_variant, GDExtensionTypePtr p_value) {
	// The tag K decides how p_value is read and which type the Variant gets. The Variant is built
	// directly in the caller's raw storage.
	new (p_variant) Variant(Variant::from_ptr(K, p_value));
	(void)sizeof(T);
}

// Converts a Variant to a typed value in raw storage. The branch is chosen at compile time by the
// target type K, and the source Variant is left unchanged.
template <class T, VariantType K>
void variant_to(GDExtensionUninitializedTypePtr p_value, GDExtensionVariantPtr p_variant) {
	const Variant &variant = *static_cast<const Variant *>(p_variant);
	// Bool, int, float and object results are plain data and are simply assigned; the other types
	// have constructors that must run, so they use placement new. Bool accepts any source type,
	// while int and float read numbers, bools and text and give 0 for the rest.
	if constexpr (K == GDEXTENSION_VARIANT_TYPE_BOOL) {
		*static_cast<uint8_t *>(p_value) = !variant_is_zero(variant);
	} else if constexpr (K == GDEXTENSION_VARIANT_TYPE_INT) {
		*static_cast<int64_t *>(p_value) = variant.type() == K ? variant.as<int64_t>()
				: variant.type() == GDEXTENSION_VARIANT_TYPE_FLOAT ? int_from_float(variant.as<double>())
				: variant.type() == GDEXTENSION_VARIANT_TYPE_BOOL ? variant.as<bool>()
				: variant.type() == GDEXTENSION_VARIANT_TYPE_STRING ? string_to_int(variant.as<String>().text()) : 0;
	} else if constexpr (K == GDEXTENSION_VARIANT_TYPE_FLOAT) {
		*static_cast<double *>(p_value) = variant.type() == K ? variant.as<double>()
				: variant.type() == GDEXTENSION_VARIANT_TYPE_INT ? static_cast<double>(variant.as<int64_t>())
				: variant.type() == GDEXTENSION_VARIANT_TYPE_BOOL ? variant.as<bool>()
				: variant.type() == GDEXTENSION_VARIANT_TYPE_STRING ? string_to_float(variant.as<String>().text()) : 0.0;
	} else if constexpr (K == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		// The interface describes this conversion as reading the raw value of
		// a Variant of its own type, and checks nothing: the 4.0 engine read
		// any other Variant's bytes as the object pointer; later engines go
		// through their Variant's own conversion, which gives null. A library
		// that converts anything else relies on what the interface does not
		// promise, so the stand-in reports it (a case fails on the message)
		// before it gives null.
		if (variant.type() != K) {
			print_error_text(std::string("A Variant of type ") + variant_type_name(variant.type()) + " was converted as an object; the object conversion takes only a Variant that holds one.");
		}
		*static_cast<HostObject **>(p_value) = variant.object();
	} else if constexpr (K == GDEXTENSION_VARIANT_TYPE_STRING) {
		// A name is handled apart from stringify so that its exact text is taken; every type other
		// than a name or a String goes through stringify.
		if (variant.type() == GDEXTENSION_VARIANT_TYPE_STRING_NAME) {
			new (p_value) String(variant.as<StringName>().text());
		} else if (variant.type() == K) {
			new (p_value) String(variant.as<String>());
		} else {
			new (p_value) String(stringify(variant));
		}
	} else if constexpr (K == GDEXTENSION_VARIANT_TYPE_STRING_NAME) {
		if (variant.type() == GDEXTENSION_VARIANT_TYPE_STRING) {
			new (p_value) StringName(std::u32string_view(variant.as<String>().text()));
		} else if (variant.type() == K) {
			new (p_value) StringName(variant.as<StringName>());
		} else {
			// Unlike the String conversion, other types are not turned into text: an int gives the
			// empty name, not a name made of its digits.
			new (p_value) StringName();
		}
	} else {
		if (variant.type() == K) {
			new (p_value) T(variant.as<T>());
		} else {
			// As the engine's T(Variant): converts what converts (an Array to
			// a packed array, ...), else the type's empty value.
			const Variant converted = convert_value(variant, K);
			// The result's type is checked before as<T>(), which reinterprets the bytes unchecked;
			// a conversion that did not produce K must not be read as T.
			new (p_value) T(converted.type() == K ? converted.as<T>() : T());
		}
	}
}

} // namespace

// Index 0 is the default constructor, 1 the copy, and higher ones build from other types. Indices
// are not contiguous: Vector2 and Rect2 have no index 2 here, and asking for it gives null, as an
// unlisted type does.
GDExtensionPtrConstructor builtin_constructor(VariantType p_type, int32_t p_index) {
#define QM_CTOR(m_name, m_fn) &Counted<m_name, m_fn>::call
	switch (p_type) {
		case GDEXTENSION_VARIANT_TYPE_STRING:
			return p_index == 0 ? QM_CTOR("String.constructor.0", construct_default<String>)
					: p_index == 1 ? QM_CTOR("String.constructor.1", construct_copy<String>)
					: p_index == 2 ? QM_CTOR("String.constructor.2", string_from_name) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME:
			return p_index == 0 ? QM_CTOR("StringName.constructor.0", construct_default<StringName>)
					: p_index == 1 ? QM_CTOR("StringName.constructor.1", construct_copy<StringName>)
					: p_index == 2 ? QM_CTOR("StringName.constructor.2", name_from_string) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_CALLABLE:
			return p_index == 0 ? QM_CTOR("Callable.constructor.0", construct_default<Callable>)
					: p_index == 1 ? QM_CTOR("Callable.constructor.1", construct_copy<Callable>)
					: p_index == 2 ? QM_CTOR("Callable.constructor.2", callable_from_method) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_VECTOR2:
			return p_index == 0 ? QM_CTOR("Vector2.constructor.0", construct_default<Vector2>)
					: p_index == 1 ? QM_CTOR("Vector2.constructor.1", construct_copy<Vector2>)
					: p_index == 3 ? QM_CTOR("Vector2.constructor.3", vector2_from_floats) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_RECT2:
			return p_index == 0 ? QM_CTOR("Rect2.constructor.0", construct_default<Rect2>)
					: p_index == 1 ? QM_CTOR("Rect2.constructor.1", construct_copy<Rect2>)
					: p_index == 3 ? QM_CTOR("Rect2.constructor.3", rect2_from_vectors)
					: p_index == 4 ? QM_CTOR("Rect2.constructor.4", rect2_from_floats) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY:
			return p_index == 0 ? QM_CTOR("Dictionary.constructor.0", construct_default<Dictionary>)
					: p_index == 1 ? QM_CTOR("Dictionary.constructor.1", construct_copy<Dictionary>) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_ARRAY:
			return p_index == 0 ? QM_CTOR("Array.constructor.0", construct_default<Array>)
					: p_index == 1 ? QM_CTOR("Array.constructor.1", construct_copy<Array>) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
			return p_index == 0 ? QM_CTOR("PackedByteArray.constructor.0", construct_default<PackedByteArray>)
					: p_index == 1 ? QM_CTOR("PackedByteArray.constructor.1", construct_copy<PackedByteArray>) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY:
			return p_index == 0 ? QM_CTOR("PackedInt32Array.constructor.0", construct_default<PackedInt32Array>)
					: p_index == 1 ? QM_CTOR("PackedInt32Array.constructor.1", construct_copy<PackedInt32Array>) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY:
			return p_index == 0 ? QM_CTOR("PackedInt64Array.constructor.0", construct_default<PackedInt64Array>)
					: p_index == 1 ? QM_CTOR("PackedInt64Array.constructor.1", construct_copy<PackedInt64Array>) : nullptr;
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY:
			return p_index == 0 ? QM_CTOR("PackedStringArray.constructor.0", construct_default<PackedStringArray>)
					: p_index == 1 ? QM_CTOR("PackedStringArray.constructor.1", construct_copy<PackedStringArray>) : nullptr;
		default: return nullptr;
	}
#undef QM_CTOR
}

// Gives the counterpart to builtin_constructor for types that own something. Null means that there
// is nothing to run, so callers have to test the pointer before using it.
GDExtensionPtrDestructor builtin_destructor(VariantType p_type) {
	switch (p_type) {
		case GDEXTENSION_VARIANT_TYPE_STRING: return &Counted<"String.destructor", destroy<String>>::call;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return &Counted<"StringName.destructor", destroy<StringName>>::call;
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: return &Counted<"Callable.destructor", destroy<Callable>>::call;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return &Counted<"Dictionary.destructor", destroy<Dictionary>>::call;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return &Counted<"Array.destructor", destroy<Array>>::call;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return &Counted<"PackedByteArray.destructor", destroy<PackedByteArray>>::call;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return &Counted<"PackedInt32Array.destructor", destroy<PackedInt32Array>>::call;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return &Counted<"PackedInt64Array.destructor", destroy<PackedInt64Array>>::call;
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return &Counted<"PackedStringArray.destructor", destroy<PackedStringArray>>::call;
		default: return nullptr; // types without a destructor (Vector2, Rect2, ...)
	}
}

// All three keys are needed: "size" has the same hash for several types, and Dictionary's "keys"
// and "values" differ only by name. A known method asked for with another hash gives null.
GDExtensionPtrBuiltInMethod builtin_method(VariantType p_type, const std::string &p_name, int64_t p_hash) {
	for (const MethodEntry &entry : method_table()) {
		if (entry.type == p_type && p_name == entry.name && p_hash == entry.hash) {
			return entry.function;
		}
	}
	return nullptr;
}

GDExtensionPtrUtilityFunction utility_function(const std::string &p_name, int64_t p_hash) {
	// The three functions share one signature hash, so it is checked once before the name picks
	// among them.
	if (p_hash != 2648703342) {
		return nullptr;
	}
	if (p_name == "push_warning") {
		return &Counted<"utility.push_warning", utility_push_warning>::call;
	}
	if (p_name == "push_error") {
		return &Counted<"utility.push_error", utility_push_error>::call;
	}
	if (p_name == "print") {
		return &Counted<"utility.print", utility_print>::call;
	}
	return nullptr;
}

namespace {

// The engine's Callable equality: the same target id and method, so
// callables of a freed object stay equal.
bool same_callable(GDExtensionConstTypePtr p_left, GDExtensionConstTypePtr p_right) {
	const Callable &left = *static_cast<const Callable *>(p_left);
	const Callable &right = *static_cast<const Callable *>(p_right);
	// The names compare by interned entry, so no characters are compared, and neither target has
	// to be alive.
	return left.object_id() == right.object_id() && left.method() == right.method();
}

void callable_equal(GDExtensionConstTypePtr p_left, GDExtensionConstTypePtr p_right, GDExtensionTypePtr r_result) {
	set_bool(r_result, same_callable(p_left, p_right));
}

void callable_not_equal(GDExtensionConstTypePtr p_left, GDExtensionConstTypePtr p_right, GDExtensionTypePtr r_result) {
	set_bool(r_result, !same_callable(p_left, p_right));
}

} // namespace

// Evaluators exist only for == and != between two Callables; any other pair of types or operator
// gives null.
GDExtensionPtrOperatorEvaluator operator_evaluator(GDExtensionVariantOperator p_operator, VariantType p_type_a, VariantType p_type_b) {
	if (p_type_a != GDEXTENSION_VARIANT_TYPE_CALLABLE || p_type_b != GDEXTENSION_VARIANT_TYPE_CALLABLE) {
		return nullptr;
	}
	switch (p_operator) {
		case GDEXTENSION_VARIANT_OP_EQUAL: return &Counted<"Callable.operator==", callable_equal>::call;
		case GDEXTENSION_VARIANT_OP_NOT_EQUAL: return &Counted<"Callable.operator!=", callable_not_equal>::call;
		default: return nullptr;
	}
}

GDExtensionVariantFromTypeConstructorFunc variant_from_type(VariantType p_type) {
// The tag is used twice, pasted into the enum constant and turned into text for the wrapper's
// label, so the case and its function cannot disagree on the type.
#define QM_FROM(m_tag, m_type) \
	case GDEXTENSION_VARIANT_TYPE_##m_tag: return &Counted<"variant_from." #m_tag, variant_from<m_type, GDEXTENSION_VARIANT_TYPE_##m_tag>>::call;
	switch (p_type) {
		QM_FROM(BOOL, bool)
		QM_FROM(INT, int64_t)
		QM_FROM(FLOAT, double)
		QM_FROM(STRING, String)
		QM_FROM(VECTOR2, Vector2)
		QM_FROM(RECT2, Rect2)
		QM_FROM(STRING_NAME, StringName)
		QM_FROM(OBJECT, HostObject *)
		QM_FROM(CALLABLE, Callable)
		QM_FROM(DICTIONARY, Dictionary)
		QM_FROM(ARRAY, Array)
		QM_FROM(PACKED_BYTE_ARRAY, PackedByteArray)
		QM_FROM(PACKED_INT32_ARRAY, PackedInt32Array)
		QM_FROM(PACKED_INT64_ARRAY, PackedInt64Array)
		QM_FROM(PACKED_STRING_ARRAY, PackedStringArray)
		default: return nullptr;
	}
#undef QM_FROM
}

GDExtensionTypeFromVariantConstructorFunc variant_to_type(VariantType p_type) {
// The mirror of QM_FROM: both switches list the same types, so whatever can be put into a Variant
// here can also be taken out.
#define QM_TO(m_tag, m_type) \
	case GDEXTENSION_VARIANT_TYPE_##m_tag: return &Counted<"variant_to." #m_tag, variant_to<m_type, GDEXTENSION_VARIANT_TYPE_##m_tag>>::call;
	switch (p_type) {
		QM_TO(BOOL, bool)
		QM_TO(INT, int64_t)
		QM_TO(FLOAT, double)
		QM_TO(STRING, String)
		QM_TO(VECTOR2, Vector2)
		QM_TO(RECT2, Rect2)
		QM_TO(STRING_NAME, StringName)
		QM_TO(OBJECT, HostObject *)
		QM_TO(CALLABLE, Callable)
		QM_TO(DICTIONARY, Dictionary)
		QM_TO(ARRAY, Array)
		QM_TO(PACKED_BYTE_ARRAY, PackedByteArray)
		QM_TO(PACKED_INT32_ARRAY, PackedInt32Array)
		QM_TO(PACKED_INT64_ARRAY, PackedInt64Array)
		QM_TO(PACKED_STRING_ARRAY, PackedStringArray)
		default: return nullptr;
	}
#undef QM_TO
}

// Calls a method by name on the value inside p_self, with Variant arguments and a Variant result.
// p_self's own payload is passed on, so methods such as "append" or "clear" change the caller's
// value.
void call_builtin(Variant &p_self, const std::string &p_method, const Variant *const *p_args, int64_t p_count, Variant &r_ret, GDExtensionCallError &r_error) {
	r_error = GDExtensionCallError{GDEXTENSION_CALL_OK, 0, 0};
	// Handled before the table so that r_error reaches call_callable; through the table's function
	// a failed call would lose its error.
	if (p_self.type() == GDEXTENSION_VARIANT_TYPE_CALLABLE && p_method == "call") {
		r_ret = call_callable(p_self.as<Callable>(), p_args, p_count, r_error);
		return;
	}
	for (const MethodEntry &entry : method_table()) {
		// Matches on type and name alone, because a call by name carries no hash.
		if (entry.type != p_self.type() || p_method != entry.name) {
			continue;
		}
		Variant &self = p_self;
		if (entry.vararg) {
			Variant ret;
			entry.function(self.payload(), reinterpret_cast<Args>(p_args), &ret, static_cast<int32_t>(p_count));
			r_ret = ret;
			return;
		}
		// The declared types let the helper hand over raw argument pointers in place of Variants
		// and wrap the raw result again.
		r_ret = call_with_ptr_types(entry.arguments, entry.has_return, entry.return_type, p_args, p_count, r_error,
				[&](const void *const *p_ptr_args, void *r_ptr_ret) {
					// Passes the declared number of arguments instead of the caller's p_count, so
					// "duplicate" sees a count of 1 on this path and reads its flag.
					entry.function(self.payload(), p_ptr_args, r_ptr_ret, static_cast<int32_t>(entry.arguments.size()));
				});
		return;
	}
	// Reached when the value's type has no method of this name; r_ret then keeps its former
	// contents, so callers must look at r_error first.
	r_error.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
}

// The common end of every Callable call: it resolves the id to a live object and then calls the
// method by name on it.
Variant call_callable(const Callable &p_callable, const Variant *const *p_args, int64_t p_count, GDExtensionCallError &r_error) {
	HostObject *target = object_from_id(p_callable.object_id());
	// A target that no longer exists is reported as a null instance with a nil result, and no
	// method lookup is tried.
	if (target == nullptr) {
		r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL, 0, 0};
		return Variant();
	}
	return call_object_method(*target, p_callable.method().utf8(), p_args, p_count, r_error);
}

} // namespace qm::host
