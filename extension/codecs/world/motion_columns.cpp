/*
 * Moves a tick batch's columns between MotionColumns and a script's Dictionary. Both directions
 * use the same keys, so a column added to one belongs in the other as well.
 */
#include "codecs/world/motion_columns.hpp"

#include "codecs/world/entity_state_keys.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace key = entity_keys;

void MotionColumns::add_to(bind::Dictionary &result) const {
	bind::put_new(result, key::ids, ids);
	bind::put_new(result, key::generations, generations);
	bind::put_new(result, key::has_position, has_position);
	bind::put_new(result, key::has_facing, has_facing);
	bind::put_new(result, key::tile_x, tile_x);
	bind::put_new(result, key::tile_y, tile_y);
	bind::put_new(result, key::sub_x, sub_x);
	bind::put_new(result, key::sub_y, sub_y);
	bind::put_new(result, key::z, z);
	bind::put_new(result, key::facing, facing);
}

// Lengths are not compared here; encode_batch does that through MotionViews before pack_row
// indexes the columns. The reading order matters when several columns are bad, since the batch is
// refused with the reader's first error.
void MotionColumns::read_from(WireDictReader &reader) {
	ids = reader.read_exact<bind::PackedInt64Array>(key::ids);
	generations = reader.read_packed_int32s(key::generations);
	has_position = reader.read_packed_bytes(key::has_position);
	has_facing = reader.read_packed_bytes(key::has_facing);
	tile_x = reader.read_packed_int32s(key::tile_x);
	tile_y = reader.read_packed_int32s(key::tile_y);
	sub_x = reader.read_packed_bytes(key::sub_x);
	sub_y = reader.read_packed_bytes(key::sub_y);
	z = reader.read_packed_int32s(key::z);
	facing = reader.read_packed_bytes(key::facing);
}

} // namespace qm::client_native
