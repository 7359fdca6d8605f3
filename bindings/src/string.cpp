/*
 * Builds engine strings and string names in place from UTF-8 views, and reads strings back as
 * std::string.
 */
#include "qm_bind/string.hpp"

#include "qm_bind/interface.hpp"

namespace qm::bind {

String::String(std::string_view utf8) : OpaqueValue(RawStorage{}) {
	api.string_new_with_utf8_chars_and_len2(ptr(), utf8.data(), static_cast<GDExtensionInt>(utf8.size()));
}

String::String(const StringName &name) : OpaqueValue(RawStorage{}) {
	const GDExtensionConstTypePtr args[1] = { name.ptr() };
	ops(GDEXTENSION_VARIANT_TYPE_STRING).constructors[2](ptr(), args);
}

std::string String::utf8() const {
	// With a null buffer the call writes nothing and returns the encoded length, so the text is
	// sized first and filled second. No terminator is counted: "é" gives 2.
	const GDExtensionInt length = api.string_to_utf8_chars(ptr(), nullptr, 0);
	std::string text(static_cast<std::size_t>(length), '\0');
	if (length > 0) {
		api.string_to_utf8_chars(ptr(), text.data(), length);
	}
	return text;
}

bool String::is_empty() const {
	return api.string_to_utf8_chars(ptr(), nullptr, 0) == 0;
}

StringName::StringName(std::string_view utf8) : OpaqueValue(RawStorage{}) {
	api.string_name_new_with_utf8_chars_and_len(ptr(), utf8.data(), static_cast<GDExtensionInt>(utf8.size()));
}

} // namespace qm::bind
