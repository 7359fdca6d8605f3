// Decode results handed back to the encoders: a snapshot, delta or despawn
// encodes to a payload that decodes to the same dictionary; a batch does so
// for its rows that carry a position, and keeps only the id, generation and
// facing of the others.
#include <cstdint>
#include <string>
#include <vector>

#include "entity_state_payloads.hpp"
#include "library_fixture.hpp"

namespace qm::test {
namespace {

using namespace entity;

// A snapshot whose flags disagree with its fields: the round trip keeps both.
Bytes mixed_snapshot() {
	// Examples of the disagreement: has_position is false with a position present, and
	// has_look_type is true with a look_type of 0.
	return envelope(1, [](Builder &builder) {
		const auto entity = wire::CreateEntityRef(builder, INT64_MIN, 4294967295u);
		const auto position = wire::CreateTilePosition(builder, 4294967295u, -128, INT32_MIN, INT32_MAX, 255, 255);
		// Strings are built before the table that refers to them. This empty name is really in the
		// buffer, yet it decodes like a missing one, so the round trip can be compared as
		// dictionaries but not as bytes.
		const auto name = builder.CreateString("");
		const auto title = builder.CreateString("t\xE2\x82\xAC");
		// The bare 0 in the places of owner_name and battle_challenger is a null offset, which
		// leaves those fields out.
		return wire::CreateEntitySnapshotState(builder, entity, false, position, true, 0, 255, false, name, false, 0, 255, 0, 1, true, 65535, 0, false,
				255, 255, 65535, 255, false, INT32_MIN, -1, title, 255, 255, 255, 65535, 0, false, 65535, 255)
				.Union();
	});
}

// Has the shape of a MessageBuild, so it serves both as a message of its own and as an entry in a
// batch's changes.
flatbuffers::Offset<void> build_mixed_delta(Builder &builder) {
	const auto entity = wire::CreateEntityRef(builder, -2, 0);
	const auto position = wire::CreateTilePosition(builder, 0, 127, -1, 0, 1, 0);
	// has_title is true while the title itself is a null offset; the flag must survive without its
	// string.
	return wire::CreateEntityDeltaState(builder, entity, false, position, 1, false, 255, 9, true, 0, false, 255, true, 7, 0, false, 1, true, 0, 3).Union();
}

Batch batch_at_the_int32_edges(std::vector<Row> rows) {
	Batch batch;
	batch.server_tick = 3;
	batch.realm_id = 4294967295u;
	// The origins are chosen so that the largest 16-bit steps land exactly on the int32 limits: a
	// dx of -32768 gives INT32_MIN, and a dy of 32767 gives INT32_MAX.
	batch.origin_x = INT32_MIN + 32768;
	batch.origin_y = INT32_MAX - 32767;
	batch.own_client_tick = 4294967295u;
	batch.rows = std::move(rows);
	batch.changes = std::vector<MessageBuild>{ build_mixed_delta, small_delta(9, 9, 9) };
	return batch;
}

class EntityRoundTripTest : public LibraryTest {
protected:
	Json decoded(const Variant &payload) { return call_json("EntityStateCodec", "decode", { payload })["result"]; }

	// Returns the raw Variant, which decoded takes directly. A warning fails the test and its text
	// is printed, as that is where the encoder says why it refused.
	Variant encoded(const std::string &method, const std::vector<Variant> &args) {
		const host::CallOutcome outcome = call("EntityStateCodec", method, args);
		EXPECT_TRUE(outcome.warnings.empty()) << (outcome.warnings.empty() ? "" : outcome.warnings[0]);
		return outcome.result;
	}

