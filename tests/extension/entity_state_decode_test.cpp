// EntityStateCodec decoding as scripts call it: the four messages, the
// failures in the order they are checked, routing, and the fixed cost of a
// tick batch however many rows it holds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "entity_state_payloads.hpp"
#include "library_fixture.hpp"

namespace qm::test {
namespace {

using namespace entity;

constexpr const char *kUnverified = "payload failed FlatBuffers verification";

// A snapshot with every field set, at the edges of the fields' widths.
Bytes full_snapshot_payload() {
	return envelope(1, [](Builder &builder) {
		const auto entity = wire::CreateEntityRef(builder, INT64_MIN + 5, 4294967295u);
		const auto position = wire::CreateTilePosition(builder, 4000000000u, -1, INT32_MIN, INT32_MAX, 255, 7);
		const auto name = builder.CreateString("\xC3\x86rin");
		const auto owner_name = builder.CreateString("Owner");
		const auto title = builder.CreateString("Champion");
		const auto challenger = wire::CreateEntityRef(builder, 77, 3);
		return wire::CreateEntitySnapshotState(builder, entity, true, position, true, 65535, 0, true, name, true, 1, 2, 3, 255,
				true, 513, owner_name, true, 200, 1, 4, 2, true, -5, INT32_MAX, title, 3, 4, 9, 65535, challenger, true, 300, 1)
				.Union();
	});
}

Json full_snapshot_result() {
	Json result = default_snapshot();
	result["entity"] = entity_ref(INT64_MIN + 5, 4294967295);
	result["has_position"] = true;
	result["position"] = position(4000000000, -1, INT32_MIN, INT32_MAX, 255, 7);
	result["has_look_type"] = true;
	result["look_type"] = 65535;
	result["entity_kind"] = 0;
	result["has_name"] = true;
	result["name"] = "\xC3\x86rin";
	result["has_outfit_colours"] = true;
	result["colour_head"] = 1;
	result["colour_body"] = 2;
	result["colour_legs"] = 3;
	result["colour_feet"] = 255;
	result["has_fainted_look"] = true;
	result["fainted_item_look"] = 513;
	result["owner_name"] = "Owner";
	result["has_facing"] = true;
	result["facing"] = 200;
	result["spawn_reason"] = 1;
	result["ball_item"] = 4;
	result["npc_use"] = 2;
	result["has_vitals"] = true;
	result["current_hp"] = -5;
	result["max_hp"] = INT32_MAX;
	result["title"] = "Champion";
	result["summon_order"] = 3;
	result["fishing"] = 4;
	result["fishing_tiles"] = 9;
	result["ring_count"] = 65535;
	result["battle_challenger"] = entity_ref(77, 3);
	result["has_ride"] = true;
	result["ride_species"] = 300;
	result["ride_medium"] = 1;
	return result;
}

flatbuffers::Offset<void> build_full_delta(Builder &builder) {
	const auto entity = wire::CreateEntityRef(builder, -1, 65536);
	const auto position = wire::CreateTilePosition(builder, 1, -128, -3, 4, 0, 255);
	const auto title = builder.CreateString("Rival");
	return wire::CreateEntityDeltaState(builder, entity, true, position, 4294967295u, true, 7, 8, true, title, true, 2, true, 3, 1, true, 40000, true, 65535, 255).Union();
}

Json full_delta_result() {
	Json result = default_delta();
	result["entity"] = entity_ref(-1, 65536);
	result["has_position"] = true;
	result["position"] = position(1, -128, -3, 4, 0, 255);
	result["client_tick"] = 4294967295;
	result["has_facing"] = true;
	result["facing"] = 7;
	result["emote"] = 8;
	result["has_title"] = true;
	result["title"] = "Rival";
	result["has_summon_order"] = true;
	result["summon_order"] = 2;
	result["order_called"] = true;
	result["fishing"] = 3;
	result["fishing_tiles"] = 1;
	result["has_ring_count"] = true;
	result["ring_count"] = 40000;
	result["has_ride"] = true;
	result["ride_species"] = 65535;
	result["ride_medium"] = 255;
	return result;
}

// A snapshot whose has_position byte is 7 rather than 1.
Bytes snapshot_with_bool_byte(std::uint8_t byte) {
	return envelope(1, [=](Builder &builder) {
		const auto start = builder.StartTable();
		builder.AddElement<std::uint8_t>(wire::EntitySnapshotState::VT_HAS_POSITION, byte, 0);
		return flatbuffers::Offset<void>(builder.EndTable(start));
	});
}

std::uint32_t offset_in(const Bytes &payload, const void *pointer) {
	return static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(pointer) - payload.data());
}

void write_u32(Bytes &payload, std::uint32_t at, std::uint32_t value) {
	for (int i = 0; i < 4; ++i) {
		payload[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
	}
}

const wire::EntityTickBatchState &batch_of(const Bytes &payload) {
	return *flatbuffers::GetRoot<wire::EntityStateEnvelope>(payload.data())->message_as_EntityTickBatchState();
}

// A batch whose rows vector claims one row more than the buffer holds.
Bytes rows_past_the_end() {
	Batch batch;
	batch.rows = std::vector<Row>{ { 1, 1 }, { 2, 2 } };
	Bytes payload = batch_payload(batch);
	const std::uint32_t length_at = offset_in(payload, batch_of(payload).rows());
	const std::uint32_t rows_fit = static_cast<std::uint32_t>(payload.size() - length_at - 4) / 16;
	write_u32(payload, length_at, rows_fit + 1);
	return payload;
}

// A batch whose one change has a title without its terminating zero.
Bytes change_title_unterminated() {
	Batch batch;
	batch.changes = std::vector<MessageBuild>{ [](Builder &builder) {
		const auto title = builder.CreateString("abc");
		wire::EntityDeltaStateBuilder delta(builder);
		delta.add_title(title);
		return delta.Finish().Union();
	} };
	Bytes payload = batch_payload(batch);
	const auto *title = batch_of(payload).changes()->Get(0)->title();
	payload[offset_in(payload, title) + 4 + title->size()] = 'x';
	return payload;
}

// A snapshot whose position's tile_x field is moved one byte off its
// 4-byte alignment (inside the table).
Bytes position_tile_x_misaligned() {
	Bytes payload = envelope(1, [](Builder &builder) {
		const auto position = wire::CreateTilePosition(builder, 1, 0, 2, 3, 0, 0);
		wire::EntitySnapshotStateBuilder snapshot(builder);
		snapshot.add_position(position);
		return snapshot.Finish().Union();
	});
	const auto *position = flatbuffers::GetRoot<wire::EntityStateEnvelope>(payload.data())->message_as_EntitySnapshotState()->position();
	const std::uint32_t table_at = offset_in(payload, position);
	const std::int32_t to_vtable = static_cast<std::int32_t>(flatbuffers::ReadScalar<std::uint32_t>(payload.data() + table_at));
	const std::uint32_t tile_x_entry = static_cast<std::uint32_t>(table_at - to_vtable) + wire::TilePosition::VT_TILE_X;
	payload[tile_x_entry] = static_cast<std::uint8_t>(payload[tile_x_entry] + 1);
	return payload;
}

std::vector<DecodeCase> message_cases() {
	Json bool_seven = default_snapshot();
	bool_seven["has_position"] = true;
	return {
		{ "empty snapshot", envelope(1, [](Builder &b) { return wire::EntitySnapshotStateBuilder(b).Finish().Union(); }), default_snapshot() },
		{ "full snapshot", full_snapshot_payload(), full_snapshot_result() },
		{ "a bool byte of 7 reads as true", snapshot_with_bool_byte(7), bool_seven },
		{ "empty delta", envelope(2, [](Builder &b) { return wire::EntityDeltaStateBuilder(b).Finish().Union(); }), default_delta() },
		{ "full delta", envelope(2, build_full_delta), full_delta_result() },
		{ "empty despawn", envelope(3, [](Builder &b) { return wire::EntityDespawnStateBuilder(b).Finish().Union(); }), despawn_result(entity_ref(0, 0), 0) },
		{ "despawn", envelope(3, [](Builder &b) { return wire::CreateEntityDespawnState(b, wire::CreateEntityRef(b, 9, 4294967295u), 255).Union(); }), despawn_result(entity_ref(9, 4294967295), 255) },
	};
}

std::vector<DecodeCase> failure_cases() {
	const Bytes snapshot = full_snapshot_payload();
	const MessageBuild empty_snapshot = [](Builder &b) { return wire::EntitySnapshotStateBuilder(b).Finish().Union(); };
	return {
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(snapshot.begin(), snapshot.begin() + 11), failure(kUnverified) },
		{ "rows past the end", rows_past_the_end(), failure(kUnverified) },
		{ "change title without its zero", change_title_unterminated(), failure(kUnverified) },
		{ "position tile_x misaligned", position_tile_x_misaligned(), failure(kUnverified) },
		{ "tag absent", envelope(0), failure("entity state envelope with message_type NONE") },
		{ "tag 0 with a message", envelope(0, empty_snapshot), failure("entity state envelope with message_type NONE") },
		{ "tag 5 with a message", envelope(5, empty_snapshot), failure("unknown EntityStateMessage kind 5") },
		{ "tag 9 without message", envelope(9), failure("unknown EntityStateMessage kind 9") },
		{ "tag 255", envelope(255), failure("unknown EntityStateMessage kind 255") },
		{ "snapshot without message", envelope(1), failure("EntitySnapshotState envelope with no payload") },
		{ "delta without message", envelope(2), failure("EntityDeltaState envelope with no payload") },
		{ "despawn without message", envelope(3), failure("EntityDespawnState envelope with no payload") },
		{ "batch without message", envelope(4), failure("EntityTickBatchState envelope with no payload") },
	};
}

std::vector<DecodeCase> batch_cases() {
	Batch full;
	full.server_tick = 4294967295u;
	full.realm_id = 7;
	full.origin_x = 100;
	full.origin_y = -200;
	full.own_client_tick = 12;
	full.rows = std::vector<Row>{
		{ 4294967295u, 65535, -32768, 32767, 255, 0, -1, 0xFF }, // every flag bit
		{ 1, 0, 5, -5, 1, 2, 3, 0x16 }, // facing 5 without a position
		{ 2, 1, 0, 0, 0, 0, 0, 0xE0 }, // only the unused bits
	};
	full.changes = std::vector<MessageBuild>{ small_delta(11, 1, 100), small_delta(-12, 2, 200) };
	Json first_change = default_delta();
	first_change["entity"] = entity_ref(11, 1);
	first_change["client_tick"] = 100;
	Json second_change = default_delta();
	second_change["entity"] = entity_ref(-12, 2);
	second_change["client_tick"] = 200;
	const Columns full_columns{
		{ 4294967295, 1, 2 }, { 65535, 0, 1 }, { 1, 0, 0 }, { 1, 1, 0 }, { 100 - 32768, 105, 100 }, { -200 + 32767, -205, -200 },
		{ 255, 1, 0 }, { 0, 2, 0 }, { -1, 3, 0 }, { 7, 5, 0 }
	};

	Batch no_origin;
	no_origin.rows = std::vector<Row>{ { 3, 0, -5, 6 } };
	Batch x_past_top;
	x_past_top.origin_x = INT32_MAX;
	x_past_top.rows = std::vector<Row>{ { 1, 0, 1, 0 } };
	Batch x_past_bottom_in_row_2;
	x_past_bottom_in_row_2.origin_x = INT32_MIN;
	x_past_bottom_in_row_2.rows = std::vector<Row>{ { 1, 0, 0, 0 }, { 2, 0, 5, 0 }, { 3, 0, -1, 0 }, { 4, 0, -1, 0 } };
	Batch y_past_top;
	y_past_top.origin_y = INT32_MAX;
	y_past_top.rows = std::vector<Row>{ { 1, 0, 0, 0 }, { 2, 0, 0, 1 } };
	Batch at_the_edge;
	at_the_edge.origin_x = 2147450880;
	at_the_edge.origin_y = INT32_MIN + 32768;
	at_the_edge.rows = std::vector<Row>{ { 1, 0, 32767, -32768 } };
	Batch empty_vectors;
	empty_vectors.rows = std::vector<Row>{};
	empty_vectors.changes = std::vector<MessageBuild>{};

	return {
		{ "full batch", batch_payload(full), batch_result(4294967295, 7, 100, -200, 12, full_columns, Json::array({ first_change, second_change })) },
		{ "no rows and no changes", batch_payload({}), batch_result(0, 0, 0, 0, 0, {}) },
		{ "empty rows and changes", batch_payload(empty_vectors), batch_result(0, 0, 0, 0, 0, {}) },
		{ "absent origin counts as 0", batch_payload(no_origin), batch_result(0, 0, 0, 0, 0, { { 3 }, { 0 }, { 0 }, { 0 }, { -5 }, { 6 }, { 0 }, { 0 }, { 0 }, { 0 } }) },
		{ "tile at the int32 edges", batch_payload(at_the_edge), batch_result(0, 0, 2147450880, INT32_MIN + 32768, 0, { { 1 }, { 0 }, { 0 }, { 0 }, { INT32_MAX }, { INT32_MIN }, { 0 }, { 0 }, { 0 }, { 0 } }) },
		{ "x past the top", batch_payload(x_past_top), failure("motion row 0 stands past the int32 tile range") },
		{ "x past the bottom names the first such row", batch_payload(x_past_bottom_in_row_2), failure("motion row 2 stands past the int32 tile range") },
		{ "y past the top", batch_payload(y_past_top), failure("motion row 1 stands past the int32 tile range") },
	};
}

class EntityStateDecodeTest : public LibraryTest {
protected:
	void expect_decodes(const std::vector<DecodeCase> &cases) { LibraryTest::expect_decodes("EntityStateCodec", cases); }

