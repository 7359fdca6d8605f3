// Benchmark support: the built library loaded into the test host once per
// program, and calls made as a typed script makes them (ptrcall).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qm_host/calls.hpp"
#include "qm_host/values.hpp"

namespace qm::bench {

// Loads and starts the library on first use.
void ensure_library();
host::Variant bytes_value(std::span<const std::uint8_t> bytes);
// One typed call of a static method; aborts when the engine refuses it.
host::Variant call_typed(const std::string &class_name, const std::string &method, const std::vector<host::Variant> &args);

} // namespace qm::bench
