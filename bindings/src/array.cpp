/*
 * Runs the engine's Array operations through its pointer-call builtins and hands out elements as
 * Variants inside the engine's own storage, so writes need no copying back.
 */
#include "qm_bind/array.hpp"

namespace qm::bind {

std::int64_t Array::size() const {
	std::int64_t result = 0;
	builtins.array_size(const_cast<GDExtensionTypePtr>(ptr()), nullptr, &result, 0);
	return result;
}

void Array::resize(std::int64_t new_size) {
	const GDExtensionConstTypePtr args[1] = { &new_size };
	std::int64_t error = 0;
	builtins.array_resize(ptr(), args, &error, 1);
}

void Array::append(const Variant &value) {
	const GDExtensionConstTypePtr args[1] = { value.ptr() };
	builtins.array_append(ptr(), args, nullptr, 1);
}

std::span<Variant> Array::fill(std::int64_t count) {
	// Elements already present keep their values; only added ones are nil.
	resize(count);
	if (count <= 0) {
		return {};
	}
	// Elements are contiguous, so element 0's address serves the whole span, until a later resize
	// or append moves them.
	return { static_cast<Variant *>(api.array_operator_index(ptr(), 0)), static_cast<std::size_t>(count) };
}

Variant &Array::operator[](std::int64_t index) {
	return *static_cast<Variant *>(api.array_operator_index(ptr(), index));
}

const Variant &Array::operator[](std::int64_t index) const {
	return *static_cast<const Variant *>(api.array_operator_index_const(ptr(), index));
}

} // namespace qm::bind