	// Decodes the built payload, encodes the whole result, including ok, error and kind, and
	// decodes again. Callers compare what comes back with the first decode or with columns that
	// they write out.
	Json batch_round_trip(const Batch &batch) {
		const Json first = decoded(bytes_value(batch_payload(batch)));
		EXPECT_EQ(first["ok"], true);
		return decoded(encoded("encode_batch", { value_of(first) }));
	}
};

TEST_F(EntityRoundTripTest, SnapshotDeltaAndDespawnComeBackUnchanged) {
	struct RoundTrip {
		const char *name;
		Bytes payload;
		const char *method;
	};
	const RoundTrip cases[] = {
		{ "empty snapshot", envelope(1, [](Builder &b) { return wire::EntitySnapshotStateBuilder(b).Finish().Union(); }), "encode_snapshot" },
		{ "snapshot with mixed flags", mixed_snapshot(), "encode_snapshot" },
		{ "empty delta", envelope(2, [](Builder &b) { return wire::EntityDeltaStateBuilder(b).Finish().Union(); }), "encode_delta" },
		{ "delta with mixed flags", envelope(2, build_mixed_delta), "encode_delta" },
	};
	// The comparison is between two decode results, so a payload may differ in its bytes from the
	// one it came from as long as it reads the same.
	for (const RoundTrip &c : cases) {
		SCOPED_TRACE(c.name);
		const Json first = decoded(bytes_value(c.payload));
		ASSERT_EQ(first["ok"], true);
		EXPECT_EQ(decoded(encoded(c.method, { value_of(first) })), first);
		// A routed result carries `routed` too, which counts as read.
		const Json routed = call_json("EntityStateCodec", "route_frame", { Variant(std::int64_t(4)), bytes_value(c.payload) })["result"];
		// Compared with the plain decode, since `routed` is dropped on encoding and must not come
		// back.
		EXPECT_EQ(decoded(encoded(c.method, { value_of(routed) })), first);
	}
	const Bytes despawn = envelope(3, [](Builder &b) { return wire::CreateEntityDespawnState(b, wire::CreateEntityRef(b, INT64_MAX, 12), 200).Union(); });
	const Json gone = decoded(bytes_value(despawn));
	// The despawn encoder takes entity and reason as separate arguments, so they are picked out of
	// the result instead of passing it whole.
	EXPECT_EQ(decoded(encoded("encode_despawn", { value_of(gone["entity"]), value_of(gone["despawn_reason"]) })), gone);
}

TEST_F(EntityRoundTripTest, BatchRowsWithAPositionComeBackUnchanged) {
	// The first row reaches both int32 limits, with tile_x at INT32_MIN and tile_y at INT32_MAX.
	// In 0x1F bits 0 and 1 are set and bits 2 to 4 give 7; the upper three bits of 0xE3 have no
	// place in the dictionary, so losing them does not show.
	const Batch batch = batch_at_the_int32_edges({
			{ 4294967295u, 65535, -32768, 32767, 255, 0, -128, 0x01 },
			{ 0, 0, 32767, -32768, 0, 255, 127, 0x1F }, // facing 7
			{ 5, 6, 0, 0, 1, 2, 3, 0xE3 }, // facing 0, unused bits set
	});
	const Json first = decoded(bytes_value(batch_payload(batch)));
	EXPECT_EQ(batch_round_trip(batch), first);
}

TEST_F(EntityRoundTripTest, BatchRowsWithoutAPositionKeepTheirIdGenerationAndFacing) {
	// 0x16 carries facing 5 but no position, 0x00 carries neither, and 0x05 has a position and
	// facing bits of 1 without the flag that makes them count.
	const Batch batch = batch_at_the_int32_edges({
			{ 7, 8, -5, 6, 9, 10, -11, 0x16 }, // facing 5, no position
			{ 4294967295u, 65535, 100, 100, 1, 1, 1, 0x00 },
			{ 1, 2, 3, 4, 5, 6, 7, 0x05 }, // position; facing bits without the facing flag
	});
	const Json first = decoded(bytes_value(batch_payload(batch)));
	const std::int64_t x = INT32_MIN + 32768;
	const std::int64_t y = INT32_MAX - 32767;
	// Rows without a position come back on the origin with sub_x, sub_y and z at 0: the first
	// row's dx of -5 is lost and its tile_x is x. The third row keeps its place, x + 3 and y + 4,
	// but its facing is 0, because the facing flag was not set.
	const Columns kept{ { 7, 4294967295, 1 }, { 8, 65535, 2 }, { 0, 0, 1 }, { 1, 0, 0 }, { x, x, x + 3 }, { y, y, y + 4 }, { 0, 0, 5 }, { 0, 0, 6 }, { 0, 0, 7 }, { 5, 0, 0 } };
	EXPECT_EQ(batch_round_trip(batch), batch_result(3, 4294967295, x, y, 4294967295, kept, first["changes"]));
}

} // namespace
} // namespace qm::test
