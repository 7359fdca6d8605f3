/*
 * Turns wire tables and strings into engine values, testing each pointer for null before it is
 * read. The string helpers form a chain: put_wrapped_string unwraps for put_wire_string, which
 * calls to_godot_string only for text of at least one byte.
 */
#include "core/wire_values.hpp"

#include <string_view>

#include "core/wire_keys.hpp"
#include "qm_bind/slot_write.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

bind::Dictionary entity_ref_to_dictionary(const wire::EntityRef *ref) {
	const std::int64_t id = ref != nullptr ? ref->id() : 0;
	const std::int64_t generation = ref != nullptr ? static_cast<std::int64_t>(ref->generation()) : 0;
	bind::Dictionary result;
	// put_new is for keys not held yet, which the fresh Dictionary guarantees.
	bind::put_new(result, keys::id, id);
	bind::put_new(result, keys::generation, generation);
	return result;
}

std::uint32_t read_uint32_field0(const wire::Uint32Wrapper *wrapper) {
	return wrapper != nullptr ? wrapper->value() : 0;
}

bind::String read_string_field0(const wire::StringWrapper *wrapper) {
	return to_godot_string(wrapper != nullptr ? wrapper->value() : nullptr);
}

bind::String to_godot_string(const flatbuffers::String *text) {
	if (text == nullptr) {
		return bind::String();
	}
	// The stored size is passed along because a bare C string would end at the first zero byte.
	return bind::String(std::string_view(text->c_str(), text->size()));
}

void put_wire_string(bind::Dictionary &result, const bind::Variant &key, const flatbuffers::String *text) {
	if (text == nullptr || text->size() == 0) {
		bind::put_new(result, key, kEmptyText.get());
		return;
	}
	bind::put_new(result, key, to_godot_string(text));
}

void put_wrapped_string(bind::Dictionary &result, const bind::Variant &key, const wire::StringWrapper *wrapper) {
	put_wire_string(result, key, wrapper != nullptr ? wrapper->value() : nullptr);
}

} // namespace qm::client_native
