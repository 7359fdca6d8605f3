// The part of the engine's scene loop the library's nodes see: nodes
// entering the scene tree and process frames going by.
#pragma once

#include "qm_host/object.hpp"

namespace qm::host {

inline constexpr int32_t kNotificationEnterTree = 10;
inline constexpr int32_t kNotificationProcess = 17;

// The node enters the scene tree (NOTIFICATION_ENTER_TREE) and becomes
// ready as a Node does (NOTIFICATION_READY; processing is switched on when
// its script or its extension class overrides _process; then _ready, the
// script's when it has one, else the extension's). False, and nothing
// happens, for an object that is not a Node or is in the tree already.
bool enter_tree(HostObject &p_node);
bool in_tree(const HostObject &p_node);

// One process frame: the engine's frame counter advances, then every node
// in the tree with processing on, in the order they entered, gets
// NOTIFICATION_PROCESS and _process(delta) (the script's when it has one,
// else the extension's). Nodes freed during the frame are skipped.
void process_frame(double p_delta);

// Empties the tree, for a new run.
void reset_scene_tree();

} // namespace qm::host
