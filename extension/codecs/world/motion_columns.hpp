// The ten column arrays in which scripts see a tick batch's motion rows:
// element i of every column belongs to row i.
#pragma once

#include "core/wire_dict_reader.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/packed_array.hpp"

namespace qm::client_native {

struct MotionColumns {
	bind::PackedInt64Array ids;
	bind::PackedInt32Array generations;
	bind::PackedByteArray has_position;
	bind::PackedByteArray has_facing;
	bind::PackedInt32Array tile_x;
	bind::PackedInt32Array tile_y;
	bind::PackedByteArray sub_x;
	bind::PackedByteArray sub_y;
	bind::PackedInt32Array z;
	bind::PackedByteArray facing;

	// Appends the columns to a decode result under their keys, in this order.
	void add_to(bind::Dictionary &result) const;
	// Reads the columns strictly from a script's batch, in this order.
	void read_from(WireDictReader &reader);
};

} // namespace qm::client_native
