// A TilePosition table to and from its Dictionary form {realm_id, z, tile_x,
// tile_y, sub_x, sub_y}.
#pragma once

#include "core/wire_builder.hpp"
#include "core/wire_dict_reader.hpp"
#include "entity_state_generated.h"
#include "qm_bind/dictionary.hpp"

namespace qm::client_native {

// The six keys in schema order; an absent table gives six zeros.
bind::Dictionary tile_position_to_dictionary(const wire::TilePosition *position);

// Reads the parent's `position` Dictionary with a child reader absorbed under
// "position" and builds its table. Missing, null or not a Dictionary gives the
// null offset (the last with its error recorded); a Dictionary whose values
// fail their checks still gives a table, with the failure recorded.
flatbuffers::Offset<wire::TilePosition> build_tile_position(WireBuilder &builder, WireDictReader &parent);

} // namespace qm::client_native
