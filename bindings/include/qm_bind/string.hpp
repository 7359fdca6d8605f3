// The engine's String and StringName.
#pragma once

#include <string>
#include <string_view>

#include "qm_bind/opaque.hpp"

namespace qm::bind {

class StringName;

class String : public OpaqueValue<GDEXTENSION_VARIANT_TYPE_STRING, 8> {
public:
	using OpaqueValue::OpaqueValue;
	String() = default;
	// Decodes UTF-8; invalid sequences are handled as the engine handles them.
	String(std::string_view utf8);
	String(const char *utf8) : String(std::string_view(utf8)) {}
	explicit String(const StringName &name);

	std::string utf8() const;
	bool is_empty() const;
};

class StringName : public OpaqueValue<GDEXTENSION_VARIANT_TYPE_STRING_NAME, 8> {
public:
	using OpaqueValue::OpaqueValue;
	StringName() = default;
	StringName(std::string_view utf8);
	StringName(const char *utf8) : StringName(std::string_view(utf8)) {}

	std::string utf8() const { return String(*this).utf8(); }
};

} // namespace qm::bind
