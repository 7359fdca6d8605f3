// Interface functions on values: Variants, Strings, names and the index
// operators of containers.
#include "interface_functions.hpp"

#include "qm_host/builtins.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/object.hpp"
#include "qm_host/unicode.hpp"
#include "qm_host/variant_text.hpp"

#include <cstring>
#include <new>

namespace qm::host::iface {

// Builds the copy in raw memory the caller provides. r_dest must not hold a live Variant, because
// its destructor would not run before it is overwritten.
void variant_new_copy(GDExtensionUninitializedVariantPtr r_dest, GDExtensionConstVariantPtr p_src) {
	new (r_dest) Variant(*static_cast<const Variant *>(p_src));
}

void variant_new_nil(GDExtensionUninitializedVariantPtr r_dest) {
	new (r_dest) Variant();
}

// Ends the Variant's life but leaves its memory with the caller, who may build a new one there. It
// pairs with the functions that construct into uninitialized memory, and must run once for each of
// them.
void variant_destroy(GDExtensionVariantPtr p_self) {
	static_cast<Variant *>(p_self)->~Variant();
}

// Objects go to call_object_method and other types to call_builtin, both reporting through the
// same local error. The return slot is filled on failure too, so the caller must destroy it
// whatever the error says.
void variant_call(GDExtensionVariantPtr p_self, GDExtensionConstStringNamePtr p_method, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_argument_count, GDExtensionUninitializedVariantPtr r_return, GDExtensionCallError *r_error) {
	Variant &self = *static_cast<Variant *>(p_self);
	const std::string method = static_cast<const StringName *>(p_method)->utf8();
	const auto *args = reinterpret_cast<const Variant *const *>(p_args);
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	Variant ret;
	if (self.type() == GDEXTENSION_VARIANT_TYPE_OBJECT) {
		HostObject *object = self.object();
		// A null object can't be dereferenced for the call, so it becomes an error of its own and
		// ret stays Nil.
		if (object == nullptr) {
			error.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
		} else {
			ret = call_object_method(*object, method, args, p_argument_count, error);
		}
	} else {
		call_builtin(self, method, args, p_argument_count, ret, error);
	}
	// r_return is uninitialized memory, so the result is constructed there rather than assigned.
	new (r_return) Variant(std::move(ret));
	// The caller may pass null when it doesn't want the error.
	if (r_error != nullptr) {
		*r_error = error;
	}
}

// Unlike the string_new functions, this assigns, so r_ret must already hold a constructed String.
void variant_stringify(GDExtensionConstVariantPtr p_self, GDExtensionStringPtr r_ret) {
	*static_cast<String *>(r_ret) = String(stringify(*static_cast<const Variant *>(p_self)));
}

GDExtensionVariantType variant_get_type(GDExtensionConstVariantPtr p_self) {
	return static_cast<const Variant *>(p_self)->type();
}

GDExtensionBool variant_can_convert_strict(GDExtensionVariantType p_from, GDExtensionVariantType p_to) {
	return can_convert_strict(p_from, p_to) ? 1 : 0;
}

// Nil is refused along with values outside the enum: the accepted types run from the one after NIL
// to the one before VARIANT_MAX. A refusal prints an error and returns null.
GDExtensionVariantFromTypeConstructorFunc get_variant_from_type_constructor(GDExtensionVariantType p_type) {
	if (p_type <= GDEXTENSION_VARIANT_TYPE_NIL || p_type >= GDEXTENSION_VARIANT_TYPE_VARIANT_MAX) {
		print_error_text("Getting Variant conversion function with invalid type");
		return nullptr;
	}
	return variant_from_type(p_type);
}

GDExtensionTypeFromVariantConstructorFunc get_variant_to_type_constructor(GDExtensionVariantType p_type) {
	if (p_type <= GDEXTENSION_VARIANT_TYPE_NIL || p_type >= GDEXTENSION_VARIANT_TYPE_VARIANT_MAX) {
		print_error_text("Getting Variant conversion function with invalid type");
		return nullptr;
	}
	return variant_to_type(p_type);
}

// The name is turned into UTF-8 text for the lookup, and the hash is passed on unchanged for
// builtin_method to deal with.
GDExtensionPtrBuiltInMethod variant_get_ptr_builtin_method(GDExtensionVariantType p_type, GDExtensionConstStringNamePtr p_method, GDExtensionInt p_hash) {
	return builtin_method(p_type, static_cast<const StringName *>(p_method)->utf8(), p_hash);
}

GDExtensionPtrConstructor variant_get_ptr_constructor(GDExtensionVariantType p_type, int32_t p_constructor) {
	return builtin_constructor(p_type, p_constructor);
}

GDExtensionPtrDestructor variant_get_ptr_destructor(GDExtensionVariantType p_type) {
	return builtin_destructor(p_type);
}

GDExtensionPtrUtilityFunction variant_get_ptr_utility_function(GDExtensionConstStringNamePtr p_function, GDExtensionInt p_hash) {
	return utility_function(static_cast<const StringName *>(p_function)->utf8(), p_hash);
}

GDExtensionPtrOperatorEvaluator variant_get_ptr_operator_evaluator(GDExtensionVariantOperator p_operator, GDExtensionVariantType p_type_a, GDExtensionVariantType p_type_b) {
	return operator_evaluator(p_operator, p_type_a, p_type_b);
}

namespace {

// Latin-1 bytes have the same numbers as their code points, so each byte becomes one character.
// The cast matters where char is signed: byte 0xE9 must give U+00E9, not the sign-extended
// 0xFFFFFFE9. Null gives an empty text.
std::u32string latin1(const char *p_contents) {
	std::u32string text;
	for (const char *c = p_contents; c != nullptr && *c != 0; ++c) {
		text.push_back(static_cast<unsigned char>(*c));
	}
	return text;
}

} // namespace

void string_new_with_latin1_chars(GDExtensionUninitializedStringPtr r_dest, const char *p_contents) {
	new (r_dest) String(latin1(p_contents));
}

// Decoding problems are printed, but r_dest still gets a String made from whatever was decoded.
// The caller therefore has to destroy it even when the returned error is not zero.
GDExtensionInt string_new_with_utf8_chars_and_len2(GDExtensionUninitializedStringPtr r_dest, const char *p_contents, GDExtensionInt p_size) {
	Utf8Decoding decoded = decode_utf8(p_contents, p_size);
	for (const std::string &problem : decoded.problems) {
		print_error_text(problem);
	}
	new (r_dest) String(std::move(decoded.text));
	return decoded.error;
}

// Returns the full UTF-8 length, however little was copied, so a first call with a null r_text
// measures the buffer needed. No terminating zero is written. For "héllo", 6 bytes long, a limit
// of 2 copies "h" and the first byte of "é" and still returns 6.
GDExtensionInt string_to_utf8_chars(GDExtensionConstStringPtr p_self, char *r_text, GDExtensionInt p_max_write_length) {
	const std::string bytes = static_cast<const String *>(p_self)->utf8();
	if (r_text != nullptr && p_max_write_length > 0) {
		std::memcpy(r_text, bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(p_max_write_length)));
	}
	return static_cast<GDExtensionInt>(bytes.size());
}

