// EntityStateCodec.encode_batch as scripts call it: the columns packed into
// motion rows around the origin, the order in which problems are found, and
// the rows and changes that the payload holds.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "entity_state_payloads.hpp"
#include "library_fixture.hpp"

namespace qm::test {
namespace {

using namespace entity;

constexpr const char *kLengths = "every motion array must have as many entries as ids";

// One entity with a position and a facing, around origin (1000, -1000).
Columns one_row() {
	return { { 42 }, { 3 }, { 1 }, { 1 }, { 1010 }, { -990 }, { 4 }, { 5 }, { -2 }, { 6 } };
}

Json one_row_batch() {
	return batch_dictionary(9, 2, 1000, -1000, 8, one_row());
}

// The batch with its entry `key` replaced.
Json with(Json batch, const std::string &key, Json value) {
	batch[key] = std::move(value);
	return batch;
}

Json with(Json batch, const std::vector<std::pair<std::string, Json>> &changes) {
	for (const auto &[key, value] : changes) {
		batch[key] = value;
	}
	return batch;
}

struct RefusalCase {
	const char *name;
	Json batch;
	const char *reason;
};

std::vector<RefusalCase> refusal_cases() {
	const Json row = one_row_batch();
	return {
		{ "server_tick below 0", with(row, "server_tick", -1), "server_tick -1 is out of range" },
		{ "realm_id above uint32", with(row, "realm_id", 4294967296), "realm_id 4294967296 is out of range" },
		{ "origin_x above int32", with(row, "origin_x", 2147483648), "origin_x 2147483648 is out of range" },
		{ "own_client_tick as float", with(row, "own_client_tick", 1.5), "own_client_tick is not an int" },
		{ "ids as int32s", with(row, "ids", packed_int32s({ 42 })), "ids is not a PackedInt64Array" },
		{ "generations as an Array", with(row, "generations", Json::array({ 3 })), "generations is not a PackedInt32Array" },
		{ "has_position as int32s", with(row, "has_position", packed_int32s({ 1 })), "has_position is not a PackedByteArray" },
		{ "changes as a Dictionary", with(row, "changes", Json::object()), "changes is not a Array" },
		{ "ids two, z one", with(row, { { "ids", packed_int64s({ 1, 2 }) }, { "generations", packed_int32s({ 0, 0 }) } }), kLengths },
		{ "tile_x offset past int16", with(row, "tile_x", packed_int32s({ 40000 })), "tile_x 39000 is out of range" },
		{ "tile_y offset past int16", with(row, "tile_y", packed_int32s({ -1000 - 32769 })), "tile_y -32769 is out of range" },
		// The difference is taken in 64 bits: in 32 it would wrap to -1.
		{ "tile_x across the whole int32 range", with(row, { { "origin_x", INT32_MIN }, { "tile_x", packed_int32s({ INT32_MAX }) } }), "tile_x 4294967295 is out of range" },
		{ "z above int8", with(row, "z", packed_int32s({ 128 })), "z 128 is out of range" },
		{ "facing not a heading", with(row, "facing", packed_bytes({ 8 })), "facing 8 is not a heading" },
		{ "generation above uint16", with(row, "generations", packed_int32s({ 65536 })), "generations 65536 is out of range" },
		{ "generation below 0", with(row, "generations", packed_int32s({ -1 })), "generations -1 is out of range" },
		{ "id above uint32", with(row, "ids", packed_int64s({ 4294967296 })), "ids 4294967296 is out of range" },
		{ "id below 0", with(row, "ids", packed_int64s({ -1 })), "ids -1 is out of range" },
		{ "a change that is not a Dictionary", with(row, "changes", Json::array({ 5 })), "changes: an entry is not a Dictionary" },
		{ "a change with an unknown key", with(row, "changes", Json::array({ { { "speed", 1 } } })), "changes: unknown key speed" },
		{ "a change whose position is bad", with(row, "changes", Json::array({ { { "position", { { "z", 300 } } } } })), "changes: position: z 300 is out of range" },
		{ "an unknown key", with(row, "speed", 1), "unknown key speed" },
		// Which problem is reported: scalars, array types, lengths, rows (each
		// in order; within a row facing, z, tile_y, tile_x, generation, id),
		// changes, and the batch's own unknown keys last.
		{ "an array type before the lengths", with(row, { { "z", packed_int32s({}) }, { "changes", 1 } }), "changes is not a Array" },
		{ "the lengths before the rows", with(row, { { "facing", packed_bytes({ 9, 9 }) }, { "has_facing", packed_bytes({ 1, 1 }) } }), kLengths },
		{ "facing before z", with(row, { { "z", packed_int32s({ 200 }) }, { "facing", packed_bytes({ 9 }) } }), "facing 9 is not a heading" },
		{ "z before tile_y", with(row, { { "tile_y", packed_int32s({ 40000 }) }, { "z", packed_int32s({ -200 }) } }), "z -200 is out of range" },
		{ "tile_y before tile_x", with(row, { { "tile_x", packed_int32s({ 40000 }) }, { "tile_y", packed_int32s({ 40000 }) } }), "tile_y 41000 is out of range" },
		{ "tile_x before the generation", with(row, { { "generations", packed_int32s({ -5 }) }, { "tile_x", packed_int32s({ -40000 }) } }), "tile_x -41000 is out of range" },
		{ "the generation before the id", with(row, { { "ids", packed_int64s({ -5 }) }, { "generations", packed_int32s({ 70000 }) } }), "generations 70000 is out of range" },
		{ "rows in order",
				with(row, { { "ids", packed_int64s({ -1, 1 }) }, { "generations", packed_int32s({ 0, 0 }) }, { "has_position", packed_bytes({ 0, 0 }) },
								  { "has_facing", packed_bytes({ 0, 1 }) }, { "tile_x", packed_int32s({ 0, 0 }) }, { "tile_y", packed_int32s({ 0, 0 }) },
								  { "sub_x", packed_bytes({ 0, 0 }) }, { "sub_y", packed_bytes({ 0, 0 }) }, { "z", packed_int32s({ 0, 0 }) }, { "facing", packed_bytes({ 0, 9 }) } }),
				"ids -1 is out of range" },
		{ "the rows before the changes", with(row, { { "changes", Json::array({ 1 }) }, { "facing", packed_bytes({ 9 }) } }), "facing 9 is not a heading" },
		{ "changes in order", with(row, "changes", Json::array({ { { "emote", 256 } }, 7 })), "changes: emote 256 is out of range" },
		{ "a change before the batch's unknown key", with(row, { { "speed", 1 }, { "changes", Json::array({ 7 }) } }), "changes: an entry is not a Dictionary" },
		{ "an unknown key leaves the rows unchecked", with(row, { { "speed", 1 }, { "facing", packed_bytes({ 9 }) } }), "unknown key speed" },
	};
}

class EntityBatchEncodeTest : public LibraryTest {
protected:
	std::string refusal(const Json &batch) { return refusal_reason("EntityStateCodec", "encode_batch", { value_of(batch) }); }