	std::vector<std::string> routed_keys(const Bytes &payload) { return LibraryTest::routed_keys("EntityStateCodec", 4, payload); }
};

TEST_F(EntityStateDecodeTest, MessagesGiveEveryKeyWhateverTheirFlags) {
	expect_decodes(message_cases());
}

TEST_F(EntityStateDecodeTest, FailuresComeInTheOrderOfTheChecks) {
	expect_decodes(failure_cases());
}

TEST_F(EntityStateDecodeTest, BatchRowsBecomeColumnsAroundTheOrigin) {
	expect_decodes(batch_cases());
}

TEST_F(EntityStateDecodeTest, EachMessageListsItsKeysInFieldOrder) {
	using Keys = std::vector<std::string>;
	const Keys snapshot = { "ok", "error", "kind", "entity", "has_position", "position", "has_look_type", "look_type", "entity_kind", "has_name", "name",
		"has_outfit_colours", "colour_head", "colour_body", "colour_legs", "colour_feet", "has_fainted_look", "fainted_item_look", "owner_name",
		"has_facing", "facing", "spawn_reason", "ball_item", "npc_use", "has_vitals", "current_hp", "max_hp", "title", "summon_order", "fishing",
		"fishing_tiles", "ring_count", "battle_challenger", "has_ride", "ride_species", "ride_medium", "routed" };
	const Keys delta = { "ok", "error", "kind", "entity", "has_position", "position", "client_tick", "has_facing", "facing", "emote", "has_title", "title",
		"has_summon_order", "summon_order", "order_called", "fishing", "fishing_tiles", "has_ring_count", "ring_count", "has_ride", "ride_species",
		"ride_medium", "routed" };
	const Keys despawn = { "ok", "error", "kind", "entity", "despawn_reason", "routed" };
	const Keys batch = { "ok", "error", "kind", "server_tick", "realm_id", "origin_x", "origin_y", "own_client_tick", "ids", "generations",
		"has_position", "has_facing", "tile_x", "tile_y", "sub_x", "sub_y", "z", "facing", "changes", "routed" };

	EXPECT_EQ(routed_keys(envelope(1, [](Builder &b) { return wire::EntitySnapshotStateBuilder(b).Finish().Union(); })), snapshot);
	EXPECT_EQ(routed_keys(envelope(2, [](Builder &b) { return wire::EntityDeltaStateBuilder(b).Finish().Union(); })), delta);
	EXPECT_EQ(routed_keys(envelope(3, [](Builder &b) { return wire::EntityDespawnStateBuilder(b).Finish().Union(); })), despawn);
	EXPECT_EQ(routed_keys(batch_payload({})), batch);
	const Json decoded = call_json("EntityStateCodec", "decode", { bytes_value(full_snapshot_payload()) })["result"];
	std::vector<std::string> inner;
	for (const auto &item : decoded["position"].items()) {
		inner.push_back(item.key());
	}
	EXPECT_EQ(inner, (Keys{ "realm_id", "z", "tile_x", "tile_y", "sub_x", "sub_y" }));
}

TEST_F(EntityStateDecodeTest, RouteFrameDecodesOnlyChannelFour) {
	const Bytes payload = envelope(3, [](Builder &b) { return wire::CreateEntityDespawnState(b, wire::CreateEntityRef(b, 5, 6), 1).Union(); });
	const Json routed_result = routed(despawn_result(entity_ref(5, 6), 1));
	const Json routed_failure = routed(failure("EntityTickBatchState envelope with no payload"));
	const Json unrouted = Json{ { "routed", false } };

	expect_routes("EntityStateCodec", {
		{ 4, payload, routed_result },
		{ 4, envelope(4), routed_failure },
		{ 5, payload, unrouted },
		{ 16, payload, unrouted },
		{ -4, payload, unrouted },
		{ 4 + (std::int64_t(1) << 32), payload, unrouted },
		{ 4 + (std::int64_t(1) << 16), payload, unrouted },
	});
}

// The batch's columns are sized once and filled through their element
// pointers, so the engine sees the same calls for one row as for thousands.
TEST_F(EntityStateDecodeTest, BatchDecodeCallsTheEngineAsOftenForManyRowsAsForOne) {
	const auto batch_of_rows = [](std::size_t count) {
		Batch batch;
		batch.origin_x = 50;
		batch.rows = std::vector<Row>();
		for (std::size_t i = 0; i < count; ++i) {
			batch.rows->push_back({ static_cast<std::uint32_t>(i), 1, static_cast<std::int16_t>(i % 100), 2, 3, 4, 5, 0x0F });
		}
		batch.changes = std::vector<MessageBuild>{ small_delta(1, 1, 1), small_delta(2, 2, 2) };
		return bytes_value(batch_payload(batch));
	};
	const auto calls_to_decode = [](const Variant &payload) {
		host::reset_call_counts();
		const host::CallOutcome outcome = host::call_static("EntityStateCodec", "decode", { payload }, host::CallPath::Ptr);
		EXPECT_EQ(json_of(outcome.result)["ok"], true);
		return host::total_call_count();
	};
	const Variant one = batch_of_rows(1);
	call("EntityStateCodec", "decode", { one }); // the keys are made on first use
	const std::int64_t for_one = calls_to_decode(one);
	EXPECT_GT(for_one, 0);
	EXPECT_EQ(calls_to_decode(batch_of_rows(100)), for_one);
	EXPECT_EQ(calls_to_decode(batch_of_rows(5000)), for_one);
}

// Each change of a batch becomes a complete delta Dictionary; building one
// costs two calls per key (the slot, the value made in it) that it and its
// nested Dictionaries hold, plus three per Dictionary, whatever else the
// batch holds.
TEST_F(EntityStateDecodeTest, EachChangeOfABatchCostsTwoCallsPerKeyAndThreePerDictionary) {
	const auto batch_with_changes = [](int count) {
		Batch batch;
		batch.rows = std::vector<Row>{ { 1, 1, 0, 0, 0, 0, 0, 0x0F } };
		batch.changes = std::vector<MessageBuild>();
		for (int i = 0; i < count; ++i) {
			batch.changes->push_back(small_delta(i + 1, 2, 3));
		}
		return bytes_value(batch_payload(batch));
	};
	const auto calls_to_decode = [](const Variant &payload) {
		host::reset_call_counts();
		const host::CallOutcome outcome = host::call_static("EntityStateCodec", "decode", { payload }, host::CallPath::Ptr);
		return std::make_pair(host::total_call_count(), json_of(outcome.result));
	};
	call("EntityStateCodec", "decode", { batch_with_changes(1) }); // the keys are made on first use
	const auto [with_one, decoded] = calls_to_decode(batch_with_changes(1));
	const std::int64_t with_two = calls_to_decode(batch_with_changes(2)).first;
	const std::int64_t with_five = calls_to_decode(batch_with_changes(5)).first;

	// Keys and Dictionaries of one delta, counted from what the script sees.
	std::int64_t keys = 0;
	std::int64_t dictionaries = 0;
	const std::function<void(const Json &)> count = [&](const Json &dictionary) {
		++dictionaries;
		for (const auto &item : dictionary.items()) {
			++keys;
			if (item.value().is_object()) {
				count(item.value());
			}
		}
	};
	count(decoded["changes"][0]);
	EXPECT_EQ(dictionaries, 3); // the delta, its entity and its position
	const std::int64_t per_change = with_two - with_one;
	EXPECT_LE(per_change, 2 * keys + 3 * dictionaries) << keys << " keys";
	EXPECT_EQ(with_five - with_one, 4 * per_change);
}

} // namespace
} // namespace qm::test
