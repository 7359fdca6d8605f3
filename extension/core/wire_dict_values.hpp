// Reads through a WireDictReader for values that its own reads do not cover:
// a value of one exact engine type, and an entity reference built from a
// nested Dictionary whose errors reach the parent reader.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/wire_builder.hpp"
#include "core/wire_dict_reader.hpp"
#include "qm_bind/dictionary.hpp"

namespace qm::client_native {

// The key's value when it is exactly of Value's engine type; missing or null
// gives an empty Value without error; another type records
// "<key> is not a <type_name>" and gives an empty Value.
template <typename Value>
Value take_exact(WireDictReader &reader, const WireDictReader::Key &key, std::string_view type_name) {
	const bind::Variant value = reader.take(key);
	if (value.is_nil()) {
		return Value();
	}
	if (value.get_type() != Value::variant_type) {
		std::string text(key.text());
		text += " is not a ";
		text += type_name;
		reader.fail(std::move(text));
		return Value();
	}
	return value.to<Value>();
}

// Reads `id` (any int) and `generation` of `ref` with a child reader, absorbs
// it under `key`, and builds the EntityRef. A generation outside uint32 is
// recorded as "<key>: <range text>" and gives the null offset.
flatbuffers::Offset<wire::EntityRef> build_entity_ref_checked(WireBuilder &builder, const bind::Dictionary &ref, WireDictReader &parent, const WireDictReader::Key &key);

} // namespace qm::client_native
