/*
 * Copies decoded entity messages into result Dictionaries. The tables at the end tell the shared
 * decoder which reader serves which message type. A lone delta and each change inside a batch go
 * through the same add_delta_keys, so their fields stay alike. A batch also carries compact motion
 * rows, which become parallel columns; an out-of-range row there is the one failure the readers
 * themselves report.
 */
#include "codecs/world/entity_state_decoding.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "codecs/world/entity_state_codec.hpp"
#include "codecs/world/entity_state_keys.hpp"
#include "codecs/world/motion_columns.hpp"
#include "codecs/world/motion_row_flags.hpp"
#include "codecs/world/tile_position.hpp"
#include "core/wire_values.hpp"
#include "entity_state_generated.h"
#include "qm_bind/array.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key = entity_keys;

// Every key is put whether or not its has_ flag is set, so scripts can rely on the keys being
// there. The flag gives the value its meaning: an absent scalar reads as its default, and facing 0
// alone would not show whether a facing was sent.
void add_snapshot_keys(const wire::EntitySnapshotState &snapshot, bind::Dictionary &result) {
	bind::put_new(result, key::entity, entity_ref_to_dictionary(snapshot.entity()));
	bind::put_new(result, key::has_position, snapshot.has_position());
	bind::put_new(result, key::position, tile_position_to_dictionary(snapshot.position()));
	bind::put_new(result, key::has_look_type, snapshot.has_look_type());
	bind::put_new(result, key::look_type, snapshot.look_type());
	bind::put_new(result, key::entity_kind, snapshot.entity_kind());
	bind::put_new(result, key::has_name, snapshot.has_name());
	put_wire_string(result, key::name, snapshot.name());
	bind::put_new(result, key::has_outfit_colours, snapshot.has_outfit_colours());
	bind::put_new(result, key::colour_head, snapshot.colour_head());
	bind::put_new(result, key::colour_body, snapshot.colour_body());
	bind::put_new(result, key::colour_legs, snapshot.colour_legs());
	bind::put_new(result, key::colour_feet, snapshot.colour_feet());
	bind::put_new(result, key::has_fainted_look, snapshot.has_fainted_look());
	bind::put_new(result, key::fainted_item_look, snapshot.fainted_item_look());
	put_wire_string(result, key::owner_name, snapshot.owner_name());
	bind::put_new(result, key::has_facing, snapshot.has_facing());
	bind::put_new(result, key::facing, snapshot.facing());
	bind::put_new(result, key::spawn_reason, snapshot.spawn_reason());
	bind::put_new(result, key::ball_item, snapshot.ball_item());
	bind::put_new(result, key::npc_use, snapshot.npc_use());
	bind::put_new(result, key::has_vitals, snapshot.has_vitals());
	bind::put_new(result, key::current_hp, snapshot.current_hp());
	bind::put_new(result, key::max_hp, snapshot.max_hp());
	put_wire_string(result, key::title, snapshot.title());
	bind::put_new(result, key::summon_order, snapshot.summon_order());
	bind::put_new(result, key::fishing, snapshot.fishing());
	bind::put_new(result, key::fishing_tiles, snapshot.fishing_tiles());
	bind::put_new(result, key::ring_count, snapshot.ring_count());
	bind::put_new(result, key::battle_challenger, entity_ref_to_dictionary(snapshot.battle_challenger()));
	bind::put_new(result, key::has_ride, snapshot.has_ride());
	bind::put_new(result, key::ride_species, snapshot.ride_species());
	bind::put_new(result, key::ride_medium, snapshot.ride_medium());
}

// Unlike a snapshot, a delta has flags for title, summon_order and ring_count, because it must
// tell a change to nothing from no change: ring_count 0 is news only when has_ring_count is true.
// emote, fishing and fishing_tiles have no such flag.
void add_delta_keys(const wire::EntityDeltaState &delta, bind::Dictionary &result) {
	bind::put_new(result, key::entity, entity_ref_to_dictionary(delta.entity()));
	bind::put_new(result, key::has_position, delta.has_position());
	bind::put_new(result, key::position, tile_position_to_dictionary(delta.position()));
	bind::put_new(result, key::client_tick, delta.client_tick());
	bind::put_new(result, key::has_facing, delta.has_facing());
	bind::put_new(result, key::facing, delta.facing());
	bind::put_new(result, key::emote, delta.emote());
	bind::put_new(result, key::has_title, delta.has_title());
	put_wire_string(result, key::title, delta.title());
	bind::put_new(result, key::has_summon_order, delta.has_summon_order());
	bind::put_new(result, key::summon_order, delta.summon_order());
	bind::put_new(result, key::order_called, delta.order_called());
	bind::put_new(result, key::fishing, delta.fishing());
	bind::put_new(result, key::fishing_tiles, delta.fishing_tiles());
	bind::put_new(result, key::has_ring_count, delta.has_ring_count());
	bind::put_new(result, key::ring_count, delta.ring_count());
	bind::put_new(result, key::has_ride, delta.has_ride());
	bind::put_new(result, key::ride_species, delta.ride_species());
	bind::put_new(result, key::ride_medium, delta.ride_medium());
}

