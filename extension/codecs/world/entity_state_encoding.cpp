/*
 * Builds entity messages from script Dictionaries. One WireDictReader per call reads the fields
 * and gathers their errors, while the build functions carry on and return offsets into the
 * builder. The reader then goes with the finished table to finish_state_envelope, because no
 * earlier step looks at what it gathered. Within each message the order is fixed: nested values,
 * then the table, then the envelope.
 */
#include "codecs/world/entity_state_encoding.hpp"

#include <cstdint>
#include <optional>

#include "codecs/world/entity_state_keys.hpp"
#include "codecs/world/tile_position.hpp"
#include "core/range_checks.hpp"
#include "core/wire_dict_values.hpp"

namespace qm::client_native {

namespace {

namespace key = entity_keys;

// The entity reference under `ref_key`, when it is a Dictionary.
flatbuffers::Offset<wire::EntityRef> build_entity_field(WireBuilder &builder, WireDictReader &reader, const WireDictReader::Key &ref_key) {
	const std::optional<bind::Dictionary> ref = reader.read_dictionary(ref_key);
	if (!ref) {
		// A zero offset is FlatBuffers' null: adding it to a table writes nothing, so the field is
		// simply absent from the message.
		return 0;
	}
	// The values come from the nested Dictionary, but errors go to the outer reader, the one
	// examined when the envelope is finished.
	return build_entity_ref_checked(builder, *ref, reader, ref_key);
}

// The string under `text_key`; an empty or missing one is not written.
flatbuffers::Offset<flatbuffers::String> build_text_field(WireBuilder &builder, WireDictReader &reader, const WireDictReader::Key &text_key) {
	return create_wire_string_unless_empty(builder, reader.read_string(text_key));
}

// Strings and nested tables are built first; then the table takes its fields
// in field-id order, each scalar read as it is added.
flatbuffers::Offset<wire::EntitySnapshotState> build_entity_snapshot(WireBuilder &builder, WireDictReader &reader) {
	const auto entity = build_entity_field(builder, reader, key::entity);
	const auto position = build_tile_position(builder, reader);
	const auto name = build_text_field(builder, reader, key::name);
	const auto owner_name = build_text_field(builder, reader, key::owner_name);
	const auto title = build_text_field(builder, reader, key::title);
	const auto battle_challenger = build_entity_field(builder, reader, key::battle_challenger);

	// From here to Finish, no string or table may be created in this builder, as FlatBuffers does
	// not allow nesting. Reading scalars is fine because it leaves the builder alone.
	wire::EntitySnapshotStateBuilder table(builder);
	table.add_entity(entity);
	// The has_ flags are read from the Dictionary and not worked out from the values beside them.
	// A caller that supplies facing must supply has_facing too.
	table.add_has_position(reader.read_bool(key::has_position));
	table.add_position(position);
	table.add_has_look_type(reader.read_bool(key::has_look_type));
	table.add_look_type(reader.read_u16(key::look_type, 0));
	// The fallback is WILD and not 0, because 0 would turn an entity without a stated kind into a
	// PLAYER.
	table.add_entity_kind(reader.read_u8(key::entity_kind, EntityStateCodec::WILD));
	table.add_has_name(reader.read_bool(key::has_name));
	table.add_name(name);
	table.add_has_outfit_colours(reader.read_bool(key::has_outfit_colours));
	table.add_colour_head(reader.read_u8(key::colour_head, 0));
	table.add_colour_body(reader.read_u8(key::colour_body, 0));
	table.add_colour_legs(reader.read_u8(key::colour_legs, 0));
	table.add_colour_feet(reader.read_u8(key::colour_feet, 0));
	table.add_has_fainted_look(reader.read_bool(key::has_fainted_look));
	table.add_fainted_item_look(reader.read_u16(key::fainted_item_look, 0));
	table.add_owner_name(owner_name);
	table.add_has_facing(reader.read_bool(key::has_facing));
	table.add_facing(reader.read_u8(key::facing, 0));
	table.add_spawn_reason(reader.read_u8(key::spawn_reason, 0));
	table.add_ball_item(reader.read_u16(key::ball_item, 0));
	// A missing npc_use is sent as 0, which is TALK. A caller that means no use has to give
	// NPC_USE_NONE, 2, itself.
	table.add_npc_use(reader.read_u8(key::npc_use, 0));
	table.add_has_vitals(reader.read_bool(key::has_vitals));
	table.add_current_hp(reader.read_i32(key::current_hp, 0));
	table.add_max_hp(reader.read_i32(key::max_hp, 0));
	table.add_title(title);
	table.add_summon_order(reader.read_u8(key::summon_order, 0));
	table.add_fishing(reader.read_u8(key::fishing, 0));
	table.add_fishing_tiles(reader.read_u8(key::fishing_tiles, 0));
	table.add_ring_count(reader.read_u16(key::ring_count, 0));
	table.add_battle_challenger(battle_challenger);
	table.add_has_ride(reader.read_bool(key::has_ride));
	table.add_ride_species(reader.read_u16(key::ride_species, 0));
	table.add_ride_medium(reader.read_u8(key::ride_medium, 0));
	return table.Finish();
}

} // namespace

// Returns only an offset and leaves the builder unfinished, so the caller decides what encloses
// the delta. The scalars are read under the keys that add_delta_keys writes, so the two functions
// must change together.
flatbuffers::Offset<wire::EntityDeltaState> build_entity_delta(WireBuilder &builder, WireDictReader &reader) {
	const auto entity = build_entity_field(builder, reader, key::entity);
	const auto position = build_tile_position(builder, reader);
	const auto title = build_text_field(builder, reader, key::title);

	wire::EntityDeltaStateBuilder table(builder);
	table.add_entity(entity);
	table.add_has_position(reader.read_bool(key::has_position));
	table.add_position(position);
	table.add_client_tick(reader.read_u32(key::client_tick, 0));
	table.add_has_facing(reader.read_bool(key::has_facing));
	table.add_facing(reader.read_u8(key::facing, 0));
	table.add_emote(reader.read_u8(key::emote, 0));
	// An empty title is left off the wire, so a true has_title with no title is how a delta states
	// that the title is now empty.
	table.add_has_title(reader.read_bool(key::has_title));
	table.add_title(title);
	table.add_has_summon_order(reader.read_bool(key::has_summon_order));
	table.add_summon_order(reader.read_u8(key::summon_order, 0));
	table.add_order_called(reader.read_bool(key::order_called));
	table.add_fishing(reader.read_u8(key::fishing, 0));
	table.add_fishing_tiles(reader.read_u8(key::fishing_tiles, 0));
	table.add_has_ring_count(reader.read_bool(key::has_ring_count));
	table.add_ring_count(reader.read_u16(key::ring_count, 0));
	table.add_has_ride(reader.read_bool(key::has_ride));
	table.add_ride_species(reader.read_u16(key::ride_species, 0));
	table.add_ride_medium(reader.read_u8(key::ride_medium, 0));
	return table.Finish();
}

// The cast needs StateKind and wire::EntityStateMessage to keep the same numbers. The table's type
// is already erased, so the tag must also name the table that was really built.
bind::PackedByteArray finish_state_envelope(WireBuilder &builder, const WireDictReader &reader, EntityStateCodec::StateKind tag, flatbuffers::Offset<void> table) {
	return finish_read_envelope(builder, reader, static_cast<wire::EntityStateMessage>(tag), table, &wire::CreateEntityStateEnvelope);
}

// A bad field does not stop the build: the table is completed and the reader's errors are dealt
// with at the envelope.
bind::PackedByteArray EntityStateCodec::encode_snapshot(const bind::Dictionary &fields) {
	WireBuilder builder;
	WireDictReader reader(fields);
	const auto snapshot = build_entity_snapshot(builder, reader);
	return finish_state_envelope(builder, reader, SNAPSHOT, snapshot.Union());
}

bind::PackedByteArray EntityStateCodec::encode_delta(const bind::Dictionary &fields) {
	WireBuilder builder;
	WireDictReader reader(fields);
	const auto delta = build_entity_delta(builder, reader);
	return finish_state_envelope(builder, reader, DELTA, delta.Union());
}

bind::PackedByteArray EntityStateCodec::encode_despawn(const bind::Dictionary &entity, std::int64_t reason) {
	WireBuilder builder;
	// The reader only collects errors: a despawn has no Dictionary of its own.
	const bind::Dictionary no_fields;
	WireDictReader reader(no_fields);
	const auto ref = build_entity_ref_checked(builder, entity, reader, key::entity);
	// The reason is an argument and not a Dictionary field, yet it is narrowed through the reader
	// so that its error joins the entity's. 256 does not fit in uint8; values are not compared
	// with the DespawnReason members.
	const std::uint8_t despawn_reason = reader.narrow<std::uint8_t>(reason, key::despawn_reason.text(), 0);
	const auto despawn = wire::CreateEntityDespawnState(builder, ref, despawn_reason);
	return finish_state_envelope(builder, reader, DESPAWN, despawn.Union());
}

} // namespace qm::client_native
