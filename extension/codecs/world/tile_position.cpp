/*
 * Converts a tile position between its FlatBuffers table and a Dictionary with the same six keys,
 * so the output of one direction can be read by the other. Reading uses a child WireDictReader
 * whose findings reach the parent through absorb. A caller therefore learns of bad values from the
 * parent's final check, not from the returned offset.
 */
#include "codecs/world/tile_position.hpp"

#include <cstdint>
#include <optional>

#include "codecs/world/entity_state_keys.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

bind::Dictionary tile_position_to_dictionary(const wire::TilePosition *position) {
	const bool present = position != nullptr;
	bind::Dictionary result;
	bind::put_new(result, entity_keys::realm_id, present ? position->realm_id() : 0);
	bind::put_new(result, entity_keys::z, present ? position->z() : 0);
	bind::put_new(result, entity_keys::tile_x, present ? position->tile_x() : 0);
	bind::put_new(result, entity_keys::tile_y, present ? position->tile_y() : 0);
	bind::put_new(result, entity_keys::sub_x, present ? position->sub_x() : 0);
	bind::put_new(result, entity_keys::sub_y, present ? position->sub_y() : 0);
	return result;
}

flatbuffers::Offset<wire::TilePosition> build_tile_position(WireBuilder &builder, WireDictReader &parent) {
	const std::optional<bind::Dictionary> fields = parent.read_dictionary(entity_keys::position);
	if (!fields) {
		return 0;
	}
	// The reader keeps a reference to the Dictionary, so fields has to outlive it.
	WireDictReader reader(*fields);
	const std::uint32_t realm_id = reader.read_u32(entity_keys::realm_id, 0);
	const std::int8_t z = reader.read_narrow<std::int8_t>(entity_keys::z, 0);
	const std::int32_t tile_x = reader.read_i32(entity_keys::tile_x, 0);
	const std::int32_t tile_y = reader.read_i32(entity_keys::tile_y, 0);
	const std::uint8_t sub_x = reader.read_u8(entity_keys::sub_x, 0);
	const std::uint8_t sub_y = reader.read_u8(entity_keys::sub_y, 0);
	// Has to follow the six reads, because a key not yet read would be reported as unknown.
	parent.absorb(entity_keys::position, reader);
	return wire::CreateTilePosition(builder, realm_id, z, tile_x, tile_y, sub_x, sub_y);
}

} // namespace qm::client_native
