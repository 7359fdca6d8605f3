// The engine's text forms of values and its strict conversion table.
#pragma once

#include "qm_host/values.hpp"

#include <string>

namespace qm::host {

// Variant::stringify as the engine writes it ("true", "1.5", "{ \"a\": 1 }", "<Class#id>").
std::string stringify(const Variant &p_value);

// Whether a value of one type may be passed where the other is expected
// under the engine's strict rules.
bool can_convert_strict(VariantType p_from, VariantType p_to);

} // namespace qm::host
