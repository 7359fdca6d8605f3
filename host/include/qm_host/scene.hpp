// The part of the engine's scene loop the library's nodes see: a node
// becoming ready and process frames going by.
#pragma once

#include "qm_host/object.hpp"

namespace qm::host {

inline constexpr int32_t kNotificationProcess = 17;

// NOTIFICATION_READY as a Node receives it: processing is switched on when
// the extension class overrides _process, then _ready is called.
void make_ready(HostObject &p_node);

// One process frame: the engine's frame counter advances, then every node
// with processing on gets NOTIFICATION_PROCESS and its _process(delta).
void process_frame(double p_delta);

} // namespace qm::host
