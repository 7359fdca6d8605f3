// EntityStateCodec's snapshot, delta and despawn encoders as scripts call
// them: strict reading in a fixed order, refusal texts, and the tables that
// they write.
#include <cstdint>
#include <string>
#include <vector>

#include "entity_state_payloads.hpp"
#include "library_fixture.hpp"

namespace qm::test {
namespace {

using namespace entity;

// One dictionary to hand to an encoder as its single argument, and the refusal text it must bring.
// The reason is compared without the warning's prefix, so a case holds only the part that differs.
struct RefusalCase {
	const char *name;
	Json fields;
	const char *reason;
};

class EntityStateEncodeTest : public LibraryTest {
protected:
	// The reason after the warning's prefix when the encoder refused (one
	// warning, empty bytes), or "" when it gave a payload (no warning).
	std::string refusal(const std::string &method, const std::vector<Variant> &args) { return refusal_reason("EntityStateCodec", method, args); }

	// Each case is a separate encoder call with one dictionary. The check is an EXPECT, so one
	// wrong text does not hide the cases after it.
	void expect_refusals(const char *method, const std::vector<RefusalCase> &cases) {
		for (const RefusalCase &c : cases) {
			// The EXPECT below is the same source line for every case, so only this trace tells
			// which one failed.
			SCOPED_TRACE(c.name);
			EXPECT_EQ(refusal(method, { value_of(c.fields) }), c.reason);
		}
	}

	// For payloads that must be accepted: a warning counts as a failure here, where refusal()
	// would return its text. The check cannot be an ASSERT, because gtest allows those only in
	// functions that return void, so a refused call still goes on to the return.
	Bytes encoded(const std::string &method, const std::vector<Variant> &args) {
		const host::CallOutcome outcome = call("EntityStateCodec", method, args);
		EXPECT_TRUE(outcome.warnings.empty());
		return bytes_of(outcome.result);
	}

