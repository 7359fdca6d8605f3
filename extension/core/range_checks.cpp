/*
 * Builds the refusal text that narrow_to fails with, such as "generation -1 is out of range".
 */
#include "core/range_checks.hpp"

namespace qm::client_native {

std::string out_of_range_text(std::string_view name, std::int64_t value) {
	std::string text(name);
	text += ' ';
	text += std::to_string(value);
	text += " is out of range";
	return text;
}

} // namespace qm::client_native
