/*
 * Sends a string to the engine's warning builtin, wrapped as its one Variant argument.
 */
#include "qm_bind/utility.hpp"

#include "qm_bind/variant.hpp"

namespace qm::bind {

void push_warning(const String &text) {
	const Variant argument(text);
	const GDExtensionConstTypePtr args[1] = { argument.ptr() };
	builtins.push_warning(nullptr, args, 1);
}

} // namespace qm::bind
