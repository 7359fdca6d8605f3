// A transcript of what a program asks of the loaded library, written as the
// driver's request lines: each load of the library as {"load": {...}} and
// each static method call as {"call": ..., "args": [...], "path": ...}.
// Replayed through qmhost, it asks the same of another build of the library
// (the Windows DLL). A call whose arguments have no exact JSON form (objects,
// Callables, values the encoding would read back differently) is left out.
#pragma once

#include "qm_host/calls.hpp"
#include "qm_host/host.hpp"
#include "qm_host/json_values.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qm::host {

// Starts writing to the file at p_path (emptied first; its folder is made);
// false when it cannot be opened. Stops any transcript before.
bool start_transcript(const std::string &p_path);
void stop_transcript();

void record_load(const HostOptions &p_options);
void record_static_call(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path);

// The load request that opens a library with these options (the library
// path is the driver's own).
Json load_request(const HostOptions &p_options);
// The call request, or nothing when an argument has no exact JSON form.
std::optional<Json> static_call_request(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path);

} // namespace qm::host
