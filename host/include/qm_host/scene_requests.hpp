// The requests that build and drive a scene in the stand-in engine, one JSON
// object each (the README lists them): create objects of registered or
// stand-in classes under a name, with an optional recording script; call
// their methods, set and get their engine state; put nodes in the tree; run
// process frames; read an object's record of script calls and property sets;
// free objects.
#pragma once

#include "qm_host/json_values.hpp"

#include <optional>

namespace qm::host {

// The answer, or nullopt when the request is not a scene request.
std::optional<Json> answer_scene_request(const Json &p_request);

} // namespace qm::host
