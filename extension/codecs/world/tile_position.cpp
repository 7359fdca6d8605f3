#include "codecs/world/tile_position.hpp"

#include <cstdint>
#include <optional>

#include "codecs/world/entity_state_keys.hpp"
#include "core/range_checks.hpp"

namespace qm::client_native {

namespace {

bind::Variant int_value(std::int64_t value) {
	return bind::Variant(value);
}

// The reader has no signed 8-bit read; z is the one such key.
std::int8_t read_z(WireDictReader &reader) {
	const bind::Variant value = reader.take(entity_keys::z);
	if (value.is_nil()) {
		return 0;
	}
	if (value.get_type() != GDEXTENSION_VARIANT_TYPE_INT) {
		reader.fail(std::string(entity_keys::z.text()) + " is not an int");
		return 0;
	}
	const WireResult<std::int8_t> narrowed = narrow_i8(value.to_int(), entity_keys::z.text());
	if (!narrowed.ok()) {
		reader.fail(narrowed.error());
		return 0;
	}
	return narrowed.value();
}

} // namespace

bind::Dictionary tile_position_to_dictionary(const wire::TilePosition *position) {
	const bool present = position != nullptr;
	bind::Dictionary result;
	result[entity_keys::realm_id] = int_value(present ? position->realm_id() : 0);
	result[entity_keys::z] = int_value(present ? position->z() : 0);
	result[entity_keys::tile_x] = int_value(present ? position->tile_x() : 0);
	result[entity_keys::tile_y] = int_value(present ? position->tile_y() : 0);
	result[entity_keys::sub_x] = int_value(present ? position->sub_x() : 0);
	result[entity_keys::sub_y] = int_value(present ? position->sub_y() : 0);
	return result;
}

flatbuffers::Offset<wire::TilePosition> build_tile_position(WireBuilder &builder, WireDictReader &parent) {
	const std::optional<bind::Dictionary> fields = parent.read_dictionary(entity_keys::position);
	if (!fields) {
		return 0;
	}
	WireDictReader reader(*fields);
	const std::uint32_t realm_id = reader.read_u32(entity_keys::realm_id, 0);
	const std::int8_t z = read_z(reader);
	const std::int32_t tile_x = reader.read_i32(entity_keys::tile_x, 0);
	const std::int32_t tile_y = reader.read_i32(entity_keys::tile_y, 0);
	const std::uint8_t sub_x = reader.read_u8(entity_keys::sub_x, 0);
	const std::uint8_t sub_y = reader.read_u8(entity_keys::sub_y, 0);
	parent.absorb(entity_keys::position, reader);
	return wire::CreateTilePosition(builder, realm_id, z, tile_x, tile_y, sub_x, sub_y);
}

} // namespace qm::client_native
