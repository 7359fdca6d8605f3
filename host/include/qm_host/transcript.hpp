// A transcript of what a program asks of the loaded library, written as the
// driver's request lines (see request_forms.hpp): each load of the library
// and each static method call. Replayed through qmhost, it asks the same of
// another build of the library (the Windows DLL). A call whose arguments
// have no exact JSON form is left out.
#pragma once

#include "qm_host/calls.hpp"
#include "qm_host/host.hpp"

#include <string>
#include <vector>

namespace qm::host {

// Starts writing to the file at p_path (emptied first; its folder is made);
// false when it cannot be opened. Stops any transcript before.
bool start_transcript(const std::string &p_path);
void stop_transcript();

// Both do nothing while no transcript is being written.
void record_load(const HostOptions &p_options);
void record_static_call(const std::string &p_class, const std::string &p_method, const std::vector<Variant> &p_args, CallPath p_path);

} // namespace qm::host
