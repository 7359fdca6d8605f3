// Storage and lifetime of engine values that the library holds only as
// opaque bytes of the engine's own size (64-bit build, single precision).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "qm_bind/builtins.hpp"

namespace qm::bind {

// An engine value of variant type Type and Size bytes, built and destroyed
// through the engine's pointer constructors. Copies share the engine's
// reference-counted data; moves exchange the opaque bytes.
template <GDExtensionVariantType Type, std::size_t Size>
class OpaqueValue {
public:
	static constexpr GDExtensionVariantType variant_type = Type;

	OpaqueValue() { ops(Type).constructors[0](ptr(), nullptr); }
	OpaqueValue(const OpaqueValue &other) { copy_from(other.ptr()); }
	OpaqueValue(OpaqueValue &&other) noexcept : OpaqueValue() { swap(other); }
	~OpaqueValue() { ops(Type).destructor(ptr()); }

	OpaqueValue &operator=(const OpaqueValue &other) {
		if (this != &other) {
			OpaqueValue copy(other);
			swap(copy);
		}
		return *this;
	}
	OpaqueValue &operator=(OpaqueValue &&other) noexcept {
		swap(other);
		return *this;
	}

	void swap(OpaqueValue &other) noexcept {
		for (std::size_t i = 0; i < Size; ++i) {
			std::swap(opaque_[i], other.opaque_[i]);
		}
	}

	GDExtensionTypePtr ptr() { return opaque_; }
	GDExtensionConstTypePtr ptr() const { return opaque_; }

	// Leaves the storage for the engine to fill (a constructor or a
	// conversion writes it next); only for code that does so at once.
	struct RawStorage {};
	explicit OpaqueValue(RawStorage) {}

protected:
	void copy_from(GDExtensionConstTypePtr source) {
		const GDExtensionConstTypePtr args[1] = { source };
		ops(Type).constructors[1](ptr(), args);
	}

	alignas(8) std::uint8_t opaque_[Size];
};

} // namespace qm::bind
