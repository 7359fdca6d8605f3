// The engine's Array of Variants.
#pragma once

#include <span>

#include "qm_bind/opaque.hpp"
#include "qm_bind/variant.hpp"

namespace qm::bind {

class Array : public OpaqueValue<GDEXTENSION_VARIANT_TYPE_ARRAY, 8> {
public:
	using OpaqueValue::OpaqueValue;
	Array() = default;

	std::int64_t size() const;
	void resize(std::int64_t size);
	void append(const Variant &value);
	// Resizes to `count` and returns the elements, nil where new. The engine
	// keeps an Array's elements contiguous, so one slot lookup covers them;
	// fill the new ones with fill_nil_slot.
	std::span<Variant> fill(std::int64_t count);
	// The element's slot; the index must lie inside the array.
	Variant &operator[](std::int64_t index);
	const Variant &operator[](std::int64_t index) const;
};

} // namespace qm::bind