	// Goes through the library's own decoder and keeps only its result, so warnings and errors of
	// the decode call are not looked at here.
	Json decoded(const Bytes &payload) { return call_json("EntityStateCodec", "decode", { bytes_value(payload) })["result"]; }
};

// Tells a field that was written from one that merely reads as its default, which the generated
// accessors cannot do. `field` is a VT_ constant, the byte position of the field's entry in the
// vtable, not the field id.
template <typename Table>
bool holds_field(const Table *table, flatbuffers::voffset_t field) {
	// Generated tables inherit flatbuffers::Table privately, so CheckField can be reached only
	// through this cast.
	return reinterpret_cast<const flatbuffers::Table *>(table)->CheckField(field);
}

// Reads in place without verifying, so the payload must not be empty. The reference points into
// the vector's own bytes: keep the payload in a named variable for as long as the table or
// anything below it is used.
const wire::EntityStateEnvelope &envelope_of(const Bytes &payload) {
	return *flatbuffers::GetRoot<wire::EntityStateEnvelope>(payload.data());
}

// The offsets inside the table of the fields that it holds, in field-id order.
template <typename Table>
std::vector<std::uint16_t> present_field_offsets(const Table *table, int field_count) {
	// The same cast as in holds_field, needed because the base class is private.
	const auto &plain = *reinterpret_cast<const flatbuffers::Table *>(table);
	std::vector<std::uint16_t> offsets;
	for (int id = 0; id < field_count; ++id) {
		// A vtable starts with two 16-bit sizes, so field 0 has its entry at byte 4 and each later
		// field two bytes further: id 3 is at 4 + 2 * 3 = 10. An id past the end of a shortened
		// vtable gives 0, just as an absent field does, so asking for more fields than the vtable
		// holds is fine.
		const auto offset = plain.GetOptionalFieldOffset(static_cast<flatbuffers::voffset_t>(4 + 2 * id));
		if (offset != 0) {
			offsets.push_back(offset);
		}
	}
	return offsets;
}

// All 33 snapshot fields, each away from its default, so that each one must be written;
// entity_kind is 0 because its default is 2. Many values sit on the edge of their type, such as z
// at -128 and realm_id at 4294967295. When a field is added to the message, add it here with a
// value that is not its default, or the field order test cannot see it.
Json full_snapshot_fields() {
	return Json{ { "entity", entity_ref(-7, 4294967295) }, { "has_position", true }, { "position", position(4294967295, -128, INT32_MIN, INT32_MAX, 255, 1) },
		{ "has_look_type", true }, { "look_type", 65535 }, { "entity_kind", 0 }, { "has_name", true }, { "name", "N\xC3\xA4me" },
		{ "has_outfit_colours", true }, { "colour_head", 1 }, { "colour_body", 2 }, { "colour_legs", 3 }, { "colour_feet", 255 },
		{ "has_fainted_look", true }, { "fainted_item_look", 9 }, { "owner_name", "Owner" }, { "has_facing", true }, { "facing", 200 },
		{ "spawn_reason", 1 }, { "ball_item", 65535 }, { "npc_use", 2 }, { "has_vitals", true }, { "current_hp", INT32_MIN }, { "max_hp", INT32_MAX },
		{ "title", "T" }, { "summon_order", 3 }, { "fishing", 4 }, { "fishing_tiles", 255 }, { "ring_count", 7 },
		{ "battle_challenger", entity_ref(INT64_MIN, 1) }, { "has_ride", true }, { "ride_species", 12 }, { "ride_medium", 1 } };
}

// All 19 delta fields away from their defaults, for the same purpose as the snapshot's. The
// generation of 0 and the sub_x of 0 are defaults inside nested tables; they do not matter to the
// count, since the entity and position fields themselves are still present.
Json full_delta_fields() {
	return Json{ { "entity", entity_ref(INT64_MAX, 0) }, { "has_position", true }, { "position", position(1, 127, -1, 1, 0, 9) },
		{ "client_tick", 4294967295 }, { "has_facing", true }, { "facing", 255 }, { "emote", 8 }, { "has_title", true }, { "title", "Rival" },
		{ "has_summon_order", true }, { "summon_order", 2 }, { "order_called", true }, { "fishing", 1 }, { "fishing_tiles", 2 },
		{ "has_ring_count", true }, { "ring_count", 65535 }, { "has_ride", true }, { "ride_species", 1 }, { "ride_medium", 255 } };
}

// The decode result of a message whose keys are `fields`.
Json result_with(Json result, const Json &fields) {
	// A value replaces the old one whole and nested dictionaries are not merged, so a case that
	// changes a position must give all six of its keys. Keys that are not named keep the value
	// from `result`.
	for (const auto &[key, value] : fields.items()) {
		result[key] = value;
	}
	return result;
}

// Dictionaries with two faults pin the order of reading: entity, then position, then the strings,
// with the flags and numbers after the strings and after battle_challenger. Keys that nobody read
// are reported last, so { speed: 3, look_type: -1 } is refused for look_type although speed comes
// first. A nested dictionary is finished, unknown keys included, before the next field is read.
TEST_F(EntityStateEncodeTest, SnapshotRefusesTheFirstProblemInReadingOrder) {
	// Range cases lie one step outside the type where they can: 65536 for a 16-bit field, -129 for
	// an int8. Types are not converted, so 3.0 is refused where an int goes and 1 where a bool
	// goes. Faults inside a nested dictionary carry its key as a prefix, as in "position: z 200 is
	// out of range". The "$name" and "$dict" keys let the JSON express a StringName and a
	// dictionary whose key is not a String.
	expect_refusals("encode_snapshot", {
		{ "look_type above range", { { "look_type", 65536 } }, "look_type 65536 is out of range" },
		{ "look_type below range", { { "look_type", -1 } }, "look_type -1 is out of range" },
		{ "entity_kind above range", { { "entity_kind", 256 } }, "entity_kind 256 is out of range" },
		{ "current_hp above int32", { { "current_hp", 2147483648 } }, "current_hp 2147483648 is out of range" },
		{ "max_hp below int32", { { "max_hp", -2147483649 } }, "max_hp -2147483649 is out of range" },
		{ "int flag", { { "has_position", 1 } }, "has_position is not a bool" },
		{ "float where an int goes", { { "ball_item", 3.0 } }, "ball_item is not an int" },
		{ "int title", { { "title", 5 } }, "title is not a String" },
		{ "StringName name", { { "name", { { "$name", "x" } } } }, "name is not a String" },
		{ "position z above int8", { { "position", { { "z", 200 } } } }, "position: z 200 is out of range" },
		{ "position z below int8", { { "position", { { "z", -129 } } } }, "position: z -129 is out of range" },
		{ "position z as float", { { "position", { { "z", 1.5 } } } }, "position: z is not an int" },
		{ "position realm above uint32", { { "position", { { "realm_id", 4294967296 } } } }, "position: realm_id 4294967296 is out of range" },
		{ "position sub_y above uint8", { { "position", { { "sub_y", 256 } } } }, "position: sub_y 256 is out of range" },
		{ "position unknown key", { { "position", { { "tile_x", 1 }, { "height", 2 } } } }, "position: unknown key height" },
		{ "position not a Dictionary", { { "position", 3 } }, "position is not a Dictionary" },
		{ "entity generation above uint32", { { "entity", entity_ref(7, 4294967296) } }, "entity: generation 4294967296 is out of range" },
		{ "entity id as String", { { "entity", { { "id", "7" } } } }, "entity: id is not an int" },
		{ "entity unknown key", { { "entity", { { "id", 1 }, { "slot", 2 } } } }, "entity: unknown key slot" },
		{ "entity as Array", { { "entity", Json::array() } }, "entity is not a Dictionary" },
		{ "challenger generation below 0", { { "battle_challenger", entity_ref(1, -1) } }, "battle_challenger: generation -1 is out of range" },
		{ "unknown key", { { "speed", 3 } }, "unknown key speed" },
		{ "delta key", { { "emote", 1 } }, "unknown key emote" },
		{ "non-String key", { { "$dict", { { 5, 1 } } } }, "unknown key 5" },
		{ "a bad value beats an earlier unknown key", { { "speed", 3 }, { "look_type", -1 } }, "look_type -1 is out of range" },
		{ "first unknown key in the dictionary's order", { { "zeta", 1 }, { "alpha", 2 } }, "unknown key zeta" },
		{ "entity is read before position", { { "position", { { "z", 200 } } }, { "entity", entity_ref(0, -1) } }, "entity: generation -1 is out of range" },
		{ "position is read before the strings", { { "name", 5 }, { "position", 3 } }, "position is not a Dictionary" },
		{ "position's unknown key beats a later bad value", { { "has_position", 1 }, { "position", { { "q", 1 } } } }, "position: unknown key q" },
		{ "title is read before the flags", { { "has_position", 1 }, { "title", 5 } }, "title is not a String" },
		{ "strings are read in order", { { "title", 5 }, { "owner_name", 6 } }, "owner_name is not a String" },
		{ "challenger is read before the scalars", { { "has_position", 2 }, { "battle_challenger", 5 } }, "battle_challenger is not a Dictionary" },
		{ "scalars are read in field order", { { "ride_medium", 256 }, { "has_look_type", 1 } }, "has_look_type is not a bool" },
	});
}

// The delta encoder has its own set of keys: entity_kind is refused here although a snapshot takes
// it, just as emote is refused by the snapshot encoder.
TEST_F(EntityStateEncodeTest, DeltaRefusesTheFirstProblemInReadingOrder) {
	// In the last two cases the dictionary lists the later field first, and the text still names
	// the field that is read first. With ride_medium -1 ahead of has_title "yes", the refusal is
	// about has_title.
	expect_refusals("encode_delta", {
		{ "client_tick below 0", { { "client_tick", -1 } }, "client_tick -1 is out of range" },
		{ "client_tick above uint32", { { "client_tick", 4294967296 } }, "client_tick 4294967296 is out of range" },
		{ "emote above uint8", { { "emote", 256 } }, "emote 256 is out of range" },
		{ "int flag", { { "order_called", 1 } }, "order_called is not a bool" },
		{ "ring_count above uint16", { { "ring_count", 65536 } }, "ring_count 65536 is out of range" },
		{ "snapshot key", { { "entity_kind", 1 } }, "unknown key entity_kind" },
		{ "position tile_y above int32", { { "position", { { "tile_y", 2147483648 } } } }, "position: tile_y 2147483648 is out of range" },
		{ "entity generation", { { "entity", entity_ref(1, 4294967296) } }, "entity: generation 4294967296 is out of range" },
		{ "title is read before has_position", { { "has_position", 0 }, { "title", false } }, "title is not a String" },
		{ "scalars are read in field order", { { "ride_medium", -1 }, { "has_title", "yes" } }, "has_title is not a bool" },
	});
}

// This encoder takes two arguments, the entity dictionary and an integer, so it needs its own loop
// instead of expect_refusals.
TEST_F(EntityStateEncodeTest, DespawnChecksItsEntityBeforeItsReason) {
	struct DespawnCase {
		const char *name;
		Json entity;
		std::int64_t reason;
		// An empty text means that the call must succeed without a warning.
		const char *reason_text;
	};
	// The cases with reason 300 have two faults each, and the entity's is the one reported, even
	// when it is only an unknown key. The key `kind` passes in an entity while `slot` does not.
	const DespawnCase cases[] = {
		{ "reason above uint8", entity_ref(1, 2), 256, "despawn_reason 256 is out of range" },
		{ "reason below 0", entity_ref(1, 2), -1, "despawn_reason -1 is out of range" },
		{ "result keys of the entity count as read", { { "id", 1 }, { "generation", 2 }, { "kind", 9 } }, 0, "" },
		{ "unknown key in the entity", { { "id", 1 }, { "slot", 9 } }, 300, "entity: unknown key slot" },
		{ "entity generation before the reason", entity_ref(1, 4294967296), 300, "entity: generation 4294967296 is out of range" },
		{ "entity id as float", { { "id", 1.0 } }, 0, "entity: id is not an int" },
	};
	for (const DespawnCase &c : cases) {
		SCOPED_TRACE(c.name);
		// The reason is passed as a plain int64, so values outside uint8 such as 256 and -1 reach
		// the encoder unchanged and are refused there.
		EXPECT_EQ(refusal("encode_despawn", { value_of(c.entity), Variant(c.reason) }), c.reason_text);
	}
}

// Expected dictionaries are written out by hand from the defaults, not taken from a first decode,
// so an error shared by encoder and decoder that changes a value still shows.
TEST_F(EntityStateEncodeTest, EncodedMessagesDecodeToTheirFields) {
	struct EncodeCase {
		const char *name;
		const char *method;
		Json fields;
		Json expected;
	};
	// Flags and values travel separately: a position without has_position comes back with the flag
	// false and the position intact. Null counts as a missing key, not as a wrong type. The keys
	// ok, error, kind and routed are accepted and dropped, so a decode result can be encoded as it
	// is. Json::object() is used for the empty case because a default Json would be null, not an
	// empty dictionary.
	const EncodeCase cases[] = {
		{ "empty snapshot", "encode_snapshot", Json::object(), default_snapshot() },
		{ "full snapshot", "encode_snapshot", full_snapshot_fields(), result_with(default_snapshot(), full_snapshot_fields()) },
		{ "entity_kind 0", "encode_snapshot", { { "entity_kind", 0 } }, result_with(default_snapshot(), { { "entity_kind", 0 } }) },
		{ "nulls read as missing", "encode_snapshot", { { "look_type", nullptr }, { "position", nullptr }, { "name", nullptr } }, default_snapshot() },
		{ "a field without its flag", "encode_snapshot", { { "position", position(1, 2, 3, 4, 5, 6) }, { "look_type", 3 } },
				result_with(default_snapshot(), { { "position", position(1, 2, 3, 4, 5, 6) }, { "look_type", 3 } }) },
		{ "result keys count as read", "encode_snapshot", { { "ok", true }, { "error", "" }, { "kind", 1 }, { "routed", true }, { "facing", 200 } },
				result_with(default_snapshot(), { { "facing", 200 } }) },
		{ "empty delta", "encode_delta", Json::object(), default_delta() },
		{ "full delta", "encode_delta", full_delta_fields(), result_with(default_delta(), full_delta_fields()) },
		{ "delta facing 200", "encode_delta", { { "facing", 200 }, { "emote", 5 } }, result_with(default_delta(), { { "facing", 200 }, { "emote", 5 } }) },
	};
	for (const EncodeCase &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(decoded(encoded(c.method, { value_of(c.fields) })), c.expected);
	}
	// The id is signed while generation and reason are unsigned, so -1, 4294967295 and 255 check
	// that none of them changes sign or width on the way.
	EXPECT_EQ(decoded(encoded("encode_despawn", { value_of(entity_ref(-1, 4294967295)), Variant(std::int64_t(255)) })), despawn_result(entity_ref(-1, 4294967295), 255));
	// An entity dictionary without keys decodes as id 0 and generation 0.
	EXPECT_EQ(decoded(encoded("encode_despawn", { value_of(Json::object()), Variant(std::int64_t(0)) })), despawn_result(entity_ref(0, 0), 0));
}

// Decoding cannot show whether a default was written or left out, because both read the same, so
// this test looks into the tables themselves.
TEST_F(EntityStateEncodeTest, FieldsAtTheirDefaultAreLeftOut) {
	const Bytes empty = encoded("encode_snapshot", { value_of(Json::object()) });
	// Must stop the test: the next lines read the root table straight from these bytes.
	ASSERT_FALSE(empty.empty());
	EXPECT_EQ(envelope_of(empty).message_type(), wire::EntityStateMessage::EntitySnapshotState);
	// The accessor gives null when the tag names another message, hence the fatal check before the
	// table is used.
	const auto *snapshot = envelope_of(empty).message_as_EntitySnapshotState();
	ASSERT_NE(snapshot, nullptr);
	// With no keys given, even the entity is absent. 33 is the number of fields in a snapshot and
	// must grow with the schema, or new fields go unchecked.
	EXPECT_TRUE(present_field_offsets(snapshot, 33).empty());

	// Scalars and strings that equal their default are dropped even when the caller names them. A
	// nested dictionary is different: an entity of zeros is still written, as a table that holds
	// no fields of its own.
	const Bytes wild = encoded("encode_snapshot", { value_of({ { "entity_kind", 2 }, { "entity", entity_ref(0, 0) }, { "name", "" } }) });
	const auto *wild_snapshot = envelope_of(wild).message_as_EntitySnapshotState();
	EXPECT_FALSE(holds_field(wild_snapshot, wire::EntitySnapshotState::VT_ENTITY_KIND));
	EXPECT_FALSE(holds_field(wild_snapshot, wire::EntitySnapshotState::VT_NAME));
	ASSERT_NE(wild_snapshot->entity(), nullptr);
	EXPECT_TRUE(present_field_offsets(wild_snapshot->entity(), 2).empty());

	// Kind 0 has to be in the payload, because a reader that finds no entity_kind takes 2.
	const Bytes player = encoded("encode_snapshot", { value_of({ { "entity_kind", 0 } }) });
	EXPECT_TRUE(holds_field(envelope_of(player).message_as_EntitySnapshotState(), wire::EntitySnapshotState::VT_ENTITY_KIND));

	const Bytes delta = encoded("encode_delta", { value_of(Json::object()) });
	EXPECT_TRUE(present_field_offsets(envelope_of(delta).message_as_EntityDeltaState(), 19).empty());
	// Only the reason is examined here; the 0 must not take up a field in the table.
	const Bytes despawn = encoded("encode_despawn", { value_of(Json::object()), Variant(std::int64_t(0)) });
	const auto *despawn_table = envelope_of(despawn).message_as_EntityDespawnState();
	ASSERT_NE(despawn_table, nullptr);
	EXPECT_FALSE(holds_field(despawn_table, wire::EntityDespawnState::VT_DESPAWN_REASON));
}

// The builder places each field before the ones added earlier, so a table
// built in field-id order holds its fields at falling offsets.
TEST_F(EntityStateEncodeTest, SnapshotAndDeltaTablesAreBuiltInFieldIdOrder) {
	// Needs the full set of fields, since a field at its default would not be in the table and
	// would have no offset to compare.
	const Bytes snapshot = encoded("encode_snapshot", { value_of(full_snapshot_fields()) });
	const std::vector<std::uint16_t> snapshot_offsets = present_field_offsets(envelope_of(snapshot).message_as_EntitySnapshotState(), 33);
	// With every field present, index i in the list is also field id i, which the failure message
	// below relies on. The check is fatal because with a field missing the loop would compare the
	// wrong neighbours.
	ASSERT_EQ(snapshot_offsets.size(), 33u);
	// Each field must lie strictly below the one before it; offsets such as 60, 56, 54 pass, while
	// 60, 54, 56 would mean that the third field was added before the second.
	for (std::size_t i = 1; i < snapshot_offsets.size(); ++i) {
		EXPECT_LT(snapshot_offsets[i], snapshot_offsets[i - 1]) << "field " << i;
	}
	// The same check for the delta, with its 19 fields.
	const Bytes delta = encoded("encode_delta", { value_of(full_delta_fields()) });
	const std::vector<std::uint16_t> delta_offsets = present_field_offsets(envelope_of(delta).message_as_EntityDeltaState(), 19);
	ASSERT_EQ(delta_offsets.size(), 19u);
	for (std::size_t i = 1; i < delta_offsets.size(); ++i) {
		EXPECT_LT(delta_offsets[i], delta_offsets[i - 1]) << "field " << i;
	}
}

} // namespace
} // namespace qm::test
