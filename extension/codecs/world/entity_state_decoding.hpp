// How the entity channel's four messages become result dictionaries: the
// channel's texts and one member decoder per message type.
#pragma once

#include <span>

#include "core/state_decoder.hpp"

namespace qm::client_native {

extern const StateChannel kEntityStateChannel;

// Snapshot, delta, despawn and batch, by their message types 1 to 4.
extern const std::span<const MemberDecoder> kEntityStateMembers;

} // namespace qm::client_native
