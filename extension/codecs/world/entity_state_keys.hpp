// The Dictionary keys of the entity channel's messages, made once. Each is
// the name of its schema field, except the batch's column arrays, which are
// named after the motion row field that they carry.
#pragma once

#include "qm_bind/static_value.hpp"

namespace qm::client_native::entity_keys {

// Position
inline const bind::StaticKey realm_id{ "realm_id" };
// A motion row stores z as a signed byte, so a batch row that has a position takes only -128 to
// 127, although the column holds 32-bit integers.
inline const bind::StaticKey z{ "z" };
inline const bind::StaticKey tile_x{ "tile_x" };
inline const bind::StaticKey tile_y{ "tile_y" };
// In a batch the sub columns are byte arrays, and their values go into the row as they are.
inline const bind::StaticKey sub_x{ "sub_x" };
inline const bind::StaticKey sub_y{ "sub_y" };

// Snapshot and delta
inline const bind::StaticKey entity{ "entity" };
// As a batch column this is one byte per row, and any nonzero value counts as true. With 0 the
// row's tile, sub and z entries are ignored and packed as 0, but the columns still need an element
// there.
inline const bind::StaticKey has_position{ "has_position" };
inline const bind::StaticKey position{ "position" };
inline const bind::StaticKey has_look_type{ "has_look_type" };
inline const bind::StaticKey look_type{ "look_type" };
inline const bind::StaticKey entity_kind{ "entity_kind" };
inline const bind::StaticKey has_name{ "has_name" };
inline const bind::StaticKey name{ "name" };
inline const bind::StaticKey has_outfit_colours{ "has_outfit_colours" };
inline const bind::StaticKey colour_head{ "colour_head" };
inline const bind::StaticKey colour_body{ "colour_body" };
inline const bind::StaticKey colour_legs{ "colour_legs" };
inline const bind::StaticKey colour_feet{ "colour_feet" };
inline const bind::StaticKey has_fainted_look{ "has_fainted_look" };
inline const bind::StaticKey fainted_item_look{ "fainted_item_look" };
inline const bind::StaticKey owner_name{ "owner_name" };
inline const bind::StaticKey has_facing{ "has_facing" };
// In a batch a heading of 0 to 7 that shares the flags byte: facing 5 is stored as 5 << 2 = 20,
// plus 2 for the facing bit.
inline const bind::StaticKey facing{ "facing" };
inline const bind::StaticKey spawn_reason{ "spawn_reason" };
inline const bind::StaticKey ball_item{ "ball_item" };
inline const bind::StaticKey npc_use{ "npc_use" };
inline const bind::StaticKey has_vitals{ "has_vitals" };
inline const bind::StaticKey current_hp{ "current_hp" };
inline const bind::StaticKey max_hp{ "max_hp" };
inline const bind::StaticKey title{ "title" };
inline const bind::StaticKey summon_order{ "summon_order" };
inline const bind::StaticKey fishing{ "fishing" };
inline const bind::StaticKey fishing_tiles{ "fishing_tiles" };
inline const bind::StaticKey ring_count{ "ring_count" };
inline const bind::StaticKey battle_challenger{ "battle_challenger" };
inline const bind::StaticKey has_ride{ "has_ride" };
inline const bind::StaticKey ride_species{ "ride_species" };
inline const bind::StaticKey ride_medium{ "ride_medium" };
inline const bind::StaticKey client_tick{ "client_tick" };
inline const bind::StaticKey emote{ "emote" };
inline const bind::StaticKey has_title{ "has_title" };
inline const bind::StaticKey has_summon_order{ "has_summon_order" };
inline const bind::StaticKey order_called{ "order_called" };
inline const bind::StaticKey has_ring_count{ "has_ring_count" };

// Despawn
inline const bind::StaticKey despawn_reason{ "despawn_reason" };

// Tick batch (has_position, has_facing, tile_x, tile_y, sub_x, sub_y, z and
// facing above are also its columns)
inline const bind::StaticKey server_tick{ "server_tick" };
// Subtracted from tile_x in 64 bits before the result is narrowed to 16: origin 1000 and tile 990
// give -10, while tile 40000 gives 39000 and is refused.
inline const bind::StaticKey origin_x{ "origin_x" };
inline const bind::StaticKey origin_y{ "origin_y" };
inline const bind::StaticKey own_client_tick{ "own_client_tick" };
// Sets the row count that the other columns must match. Elements are 64-bit because an id may use
// the full unsigned 32-bit range.
inline const bind::StaticKey ids{ "ids" };
// Must fit an unsigned 16-bit field, whether or not the row has a position.
inline const bind::StaticKey generations{ "generations" };
inline const bind::StaticKey changes{ "changes" };

} // namespace qm::client_native::entity_keys
