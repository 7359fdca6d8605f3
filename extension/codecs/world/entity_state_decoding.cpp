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

namespace qm::client_native {

namespace {

namespace key = entity_keys;

void add_snapshot_keys(const wire::EntitySnapshotState &snapshot, bind::Dictionary &result) {
	result[key::entity] = bind::Variant(entity_ref_to_dictionary(snapshot.entity()));
	result[key::has_position] = bind::Variant(snapshot.has_position());
	result[key::position] = bind::Variant(tile_position_to_dictionary(snapshot.position()));
	result[key::has_look_type] = bind::Variant(snapshot.has_look_type());
	result[key::look_type] = bind::Variant(snapshot.look_type());
	result[key::entity_kind] = bind::Variant(snapshot.entity_kind());
	result[key::has_name] = bind::Variant(snapshot.has_name());
	result[key::name] = bind::Variant(to_godot_string(snapshot.name()));
	result[key::has_outfit_colours] = bind::Variant(snapshot.has_outfit_colours());
	result[key::colour_head] = bind::Variant(snapshot.colour_head());
	result[key::colour_body] = bind::Variant(snapshot.colour_body());
	result[key::colour_legs] = bind::Variant(snapshot.colour_legs());
	result[key::colour_feet] = bind::Variant(snapshot.colour_feet());
	result[key::has_fainted_look] = bind::Variant(snapshot.has_fainted_look());
	result[key::fainted_item_look] = bind::Variant(snapshot.fainted_item_look());
	result[key::owner_name] = bind::Variant(to_godot_string(snapshot.owner_name()));
	result[key::has_facing] = bind::Variant(snapshot.has_facing());
	result[key::facing] = bind::Variant(snapshot.facing());
	result[key::spawn_reason] = bind::Variant(snapshot.spawn_reason());
	result[key::ball_item] = bind::Variant(snapshot.ball_item());
	result[key::npc_use] = bind::Variant(snapshot.npc_use());
	result[key::has_vitals] = bind::Variant(snapshot.has_vitals());
	result[key::current_hp] = bind::Variant(snapshot.current_hp());
	result[key::max_hp] = bind::Variant(snapshot.max_hp());
	result[key::title] = bind::Variant(to_godot_string(snapshot.title()));
	result[key::summon_order] = bind::Variant(snapshot.summon_order());
	result[key::fishing] = bind::Variant(snapshot.fishing());
	result[key::fishing_tiles] = bind::Variant(snapshot.fishing_tiles());
	result[key::ring_count] = bind::Variant(snapshot.ring_count());
	result[key::battle_challenger] = bind::Variant(entity_ref_to_dictionary(snapshot.battle_challenger()));
	result[key::has_ride] = bind::Variant(snapshot.has_ride());
	result[key::ride_species] = bind::Variant(snapshot.ride_species());
	result[key::ride_medium] = bind::Variant(snapshot.ride_medium());
}

void add_delta_keys(const wire::EntityDeltaState &delta, bind::Dictionary &result) {
	result[key::entity] = bind::Variant(entity_ref_to_dictionary(delta.entity()));
	result[key::has_position] = bind::Variant(delta.has_position());
	result[key::position] = bind::Variant(tile_position_to_dictionary(delta.position()));
	result[key::client_tick] = bind::Variant(delta.client_tick());
	result[key::has_facing] = bind::Variant(delta.has_facing());
	result[key::facing] = bind::Variant(delta.facing());
	result[key::emote] = bind::Variant(delta.emote());
	result[key::has_title] = bind::Variant(delta.has_title());
	result[key::title] = bind::Variant(to_godot_string(delta.title()));
	result[key::has_summon_order] = bind::Variant(delta.has_summon_order());
	result[key::summon_order] = bind::Variant(delta.summon_order());
	result[key::order_called] = bind::Variant(delta.order_called());
	result[key::fishing] = bind::Variant(delta.fishing());
	result[key::fishing_tiles] = bind::Variant(delta.fishing_tiles());
	result[key::has_ring_count] = bind::Variant(delta.has_ring_count());
	result[key::ring_count] = bind::Variant(delta.ring_count());
	result[key::has_ride] = bind::Variant(delta.has_ride());
	result[key::ride_species] = bind::Variant(delta.ride_species());
	result[key::ride_medium] = bind::Variant(delta.ride_medium());
}

bool fits_int32(std::int64_t value) {
	return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

WireStatus fill_motion_columns(const wire::EntityTickBatchState &batch, MotionColumns &columns) {
	const auto *rows = batch.rows();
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
	const std::int64_t origin_x = batch.origin_x();
	const std::int64_t origin_y = batch.origin_y();
	for (std::int64_t i = 0; i < count; ++i) {
		const wire::MotionRow &row = *rows->Get(static_cast<flatbuffers::uoffset_t>(i));
		const std::int64_t x = origin_x + row.dx();
		const std::int64_t y = origin_y + row.dy();
		if (!fits_int32(x) || !fits_int32(y)) {
			return WireStatus::failure("motion row " + std::to_string(i) + " stands past the int32 tile range");
		}
		const std::uint8_t flags = row.flags();
		ids[i] = row.id();
		generations[i] = row.generation();
		has_position[i] = (flags & motion_row::kHasPosition) != 0 ? 1 : 0;
		has_facing[i] = (flags & motion_row::kHasFacing) != 0 ? 1 : 0;
		tile_x[i] = static_cast<std::int32_t>(x);
		tile_y[i] = static_cast<std::int32_t>(y);
		sub_x[i] = row.sub_x();
		sub_y[i] = row.sub_y();
		z[i] = row.z();
		facing[i] = (flags >> motion_row::kFacingShift) & motion_row::kFacingMask;
	}
	return WireStatus::success({});
}

bind::Array delta_results(const wire::EntityTickBatchState &batch) {
	bind::Array results;
	const auto *changes = batch.changes();
	if (changes == nullptr) {
		return results;
	}
	for (const wire::EntityDeltaState *delta : *changes) {
		bind::Dictionary entry = make_ok_result(EntityStateCodec::DELTA);
		add_delta_keys(*delta, entry);
		results.append(bind::Variant(entry));
	}
	return results;
}

WireStatus decode_snapshot(const void *message, bind::Dictionary &result) {
	add_snapshot_keys(*static_cast<const wire::EntitySnapshotState *>(message), result);
	return WireStatus::success({});
}

WireStatus decode_delta(const void *message, bind::Dictionary &result) {
	add_delta_keys(*static_cast<const wire::EntityDeltaState *>(message), result);
	return WireStatus::success({});
}

WireStatus decode_despawn(const void *message, bind::Dictionary &result) {
	const auto &despawn = *static_cast<const wire::EntityDespawnState *>(message);
	result[key::entity] = bind::Variant(entity_ref_to_dictionary(despawn.entity()));
	result[key::despawn_reason] = bind::Variant(despawn.despawn_reason());
	return WireStatus::success({});
}

WireStatus decode_batch(const void *message, bind::Dictionary &result) {
	const auto &batch = *static_cast<const wire::EntityTickBatchState *>(message);
	MotionColumns columns;
	const WireStatus rows = fill_motion_columns(batch, columns);
	if (!rows.ok()) {
		return rows;
	}
	const bind::Array changes = delta_results(batch);
	result[key::server_tick] = bind::Variant(batch.server_tick());
	result[key::realm_id] = bind::Variant(batch.realm_id());
	result[key::origin_x] = bind::Variant(batch.origin_x());
	result[key::origin_y] = bind::Variant(batch.origin_y());
	result[key::own_client_tick] = bind::Variant(batch.own_client_tick());
	columns.add_to(result);
	result[key::changes] = bind::Variant(changes);
	return WireStatus::success({});
}

constexpr MemberDecoder kMembers[] = {
	{ EntityStateCodec::SNAPSHOT, "EntitySnapshotState envelope with no payload", &decode_snapshot },
	{ EntityStateCodec::DELTA, "EntityDeltaState envelope with no payload", &decode_delta },
	{ EntityStateCodec::DESPAWN, "EntityDespawnState envelope with no payload", &decode_despawn },
	{ EntityStateCodec::BATCH, "EntityTickBatchState envelope with no payload", &decode_batch },
};

} // namespace

const StateChannel kEntityStateChannel{ EntityStateCodec::kChannel, "entity state envelope with message_type NONE", "unknown EntityStateMessage kind " };

std::span<const MemberDecoder> entity_state_members() {
	return kMembers;
}

} // namespace qm::client_native
