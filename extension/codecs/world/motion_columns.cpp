#include "codecs/world/motion_columns.hpp"

#include "codecs/world/entity_state_keys.hpp"

namespace qm::client_native {

namespace key = entity_keys;

void MotionColumns::add_to(bind::Dictionary &result) const {
	result[key::ids] = bind::Variant(ids);
	result[key::generations] = bind::Variant(generations);
	result[key::has_position] = bind::Variant(has_position);
	result[key::has_facing] = bind::Variant(has_facing);
	result[key::tile_x] = bind::Variant(tile_x);
	result[key::tile_y] = bind::Variant(tile_y);
	result[key::sub_x] = bind::Variant(sub_x);
	result[key::sub_y] = bind::Variant(sub_y);
	result[key::z] = bind::Variant(z);
	result[key::facing] = bind::Variant(facing);
}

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
