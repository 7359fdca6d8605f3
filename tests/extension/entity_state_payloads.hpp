// Entity channel payloads for the codec's tests, built with the generated
// builders, and the expected decode results in the host's JSON encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "entity_state_generated.h"
#include "qm_host/json_values.hpp"

namespace qm::test::entity {

using Bytes = std::vector<std::uint8_t>;
using host::Json;
using Builder = flatbuffers::FlatBufferBuilder;
// Builds one message table (or returns the null offset) in the builder.
using MessageBuild = std::function<flatbuffers::Offset<void>(Builder &)>;

// Copies the finished buffer, so the result stays valid after the builder is gone. The builder
// must have been finished first; its buffer pointer is not available before that.
inline Bytes bytes_of_builder(const Builder &builder) {
	return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// An envelope under `tag` (0 leaves the tag out); without `build`, or when it
// gives the null offset, the message is left out.
inline Bytes envelope(std::uint8_t tag, const MessageBuild &build = nullptr) {
	Builder builder;
	// The message has to be complete before the envelope's builder is opened, because FlatBuffers
	// does not allow one table to be started inside another.
	const flatbuffers::Offset<void> message = build ? build(builder) : flatbuffers::Offset<void>();
	wire::EntityStateEnvelopeBuilder root(builder);
	// Message and tag are set independently, so a test can build a tag without a message or a
	// message without a tag.
	if (!message.IsNull()) {
		root.add_message(message);
	}
	if (tag != 0) {
		// The cast also lets through numbers that are no member of the enum, for payloads of an
		// unknown kind.
		root.add_message_type(static_cast<wire::EntityStateMessage>(tag));
	}
	builder.Finish(root.Finish());
	return bytes_of_builder(builder);
}

// Plain values for one motion row, in the order of MotionRow's constructor. dx and dy are relative
// to the batch's origin: with origin_x at x, a row with dx 3 stands on tile x + 3.
struct Row {
	std::uint32_t id = 0;
	std::uint16_t generation = 0;
	std::int16_t dx = 0;
	std::int16_t dy = 0;
	std::uint8_t sub_x = 0;
	std::uint8_t sub_y = 0;
	std::int8_t z = 0;
	// Bit 0 marks a position, bit 1 a facing, and bits 2 to 4 hold the facing itself. 0x16 is
	// binary 10110: no position, and facing 5.
	std::uint8_t flags = 0;
};

struct Batch {
	std::uint32_t server_tick = 0;
	std::uint32_t realm_id = 0;
	std::int32_t origin_x = 0;
	std::int32_t origin_y = 0;
	std::uint32_t own_client_tick = 0;
	// Without a value the vector is left out of the table, while an empty vector is written as one
	// of length 0. The same goes for `changes`.
	std::optional<std::vector<Row>> rows;
	// Each builds an EntityDeltaState.
	std::optional<std::vector<MessageBuild>> changes;
};

// Both vectors, and the delta tables that `changes` refers to, must be finished before the batch
// table is started at the end.
inline flatbuffers::Offset<void> build_batch(Builder &builder, const Batch &batch) {
	// Stays the null offset when the batch has no changes, and the create function then leaves the
	// field out.
	flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::EntityDeltaState>>> changes;
	if (batch.changes) {
		std::vector<flatbuffers::Offset<wire::EntityDeltaState>> tables;
		for (const MessageBuild &change : *batch.changes) {
			// The raw offset drops the void type and becomes a typed one again. Nothing checks
			// this, so each entry really has to build an EntityDeltaState.
			tables.push_back(change(builder).o);
		}
		changes = builder.CreateVector(tables);
	}
	flatbuffers::Offset<flatbuffers::Vector<const wire::MotionRow *>> rows;
	if (batch.rows) {
		std::vector<wire::MotionRow> packed;
		for (const Row &row : *batch.rows) {
			packed.emplace_back(row.id, row.generation, row.dx, row.dy, row.sub_x, row.sub_y, row.z, row.flags);
		}
		// Rows are structs, stored inline and without a vtable, so unlike table fields their zeros
		// are always in the bytes.
		rows = builder.CreateVectorOfStructs(packed);
	}
	return wire::CreateEntityTickBatchState(builder, batch.server_tick, batch.realm_id, batch.origin_x, batch.origin_y, batch.own_client_tick, rows, changes).Union();
}

inline Bytes batch_payload(const Batch &batch) {
	// Capturing by reference is enough, as envelope calls the function before it returns.
	return envelope(4, [&](Builder &builder) { return build_batch(builder, batch); });
}

// A delta whose only fields are its entity and client tick.
inline MessageBuild small_delta(std::int64_t id, std::uint32_t generation, std::uint32_t client_tick) {
	// Captures by value, because the function runs later, when build_batch calls it and these
	// arguments are gone.
	return [=](Builder &builder) {
		const auto entity = wire::CreateEntityRef(builder, id, generation);
		wire::EntityDeltaStateBuilder delta(builder);
		delta.add_entity(entity);
		delta.add_client_tick(client_tick);
		return delta.Finish().Union();
	};
}

// Takes 64-bit values so that a test can also name a generation that does not fit the wire type,
// such as 4294967296 or -1.
inline Json entity_ref(std::int64_t id, std::int64_t generation) {
	return Json{ { "id", id }, { "generation", generation } };
}

// Mind the argument order: z comes second, ahead of the tile coordinates.
inline Json position(std::int64_t realm_id, std::int64_t z, std::int64_t tile_x, std::int64_t tile_y, std::int64_t sub_x, std::int64_t sub_y) {
	return Json{ { "realm_id", realm_id }, { "z", z }, { "tile_x", tile_x }, { "tile_y", tile_y }, { "sub_x", sub_x }, { "sub_y", sub_y } };
}

// `kind` is the same number as the envelope's tag: 1 snapshot, 2 delta, 3 despawn, 4 batch.
inline Json ok_result(std::int64_t kind) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", kind } };
}

// Every key of a decoded snapshot, each at its default; overriding a key
// keeps its place.
inline Json default_snapshot() {
	Json result = ok_result(1);
	result["entity"] = entity_ref(0, 0);
	result["has_position"] = false;
	result["position"] = position(0, 0, 0, 0, 0, 0);
	result["has_look_type"] = false;
	result["look_type"] = 0;
	// The one number here that does not default to 0, so tests that need the field on the wire use
	// 0 for it.
	result["entity_kind"] = 2;
	result["has_name"] = false;
	result["name"] = "";
	result["has_outfit_colours"] = false;
	result["colour_head"] = 0;
	result["colour_body"] = 0;
	result["colour_legs"] = 0;
	result["colour_feet"] = 0;
	result["has_fainted_look"] = false;
	result["fainted_item_look"] = 0;
	result["owner_name"] = "";
	result["has_facing"] = false;
	result["facing"] = 0;
	result["spawn_reason"] = 0;
	result["ball_item"] = 0;
	result["npc_use"] = 0;
	result["has_vitals"] = false;
	result["current_hp"] = 0;
	result["max_hp"] = 0;
	result["title"] = "";
	result["summon_order"] = 0;
	result["fishing"] = 0;
	result["fishing_tiles"] = 0;
	result["ring_count"] = 0;
	result["battle_challenger"] = entity_ref(0, 0);
	result["has_ride"] = false;
	result["ride_species"] = 0;
	result["ride_medium"] = 0;
	return result;
}

// Entity and position appear as full dictionaries of zeros even when the payload holds neither.
inline Json default_delta() {
	Json result = ok_result(2);
	result["entity"] = entity_ref(0, 0);
	result["has_position"] = false;
	result["position"] = position(0, 0, 0, 0, 0, 0);
	result["client_tick"] = 0;
	result["has_facing"] = false;
	result["facing"] = 0;
	result["emote"] = 0;
	result["has_title"] = false;
	result["title"] = "";
	result["has_summon_order"] = false;
	result["summon_order"] = 0;
	result["order_called"] = false;
	result["fishing"] = 0;
	result["fishing_tiles"] = 0;
	result["has_ring_count"] = false;
	result["ring_count"] = 0;
	result["has_ride"] = false;
	result["ride_species"] = 0;
	result["ride_medium"] = 0;
	return result;
}

inline Json despawn_result(Json entity, std::int64_t reason) {
	Json result = ok_result(3);
	result["entity"] = std::move(entity);
	result["despawn_reason"] = reason;
	return result;
}

// Hex of bytes, as the host's JSON shows a PackedByteArray.
inline Json packed_bytes(const std::vector<std::uint8_t> &bytes) {
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	for (const std::uint8_t byte : bytes) {
		// High half first, so the byte 0xE3 becomes "e3".
		hex.push_back(digits[byte >> 4]);
		hex.push_back(digits[byte & 15]);
	}
	return Json{ { "$bytes", hex } };
}

// The values are held as 64-bit numbers here too; only the key tells a 32-bit array from a 64-bit
// one when results are compared.
inline Json packed_int32s(const std::vector<std::int64_t> &values) {
	return Json{ { "$int32s", values } };
}

inline Json packed_int64s(const std::vector<std::int64_t> &values) {
	return Json{ { "$int64s", values } };
}

// The ten motion columns of a batch, one element per row.
struct Columns {
	// Ids are unsigned 32-bit on the wire, and 4294967295 does not fit an int32, so this column
	// becomes a 64-bit array.
	std::vector<std::int64_t> ids;
	std::vector<std::int64_t> generations;
	std::vector<std::uint8_t> has_position;
	std::vector<std::uint8_t> has_facing;
	std::vector<std::int64_t> tile_x;
	std::vector<std::int64_t> tile_y;
	std::vector<std::uint8_t> sub_x;
	std::vector<std::uint8_t> sub_y;
	// Signed, down to -128, and therefore an int32 column and not bytes like sub_x and sub_y.
	std::vector<std::int64_t> z;
	std::vector<std::uint8_t> facing;
};

// The batch's own keys without ok, error and kind, which batch_result puts in front. The lists in
// `columns` must have equal lengths, one element per row; nothing here checks that.
inline Json batch_dictionary(std::int64_t server_tick, std::int64_t realm_id, std::int64_t origin_x, std::int64_t origin_y, std::int64_t own_client_tick, const Columns &columns, Json changes = Json::array()) {
	Json result;
	result["server_tick"] = server_tick;
	result["realm_id"] = realm_id;
	result["origin_x"] = origin_x;
	result["origin_y"] = origin_y;
	result["own_client_tick"] = own_client_tick;
	result["ids"] = packed_int64s(columns.ids);
	result["generations"] = packed_int32s(columns.generations);
	result["has_position"] = packed_bytes(columns.has_position);
	result["has_facing"] = packed_bytes(columns.has_facing);
	result["tile_x"] = packed_int32s(columns.tile_x);
	result["tile_y"] = packed_int32s(columns.tile_y);
	result["sub_x"] = packed_bytes(columns.sub_x);
	result["sub_y"] = packed_bytes(columns.sub_y);
	result["z"] = packed_int32s(columns.z);
	result["facing"] = packed_bytes(columns.facing);
	result["changes"] = std::move(changes);
	return result;
}

// A decoded batch: the result keys, then the batch's keys.
inline Json batch_result(std::int64_t server_tick, std::int64_t realm_id, std::int64_t origin_x, std::int64_t origin_y, std::int64_t own_client_tick, const Columns &columns, Json changes = Json::array()) {
	Json result = ok_result(4);
	const Json fields = batch_dictionary(server_tick, realm_id, origin_x, origin_y, own_client_tick, columns, std::move(changes));
	for (const auto &[key, value] : fields.items()) {
		result[key] = value;
	}
	return result;
}

} // namespace qm::test::entity