void string_name_new_with_latin1_chars(GDExtensionUninitializedStringNamePtr r_dest, const char *p_contents, GDExtensionBool p_is_static) {
	// Static names are built through their own constructor function, which takes the raw
	// destination, so no placement new is needed in this branch.
	if (p_is_static) {
		StringName::construct_static(r_dest, latin1(p_contents));
	} else {
		new (r_dest) StringName(std::u32string_view(latin1(p_contents)));
	}
}

// Has no return value to carry the decoding error, so the printed problems are the only sign of
// bad input. The name is still constructed.
void string_name_new_with_utf8_chars_and_len(GDExtensionUninitializedStringNamePtr r_dest, const char *p_contents, GDExtensionInt p_size) {
	Utf8Decoding decoded = decode_utf8(p_contents, p_size);
	for (const std::string &problem : decoded.problems) {
		print_error_text(problem);
	}
	new (r_dest) StringName(std::u32string_view(decoded.text));
}

// In this and the other packed array functions the index is handed on as it came, and the answer
// to one out of range is whatever ptrw or ptr gives. The mutable forms use ptrw and the const
// forms ptr.
uint8_t *packed_byte_array_operator_index(GDExtensionTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<PackedByteArray *>(p_self)->ptrw(p_index);
}

const uint8_t *packed_byte_array_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<const PackedByteArray *>(p_self)->ptr(p_index);
}

int32_t *packed_int32_array_operator_index(GDExtensionTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<PackedInt32Array *>(p_self)->ptrw(p_index);
}

const int32_t *packed_int32_array_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<const PackedInt32Array *>(p_self)->ptr(p_index);
}

int64_t *packed_int64_array_operator_index(GDExtensionTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<PackedInt64Array *>(p_self)->ptrw(p_index);
}

const int64_t *packed_int64_array_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<const PackedInt64Array *>(p_self)->ptr(p_index);
}

GDExtensionStringPtr packed_string_array_operator_index(GDExtensionTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<PackedStringArray *>(p_self)->ptrw(p_index);
}

GDExtensionStringPtr packed_string_array_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionInt p_index) {
	// The interface's return type is a mutable pointer even for the const form, hence the cast.
	// Callers must only read through it, as the array was passed as const.
	return const_cast<String *>(static_cast<const PackedStringArray *>(p_self)->ptr(p_index));
}

GDExtensionVariantPtr array_operator_index(GDExtensionTypePtr p_self, GDExtensionInt p_index) {
	return static_cast<Array *>(p_self)->at(p_index);
}

GDExtensionVariantPtr array_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionInt p_index) {
	return const_cast<Variant *>(static_cast<const Array *>(p_self)->at(p_index));
}

// Goes through get_or_insert, so asking for a missing key is not an error here, as it is in the
// const form.
GDExtensionVariantPtr dictionary_operator_index(GDExtensionTypePtr p_self, GDExtensionConstVariantPtr p_key) {
	return &static_cast<Dictionary *>(p_self)->get_or_insert(*static_cast<const Variant *>(p_key));
}

GDExtensionVariantPtr dictionary_operator_index_const(GDExtensionConstTypePtr p_self, GDExtensionConstVariantPtr p_key) {
	const Variant *found = static_cast<const Dictionary *>(p_self)->find(*static_cast<const Variant *>(p_key));
	if (found == nullptr) {
		print_error_text("Bug: Dictionary::operator[] used when there was no value for the given key, please report.");
		// One shared Nil answers all misses. It is reset each time because the caller gets a
		// mutable pointer and may have written to it, which also means that a pointer from an
		// earlier miss sees the reset.
		static Variant missing;
		missing = Variant();
		return &missing;
	}
	return const_cast<Variant *>(found);
}

} // namespace qm::host::iface
