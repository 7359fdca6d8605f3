/*
 * Forwards dictionary reads, writes and key listing to the engine, using method pointers from the
 * builtins table and the two index functions of api. set goes through operator[], while get guards
 * at with has.
 */
#include "qm_bind/dictionary.hpp"

#include "qm_bind/array.hpp"

namespace qm::bind {

std::int64_t Dictionary::size() const {
	std::int64_t result = 0;
	builtins.dictionary_size(const_cast<GDExtensionTypePtr>(ptr()), nullptr, &result, 0);
	return result;
}

bool Dictionary::has(const Variant &key) const {
	const GDExtensionConstTypePtr args[1] = { key.ptr() };
	GDExtensionBool result = 0;
	builtins.dictionary_has(const_cast<GDExtensionTypePtr>(ptr()), args, &result, 1);
	return result != 0;
}

// Testing has first makes an absent key give nil instead of being indexed.
Variant Dictionary::get(const Variant &key) const {
	if (!has(key)) {
		return Variant();
	}
	return at(key);
}

const Variant &Dictionary::at(const Variant &key) const {
	return *static_cast<const Variant *>(api.dictionary_operator_index_const(ptr(), key.ptr()));
}

void Dictionary::set(const Variant &key, const Variant &value) {
	(*this)[key] = value;
}

// The engine's non-const index adds an entry for an absent key, which is what lets set store new
// keys.
Variant &Dictionary::operator[](const Variant &key) {
	return *static_cast<Variant *>(api.dictionary_operator_index(ptr(), key.ptr()));
}

Array Dictionary::keys() const {
	Array result;
	builtins.dictionary_keys(const_cast<GDExtensionTypePtr>(ptr()), nullptr, result.ptr(), 0);
	return result;
}

} // namespace qm::bind
