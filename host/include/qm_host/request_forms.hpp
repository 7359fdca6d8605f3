// The driver's request lines for what a program does through the host:
// loading the library with some options, and calling a static method.
#pragma once

#include "qm_host/calls.hpp"
#include "qm_host/host.hpp"
#include "qm_host/json_values.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qm::host {

// {"load": {...}} naming only the options that differ from the standard
// engine (the library path is the driver's own).
Json load_request(const HostOptions &p_options);
// {"call": "Class.method", "args": [...], "path": "call"|"ptrcall"}, or
// nothing when an argument has no exact JSON form (its text does not read
// back as the same value: objects, Callables, NaN, ...).
std::optional<Json> static_call_request(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path);

} // namespace qm::host
