// Engine utility functions that the library calls.
#pragma once

#include "qm_bind/string.hpp"

namespace qm::bind {

// Pushes an engine warning with the given text (the engine's push_warning).
void push_warning(const String &text);

} // namespace qm::bind
