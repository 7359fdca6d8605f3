// The engine's Dictionary: ordered, keyed by Variant, shared on copy.
#pragma once

#include "qm_bind/opaque.hpp"
#include "qm_bind/variant.hpp"

namespace qm::bind {

class Array;

class Dictionary : public OpaqueValue<GDEXTENSION_VARIANT_TYPE_DICTIONARY, 8> {
public:
	using OpaqueValue::OpaqueValue;
	Dictionary() = default;

	std::int64_t size() const;
	bool has(const Variant &key) const;
	// The stored value, or null for a missing key (nothing is inserted).
	Variant get(const Variant &key) const;
	// The stored value of a key that the Dictionary holds (check with has()).
	const Variant &at(const Variant &key) const;
	// Sets the key's value; a new key goes last, an existing key keeps its place.
	void set(const Variant &key, const Variant &value);
	// The slot of the key, inserted as null when missing.
	Variant &operator[](const Variant &key);
	Array keys() const;
};

} // namespace qm::bind