	Bytes encoded(const Json &batch) {
		const host::CallOutcome outcome = call("EntityStateCodec", "encode_batch", { value_of(batch) });
		EXPECT_TRUE(outcome.warnings.empty()) << (outcome.warnings.empty() ? "" : outcome.warnings[0]);
		return bytes_of(outcome.result);
	}

	Json decoded(const Bytes &payload) { return call_json("EntityStateCodec", "decode", { bytes_value(payload) })["result"]; }
};

const wire::EntityTickBatchState &batch_table(const Bytes &payload) {
	const auto *envelope = flatbuffers::GetRoot<wire::EntityStateEnvelope>(payload.data());
	EXPECT_EQ(envelope->message_type(), wire::EntityStateMessage::EntityTickBatchState);
	return *envelope->message_as_EntityTickBatchState();
}

TEST_F(EntityBatchEncodeTest, RefusesTheFirstProblemInCheckingOrder) {
	for (const RefusalCase &c : refusal_cases()) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(refusal(c.batch), c.reason);
	}
}

// The batch's keys in reading order, each with a value of a near but wrong
// type and the refusal it gives alone: of any two neighbours that are both
// wrong, the earlier one is reported.
TEST_F(EntityBatchEncodeTest, KeysAreCheckedInReadingOrder) {
	struct WrongKey {
		const char *key;
		Json value;
		const char *reason;
	};
	const WrongKey keys[] = {
		{ "server_tick", 1.0, "server_tick is not an int" },
		{ "realm_id", "1", "realm_id is not an int" },
		{ "origin_x", true, "origin_x is not an int" },
		{ "origin_y", 2.5, "origin_y is not an int" },
		{ "own_client_tick", packed_int64s({ 1 }), "own_client_tick is not an int" },
		{ "ids", packed_int32s({ 42 }), "ids is not a PackedInt64Array" },
		{ "generations", packed_int64s({ 3 }), "generations is not a PackedInt32Array" },
		{ "has_position", packed_int32s({ 1 }), "has_position is not a PackedByteArray" },
		{ "has_facing", Json::array({ 1 }), "has_facing is not a PackedByteArray" },
		{ "tile_x", packed_bytes({ 1 }), "tile_x is not a PackedInt32Array" },
		{ "tile_y", packed_int64s({ 1 }), "tile_y is not a PackedInt32Array" },
		{ "sub_x", packed_int32s({ 4 }), "sub_x is not a PackedByteArray" },
		{ "sub_y", 5, "sub_y is not a PackedByteArray" },
		{ "z", packed_bytes({ 1 }), "z is not a PackedInt32Array" },
		{ "facing", packed_int32s({ 6 }), "facing is not a PackedByteArray" },
		{ "changes", Json::object(), "changes is not a Array" },
	};
	for (std::size_t i = 0; i < std::size(keys); ++i) {
		SCOPED_TRACE(keys[i].key);
		EXPECT_EQ(refusal(with(one_row_batch(), keys[i].key, keys[i].value)), keys[i].reason);
		if (i + 1 < std::size(keys)) {
			EXPECT_EQ(refusal(with(one_row_batch(), { { keys[i].key, keys[i].value }, { keys[i + 1].key, keys[i + 1].value } })), keys[i].reason)
					<< "with " << keys[i + 1].key << " wrong as well";
		}
	}
}

// Each of the nine columns beside ids, one entry short and one entry long.
TEST_F(EntityBatchEncodeTest, EveryColumnMustBeAsLongAsIds) {
	const std::pair<const char *, bool> columns[] = {
		{ "generations", true }, { "has_position", false }, { "has_facing", false }, { "tile_x", true }, { "tile_y", true },
		{ "sub_x", false }, { "sub_y", false }, { "z", true }, { "facing", false },
	};
	for (const auto &[key, int32s] : columns) {
		SCOPED_TRACE(key);
		EXPECT_EQ(refusal(with(one_row_batch(), key, int32s ? packed_int32s({}) : packed_bytes({}))), kLengths);
		EXPECT_EQ(refusal(with(one_row_batch(), key, int32s ? packed_int32s({ 1, 1 }) : packed_bytes({ 1, 1 }))), kLengths);
	}
}

TEST_F(EntityBatchEncodeTest, RowsCarryOffsetsAndFlags) {
	Columns columns{
		{ 4294967295, 0, 7, 8 },
		{ 65535, 1, 2, 3 },
		{ 1, 0, 1, 0 },
		{ 1, 1, 0, 0 },
		{ 1000 + 32767, 5, 1000 - 32768, 99999 },
		{ -1000 - 32768, 6, -1000 + 32767, -99999 },
		{ 255, 1, 0, 9 },
		{ 254, 2, 0, 9 },
		{ -128, 3, 127, 999 },
		{ 5, 0, 200, 9 },
	};
	const Bytes payload = encoded(batch_dictionary(4294967295, 4294967295, 1000, -1000, 77, columns));
	ASSERT_FALSE(payload.empty());
	const wire::EntityTickBatchState &batch = batch_table(payload);
	EXPECT_EQ(batch.server_tick(), 4294967295u);
	EXPECT_EQ(batch.realm_id(), 4294967295u);
	EXPECT_EQ(batch.origin_x(), 1000);
	EXPECT_EQ(batch.origin_y(), -1000);
	EXPECT_EQ(batch.own_client_tick(), 77u);
	ASSERT_NE(batch.rows(), nullptr);
	ASSERT_EQ(batch.rows()->size(), 4u);
	struct Expected {
		std::uint32_t id;
		std::uint16_t generation;
		std::int16_t dx, dy;
		std::uint8_t sub_x, sub_y;
		std::int8_t z;
		std::uint8_t flags;
	};
	const Expected expected[] = {
		{ 4294967295u, 65535, 32767, -32768, 255, 254, -128, 23 }, // position, facing 5
		{ 0, 1, 0, 0, 0, 0, 0, 2 }, // facing 0 only: the position columns are not stored
		{ 7, 2, -32768, 32767, 0, 0, 127, 1 }, // position only: facing 200 is ignored
		{ 8, 3, 0, 0, 0, 0, 0, 0 }, // neither: out-of-range position values are ignored
	};
	for (std::size_t i = 0; i < 4; ++i) {
		SCOPED_TRACE(i);
		const wire::MotionRow &row = *batch.rows()->Get(static_cast<flatbuffers::uoffset_t>(i));
		EXPECT_EQ(row.id(), expected[i].id);
		EXPECT_EQ(row.generation(), expected[i].generation);
		EXPECT_EQ(row.dx(), expected[i].dx);
		EXPECT_EQ(row.dy(), expected[i].dy);
		EXPECT_EQ(row.sub_x(), expected[i].sub_x);
		EXPECT_EQ(row.sub_y(), expected[i].sub_y);
		EXPECT_EQ(row.z(), expected[i].z);
		EXPECT_EQ(row.flags(), expected[i].flags);
		// The two padding bytes travel as zero.
		const auto *bytes = reinterpret_cast<const std::uint8_t *>(&row);
		EXPECT_EQ(bytes[14], 0);
		EXPECT_EQ(bytes[15], 0);
	}
	ASSERT_NE(batch.changes(), nullptr);
	EXPECT_EQ(batch.changes()->size(), 0u);
}

TEST_F(EntityBatchEncodeTest, AnEmptyBatchWritesBothVectorsEmpty) {
	const Bytes payload = encoded(Json::object());
	ASSERT_FALSE(payload.empty());
	const wire::EntityTickBatchState &batch = batch_table(payload);
	ASSERT_NE(batch.rows(), nullptr);
	EXPECT_EQ(batch.rows()->size(), 0u);
	ASSERT_NE(batch.changes(), nullptr);
	EXPECT_EQ(batch.changes()->size(), 0u);
	EXPECT_EQ(decoded(payload), batch_result(0, 0, 0, 0, 0, {}));
}

TEST_F(EntityBatchEncodeTest, ChangesAreDeltasInOrder) {
	Json first = default_delta();
	first["entity"] = entity_ref(5, 6);
	first["title"] = "a";
	Json second = default_delta();
	second["has_ride"] = true;
	second["ride_species"] = 12;
	const Json batch = with(one_row_batch(), "changes", Json::array({ { { "entity", entity_ref(5, 6) }, { "title", "a" } }, { { "has_ride", true }, { "ride_species", 12 } } }));
	const Bytes payload = encoded(batch);
	ASSERT_EQ(batch_table(payload).changes()->size(), 2u);
	EXPECT_EQ(decoded(payload), batch_result(9, 2, 1000, -1000, 8, one_row(), Json::array({ first, second })));
}

} // namespace
} // namespace qm::test