// Takes 64 bits so that a sum can be judged before it is narrowed. Both ends are included:
// 2147483647 fits and 2147483648 does not.
bool fits_int32(std::int64_t value) {
	return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// Spreads the rows over ten columns in which index i is the same entity throughout. One bad row
// fails the whole batch and leaves the columns partly written, so the caller must drop them.
WireStatus fill_motion_columns(const wire::EntityTickBatchState &batch, MotionColumns &columns) {
	const auto *rows = batch.rows();
	// FlatBuffers gives a null pointer for a vector that was not sent. That counts as zero rows:
	// the columns come out empty and the loop does not run.
	const std::int64_t count = rows != nullptr ? static_cast<std::int64_t>(rows->size()) : 0;
	const auto ids = columns.ids.fill(count);
	const auto generations = columns.generations.fill(count);
	const auto has_position = columns.has_position.fill(count);
	const auto has_facing = columns.has_facing.fill(count);
	const auto tile_x = columns.tile_x.fill(count);
	const auto tile_y = columns.tile_y.fill(count);
	const auto sub_x = columns.sub_x.fill(count);
	const auto sub_y = columns.sub_y.fill(count);
	const auto z = columns.z.fill(count);
	const auto facing = columns.facing.fill(count);
	// Widened to 64 bits so that adding an offset cannot overflow. With origin_x 2147483640 and dx
	// 10, x is 2147483650, which the check below then refuses.
	const std::int64_t origin_x = batch.origin_x();
	const std::int64_t origin_y = batch.origin_y();
	for (std::int64_t i = 0; i < count; ++i) {
		const wire::MotionRow &row = *rows->Get(static_cast<flatbuffers::uoffset_t>(i));
		const std::int64_t x = origin_x + row.dx();
		const std::int64_t y = origin_y + row.dy();
		// This has to precede the casts to int32 further down, which would otherwise store a
		// different tile. The row number in the text counts from 0.
		if (!fits_int32(x) || !fits_int32(y)) {
			return WireStatus::failure("motion row " + std::to_string(i) + " stands past the int32 tile range");
		}
		const std::uint8_t flags = row.flags();
		ids[i] = row.id();
		generations[i] = row.generation();
		// Stored as 1 or 0 and not as the masked bit, whose value would depend on the flag's
		// position.
		has_position[i] = (flags & motion_row::kHasPosition) != 0 ? 1 : 0;
		has_facing[i] = (flags & motion_row::kHasFacing) != 0 ? 1 : 0;
		tile_x[i] = static_cast<std::int32_t>(x);
		tile_y[i] = static_cast<std::int32_t>(y);
		sub_x[i] = row.sub_x();
		sub_y[i] = row.sub_y();
		z[i] = row.z();
		// The shift comes first, so kFacingMask applies to the facing once it has been moved down
		// to the low bits. The column is written even when has_facing is 0, so readers must look
		// at that column first.
		facing[i] = (flags >> motion_row::kFacingShift) & motion_row::kFacingMask;
	}
	return WireStatus::success({});
}

// Each change becomes a result of its own with the DELTA kind, so a script can treat it like a
// delta that arrived alone.
bind::Array delta_results(const wire::EntityTickBatchState &batch) {
	return tables_to_array(batch.changes(), [](const wire::EntityDeltaState &delta) {
		bind::Dictionary entry = make_ok_result(EntityStateCodec::DELTA);
		add_delta_keys(delta, entry);
		return entry;
	});
}

WireStatus decode_snapshot(const void *message, bind::Dictionary &result) {
	add_snapshot_keys(*static_cast<const wire::EntitySnapshotState *>(message), result);
	return WireStatus::success({});
}

WireStatus decode_delta(const void *message, bind::Dictionary &result) {
	add_delta_keys(*static_cast<const wire::EntityDeltaState *>(message), result);
	return WireStatus::success({});
}

// The reason is copied as it comes; a number outside DespawnReason still reaches the script.
WireStatus decode_despawn(const void *message, bind::Dictionary &result) {
	const auto &despawn = *static_cast<const wire::EntityDespawnState *>(message);
	bind::put_new(result, key::entity, entity_ref_to_dictionary(despawn.entity()));
	bind::put_new(result, key::despawn_reason, despawn.despawn_reason());
	return WireStatus::success({});
}

WireStatus decode_batch(const void *message, bind::Dictionary &result) {
	const auto &batch = *static_cast<const wire::EntityTickBatchState *>(message);
	MotionColumns columns;
	// The rows are unpacked before any key is put, because they can fail. Returning here leaves no
	// half-written batch in the result.
	const WireStatus rows = fill_motion_columns(batch, columns);
	if (!rows.ok()) {
		return rows;
	}
	const bind::Array changes = delta_results(batch);
	bind::put_new(result, key::server_tick, batch.server_tick());
	bind::put_new(result, key::realm_id, batch.realm_id());
	// The origin is passed on for information: tile_x and tile_y already include it, so adding it
	// again would move every entity.
	bind::put_new(result, key::origin_x, batch.origin_x());
	bind::put_new(result, key::origin_y, batch.origin_y());
	bind::put_new(result, key::own_client_tick, batch.own_client_tick());
	columns.add_to(result);
	bind::put_new(result, key::changes, changes);
	return WireStatus::success({});
}

// Each reader casts an untyped pointer, so the message type in a row must be the one whose table
// its reader expects. Swapped readers would compile and misread the message.
constexpr MemberDecoder kMembers[] = {
	{ EntityStateCodec::SNAPSHOT, "EntitySnapshotState envelope with no payload", &decode_snapshot },
	{ EntityStateCodec::DELTA, "EntityDeltaState envelope with no payload", &decode_delta },
	{ EntityStateCodec::DESPAWN, "EntityDespawnState envelope with no payload", &decode_despawn },
	{ EntityStateCodec::BATCH, "EntityTickBatchState envelope with no payload", &decode_batch },
};

} // namespace

// A namespace-scope const is normally private to its source file; the extern declaration in the
// header is what lets the codec's bind_methods refer to this one.
const StateChannel kEntityStateChannel{ EntityStateCodec::kChannel, "entity state envelope with message_type NONE", "unknown EntityStateMessage kind " };

// The span only views kMembers, which lasts as long as the program, so the view cannot outlive it.
const std::span<const MemberDecoder> kEntityStateMembers{ kMembers };

} // namespace qm::client_native
