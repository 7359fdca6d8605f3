// Conversions from wire values to engine values, shared by every decoder.
#pragma once

#include <cstdint>
#include <span>

#include "qm_bind/array.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/slot_write.hpp"
#include "qm_bind/string.hpp"
#include "wire_common_generated.h"

namespace qm::client_native {

// {id, generation} of an entity reference; an absent table gives both zero.
bind::Dictionary entity_ref_to_dictionary(const wire::EntityRef *ref);
// The wrapper's value; 0 when the table or its field is absent.
std::uint32_t read_uint32_field0(const wire::Uint32Wrapper *wrapper);
// The wrapper's string; empty when the table or its field is absent.
bind::String read_string_field0(const wire::StringWrapper *wrapper);
// The string's bytes decoded as UTF-8, exactly its stored length; absent: empty.
bind::String to_godot_string(const flatbuffers::String *text);
// Adds key = the string's text to a result that does not hold the key yet; an
// absent or empty string is the shared empty String, made once.
void put_wire_string(bind::Dictionary &result, const bind::Variant &key, const flatbuffers::String *text);
// As put_wire_string, with the value of a StringWrapper; an absent wrapper or
// a wrapper without its string gives the empty String.
void put_wrapped_string(bind::Dictionary &result, const bind::Variant &key, const wire::StringWrapper *wrapper);
// An Array with one Dictionary per table of a vector, in stored order, each
// made by `to_dictionary` from its table; an absent vector gives an empty
// Array. The Array is sized once and each Dictionary is built in its slot.
template <typename Table, typename ToDictionary>
bind::Array tables_to_array(const flatbuffers::Vector<flatbuffers::Offset<Table>> *tables, ToDictionary to_dictionary) {
	bind::Array result;
	if (tables == nullptr || tables->size() == 0) {
		return result;
	}
	const std::span<bind::Variant> slots = result.fill(tables->size());
	for (flatbuffers::uoffset_t i = 0; i < tables->size(); ++i) {
		const bind::Dictionary entry = to_dictionary(*tables->Get(i));
		bind::fill_nil_slot(slots[i], entry);
	}
	return result;
}
// A 64-bit wire value carried bit for bit as the engine's int.
inline std::int64_t to_int64(std::int64_t value) {
	return value;
}
inline std::int64_t to_int64(std::uint64_t value) {
	return static_cast<std::int64_t>(value);
}

} // namespace qm::client_native
