// The world codecs' encoders fed with values that a script made: Dictionaries
// shaped like good messages with leaves changed, keys dropped or added,
// parts of the wrong type, columns of unequal length, and sometimes loose
// Dictionaries of any values. The first byte chooses the encoder. What each
// call must answer is worked out from its arguments: either the refusal that
// the strict reading gives first (an empty array and exactly that one
// "wire encode refused: " warning), or a payload, without a warning, that
// decodes to the given values: a missing key as its default, text as the
// wire gives it back, a motion row's position only with its flag, its
// facing only with its flag.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "fuzz_reader_model.hpp"
#include "fuzz_values.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"
#include "qm_host/unicode.hpp"
#include "ride_state_generated.h"

namespace qm::test {
namespace {

using host::Dictionary;
using host::Variant;

// ---- message fields

enum class Type : std::uint8_t { Bool, I8, U8, U16, I32, U32, Text, Ref, Position };

// One key of a message. The type picks the example value and the model's read; fallback is what
// the model expects for a missing integer key and is used by the integer branch of field_read
// alone.
struct Field {
	const char *name;
	Type type;
	std::int64_t fallback = 0;
};

// The order is part of the model: message_read reads the fields in this order within each of its
// two passes, so moving an entry changes which of two problems is met first. entity_kind is the
// one field whose default is not 0.
constexpr Field kSnapshotFields[] = {
	{ "entity", Type::Ref }, { "has_position", Type::Bool }, { "position", Type::Position }, { "has_look_type", Type::Bool },
	{ "look_type", Type::U16 }, { "entity_kind", Type::U8, 2 }, { "has_name", Type::Bool }, { "name", Type::Text },
	{ "has_outfit_colours", Type::Bool }, { "colour_head", Type::U8 }, { "colour_body", Type::U8 }, { "colour_legs", Type::U8 },
	{ "colour_feet", Type::U8 }, { "has_fainted_look", Type::Bool }, { "fainted_item_look", Type::U16 }, { "owner_name", Type::Text },
	{ "has_facing", Type::Bool }, { "facing", Type::U8 }, { "spawn_reason", Type::U8 }, { "ball_item", Type::U16 },
	{ "npc_use", Type::U8 }, { "has_vitals", Type::Bool }, { "current_hp", Type::I32 }, { "max_hp", Type::I32 },
	{ "title", Type::Text }, { "summon_order", Type::U8 }, { "fishing", Type::U8 }, { "fishing_tiles", Type::U8 },
	{ "ring_count", Type::U16 }, { "battle_challenger", Type::Ref }, { "has_ride", Type::Bool }, { "ride_species", Type::U16 },
	{ "ride_medium", Type::U8 },
};

// Serves both encode_delta and the entries of a batch's changes, so an edit here alters what both
// are expected to answer.
constexpr Field kDeltaFields[] = {
	{ "entity", Type::Ref }, { "has_position", Type::Bool }, { "position", Type::Position }, { "client_tick", Type::U32 },
	{ "has_facing", Type::Bool }, { "facing", Type::U8 }, { "emote", Type::U8 }, { "has_title", Type::Bool },
	{ "title", Type::Text }, { "has_summon_order", Type::Bool }, { "summon_order", Type::U8 }, { "order_called", Type::Bool },
	{ "fishing", Type::U8 }, { "fishing_tiles", Type::U8 }, { "has_ring_count", Type::Bool }, { "ring_count", Type::U16 },
	{ "has_ride", Type::Bool }, { "ride_species", Type::U16 }, { "ride_medium", Type::U8 },
};

// The model reads the parts in this order, z before the tiles, and that order decides which of two
// bad parts is met first.
constexpr Field kPositionFields[] = {
	{ "realm_id", Type::U32 }, { "z", Type::I8 }, { "tile_x", Type::I32 }, { "tile_y", Type::I32 }, { "sub_x", Type::U8 }, { "sub_y", Type::U8 },
};

// The batch's five scalars, in reading order; its columns and `changes` follow them.
constexpr Field kBatchScalars[] = {
	{ "server_tick", Type::U32 }, { "realm_id", Type::U32 }, { "origin_x", Type::I32 }, { "origin_y", Type::I32 }, { "own_client_tick", Type::U32 },
};

// The ride state's keys, for loose Dictionaries (ride_state_read reads them).
constexpr Field kRideStateFields[] = {
	{ "available", Type::Bool }, { "riding", Type::Bool }, { "ride_kind", Type::Text }, { "can_pass", Type::Text }, { "refusal", Type::U8 }, { "needs_badges", Type::I32 },
};

// An integer type's range, and three examples: a plain value, the top and the bottom.
struct IntegerRange {
	// Both ends are inclusive and held in 64 bits, so the top of U32 fits without a sign change.
	std::int64_t low, high, plain;
};

// The default branch covers the types that are not integers; the callers here ask for integer
// types alone.
IntegerRange range_of(Type type) {
	switch (type) {
		case Type::I8: return { -128, 127, -2 };
		case Type::U8: return { 0, 255, 7 };
		case Type::U16: return { 0, 65535, 300 };
		case Type::I32: return { std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -5 };
		case Type::U32: return { 0, std::numeric_limits<std::uint32_t>::max(), 70000 };
		default: return { 0, 1, 1 };
	}
}

// Flavour 0 gives the plain value, 1 the top and 2 the bottom: for U16 that is 300, 65535 and 0.
std::int64_t example_integer(const IntegerRange &range, int flavour) {
	return flavour == 0 ? range.plain : flavour == 1 ? range.high : range.low;
}

// The three keys that stand in front of a decoded message. The models start their expected result
// from it, and the examples of flavour 1 carry it too, so the encoders are also fed the shape that
// decode returns.
Dictionary ok_result(std::int64_t kind) {
	Dictionary result;
	result.set("ok", Variant(true));
	result.set("error", Variant(host::String()));
	result.set("kind", Variant(kind));
	return result;
}

// ---- good examples, in three flavours: plain values, top values, bottom values

Dictionary entity_ref_example(int flavour) {
	// The id may be any 64-bit value, so the examples go to the int64 top and to -1; the
	// generation has to fit U32, which entity_ref_read checks.
	constexpr std::int64_t ids[] = { 12, std::numeric_limits<std::int64_t>::max(), -1 };
	Dictionary ref;
	ref.set("id", Variant(ids[flavour]));
	ref.set("generation", Variant(example_integer(range_of(Type::U32), flavour)));
	return ref;
}

// The flavour applies to all parts at once: flavour 1 puts each at its top, such as z 127 and
// sub_x 255.
Dictionary position_example(int flavour) {
	Dictionary position;
	for (const Field &field : kPositionFields) {
		position.set(field.name, Variant(example_integer(range_of(field.type), flavour)));
	}
	return position;
}

// flavour must be 0, 1 or 2, because it indexes the texts directly. Flags are true in flavours 0
// and 1 and false in 2, where the values they guard are still present, so a message with cleared
// flags but filled fields is covered.
Variant field_example(const Field &field, int flavour) {
	static const char *const texts[] = { "Mira", "\u00F1and\u00FA \u2713", "" };
	switch (field.type) {
		case Type::Bool: return Variant(flavour != 2);
		case Type::Text: return Variant(texts[flavour]);
		case Type::Ref: return Variant(entity_ref_example(flavour));
		case Type::Position: return Variant(position_example(flavour));
		default: return Variant(example_integer(range_of(field.type), flavour));
	}
}

// A message with every field; the top flavour in the form that decode returns.
Dictionary message_example(std::span<const Field> fields, std::int64_t kind, int flavour) {
	Dictionary message = flavour == 1 ? ok_result(kind) : Dictionary();
	for (const Field &field : fields) {
		message.set(field.name, field_example(field, flavour));
	}
	return message;
}

// Builds a packed array by calling element for each index. The cast to the element type drops what
// does not fit, so callers must supply values within the column's type.
template <class Packed>
Variant column(std::size_t count, auto &&element) {
	std::vector<typename Packed::value_type> values(count);
	for (std::size_t i = 0; i < count; ++i) {
		values[i] = static_cast<typename Packed::value_type>(element(i));
	}
	return Variant(Packed(std::move(values)));
}

// Rows with and without position and facing, tiles up to the int16 offsets
// from an origin near the int32 edges, and a plain and an empty delta.
Dictionary batch_example(int flavour) {
	// The outer origins sit 32767 below the int32 top and 32768 above the int32 bottom: 2147450880
	// + 32767 is 2147483647 and -2147450880 - 32768 is -2147483648. A larger origin would make
	// column's cast wrap the tiles.
	constexpr std::int64_t origins_x[] = { 1000, 2147450880, -2147450880 };
	constexpr std::int64_t offsets[] = { 10, 32767, -32768 };
	const std::int64_t origin_x = origins_x[flavour];
	const std::int64_t origin_y = -origin_x;
	// One, two or three rows for flavours 0, 1 and 2; pick starts at the flavour, so the last
	// flavour goes through all three options of each column.
	const std::size_t count = static_cast<std::size_t>(flavour) + 1;
	// Since the same i gives the same option in each column, a row's values belong together:
	// option 1 is id 4294967295 with generation 65535, no position and facing 7. Only tile_y is
	// shifted by one.
	const auto pick = [flavour](const auto &options, std::size_t i) { return options[(i + static_cast<std::size_t>(flavour)) % 3]; };

	Dictionary batch = flavour == 1 ? ok_result(4) : Dictionary();
	for (const Field &field : kBatchScalars) {
		const std::string_view name = field.name;
		batch.set(field.name, Variant(name == "origin_x" ? origin_x : name == "origin_y" ? origin_y : example_integer(range_of(field.type), flavour)));
	}
	batch.set("ids", column<host::PackedInt64Array>(count, [&](std::size_t i) { return pick(std::array<std::int64_t, 3>{ 42, 4294967295, 0 }, i); }));
	batch.set("generations", column<host::PackedInt32Array>(count, [&](std::size_t i) { return pick(std::array<std::int64_t, 3>{ 3, 65535, 0 }, i); }));
	batch.set("has_position", column<host::PackedByteArray>(count, [&](std::size_t i) { return pick(std::array<int, 3>{ 1, 0, 1 }, i); }));
	batch.set("has_facing", column<host::PackedByteArray>(count, [&](std::size_t i) { return pick(std::array<int, 3>{ 1, 1, 0 }, i); }));
	batch.set("tile_x", column<host::PackedInt32Array>(count, [&](std::size_t i) { return origin_x + pick(offsets, i); }));
	// Taking -offset - 1 mirrors the int16 range onto itself: 32767 becomes -32768, -32768 becomes
	// 32767 and 10 becomes -11. A plain negation would turn -32768 into 32768, which no longer
	// fits.
	batch.set("tile_y", column<host::PackedInt32Array>(count, [&](std::size_t i) { return origin_y - pick(offsets, i + 1) - 1; }));
	batch.set("sub_x", column<host::PackedByteArray>(count, [&](std::size_t i) { return pick(std::array<int, 3>{ 4, 255, 0 }, i); }));
	batch.set("sub_y", column<host::PackedByteArray>(count, [&](std::size_t i) { return pick(std::array<int, 3>{ 5, 0, 255 }, i); }));
	batch.set("z", column<host::PackedInt32Array>(count, [&](std::size_t i) { return pick(std::array<int, 3>{ -2, 127, -128 }, i); }));
	batch.set("facing", column<host::PackedByteArray>(count, [&](std::size_t i) { return pick(std::array<int, 3>{ 6, 7, 0 }, i); }));
	host::Array changes;
	// Flavour 2 leaves the array empty; the others hold a full delta and then one without keys,
	// for which each field must come back as its default.
	if (flavour != 2) {
		changes.push_back(Variant(message_example(kDeltaFields, 2, flavour)));
		changes.push_back(Variant(Dictionary()));
	}
	batch.set("changes", Variant(changes));
	return batch;
}

// available and riding are set independently, so flavour 1 is riding without being available; the
// model attaches no rule between the two.
Dictionary ride_state_example(int flavour) {
	static const char *const kinds[] = { "saddle_horse", "\xE2\x9C\x93", "" };
	Dictionary state = flavour == 1 ? ok_result(1) : Dictionary();
	state.set("available", Variant(flavour == 0));
	state.set("riding", Variant(flavour == 1));
	state.set("ride_kind", Variant(kinds[flavour]));
	std::vector<host::String> names;
	// Two names, then one, then none, for flavours 0, 1 and 2.
	for (int i = 0; i < 2 - flavour; ++i) {
		names.emplace_back(i == 0 ? "river" : "");
	}
	state.set("can_pass", Variant(host::PackedStringArray(names)));
	state.set("refusal", Variant(example_integer(range_of(Type::U8), flavour)));
	state.set("needs_badges", Variant(example_integer(range_of(Type::I32), flavour)));
	return state;
}

// ---- arguments made from the fuzz bytes

// A Dictionary of some of the encoder's keys (or others) with values of any type.
Variant loose_dictionary(FuzzChoices &choices, std::span<const Field> fields) {
	// At most five entries, and fewer when a name is drawn twice, since the later value replaces
	// the earlier. Of each Field just the name is used; the value's type is drawn without regard
	// to it.
	Dictionary made;
	for (std::size_t i = choices.below(6); i > 0; --i) {
		const char *name = fields[choices.below(fields.size())].name;
		// A key may be free text, a StringName or a plain String, so key lookup is tried with both
		// string types and with names the encoder may not know.
		const Variant key = choices.chance(16) ? Variant(host::String(choices.text())) : choices.chance(32) ? Variant(host::StringName(name)) : Variant(name);
		made.set(key, any_value(choices));
	}
	return Variant(made);
}

// A Dictionary argument: mostly like the example, sometimes loose; never of
// another type, which a typed call would refuse before the encoder runs.
Dictionary dictionary_argument(FuzzChoices &choices, const Dictionary &example, std::span<const Field> fields) {
	const Variant made = choices.chance(20) ? loose_dictionary(choices, fields) : value_like(choices, Variant(example));
	// value_like may change the top value itself into another type; the unchanged example is used
	// then, so the encoder still gets a Dictionary.
	return made.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY ? made.as<Dictionary>() : example;
}

// An int argument: near the given values or any, edges mostly.
std::int64_t int_argument(FuzzChoices &choices, std::span<const std::int64_t> near) {
	// near must not be empty, as one of its entries is picked by index.
	return choices.chance(96) ? choices.integer() : near[choices.below(near.size())];
}

// ---- the model of what the encoders read

bool nested(Type type) {
	// These types are read ahead of the scalars because FlatBuffers needs nested strings and
	// tables finished before the table that holds them is started.
	return type == Type::Text || type == Type::Ref || type == Type::Position;
}

// Models a nested reference. Both integers are read over the whole int64 range, and the generation
// is narrowed to U32 afterwards, on the parent, so its message names the key, as in "entity:
// generation". The returned value is not clamped; an out-of-range one matters only for a refusal.
Dictionary entity_ref_read(ReaderModel &parent, const Dictionary &ref, const std::string &key) {
	ReaderModel child(ref);
	constexpr auto low = std::numeric_limits<std::int64_t>::min();
	constexpr auto high = std::numeric_limits<std::int64_t>::max();
	const std::int64_t id = child.read_int("id", low, high);
	const std::int64_t generation = child.read_int("generation", low, high);
	// The child's problems must reach the parent before the generation is narrowed, so that a part
	// of the wrong type in the reference comes ahead of a generation out of range.
	parent.absorb(key, child);
	Dictionary read;
	read.set("id", Variant(id));
	read.set("generation", Variant(generation));
	parent.narrow(generation, 0, range_of(Type::U32).high, key + ": generation");
	return read;
}

// Reads one field and returns the value that decoding should show. It also records problems in
// reader, so the order of the calls matters as much as their results.
Variant field_read(ReaderModel &reader, const Field &field) {
	switch (field.type) {
		case Type::Bool: return Variant(reader.read_bool(field.name));
		case Type::Text: return Variant(wire_text(reader.read_string(field.name)));
		case Type::Ref: {
			const std::optional<Dictionary> ref = reader.read_dictionary(field.name);
			// Without a usable Dictionary an empty one is read, so the expected result still has a
			// reference with id and generation at their defaults.
			return Variant(ref ? entity_ref_read(reader, *ref, field.name) : entity_ref_read(reader, Dictionary(), field.name));
		}
		case Type::Position: {
			const std::optional<Dictionary> given = reader.read_dictionary(field.name);
			// As with a reference, a missing position becomes an empty Dictionary whose parts all
			// take defaults. Here each part's range is checked during the child's own read, not
			// later on the parent.
			const Dictionary parts = given ? *given : Dictionary();
			ReaderModel child(parts);
			Dictionary read;
			for (const Field &part : kPositionFields) {
				const IntegerRange range = range_of(part.type);
				read.set(part.name, Variant(child.read_int(part.name, range.low, range.high)));
			}
			reader.absorb(field.name, child);
			return Variant(read);
		}
		default: {
			const IntegerRange range = range_of(field.type);
			return Variant(reader.read_int(field.name, range.low, range.high, field.fallback));
		}
	}
}

// The decode result of a snapshot or delta read from `reader`: Strings and
// tables are read first, then the scalars, each in field order.
Dictionary message_read(ReaderModel &reader, std::span<const Field> fields, std::int64_t kind) {
	// Values are stored by field index, since the two passes below visit the fields out of order
	// while the result is filled in field order.
	std::vector<Variant> values(fields.size());
	// The first pass takes Text, Ref and Position, the second the rest. In a snapshot, a bad title
	// is therefore met before a bad has_position, although has_position stands far earlier in the
	// table.
	for (const bool first : { true, false }) {
		for (std::size_t i = 0; i < fields.size(); ++i) {
			if (nested(fields[i].type) == first) {
				values[i] = field_read(reader, fields[i]);
			}
		}
	}
	Dictionary result = ok_result(kind);
	for (std::size_t i = 0; i < fields.size(); ++i) {
		result.set(fields[i].name, values[i]);
	}
	return result;
}

// What an encoder must answer: a refusal, or the payload's decode result.
struct Expected {
	// No value means that the encoder must accept; decoded is compared in that case alone, so it
	// may hold half-meaningful values beside a refusal.
	std::optional<std::string> refusal;
	Dictionary decoded;
};

// When the read yields nothing the column counts as empty, so batch_read can go on to compare its
// length with that of ids.
template <class Packed>
std::vector<typename Packed::value_type> column_read(ReaderModel &reader, const char *key, const char *type_name) {
	const std::optional<Variant> value = reader.read_exact(key, Packed::kType, type_name);
	return value ? value->as<Packed>().values() : std::vector<typename Packed::value_type>();
}

// Follows the encoder's order of checks: scalars, columns, the changes array itself, equal
// lengths, the rows, and last the entries of changes. Moving a step changes the refusal expected
// for input with several problems.
Expected batch_read(const Dictionary &batch) {
	ReaderModel reader(batch);
	Dictionary result = ok_result(4);
	std::array<std::int64_t, 5> scalars{};
	for (std::size_t i = 0; i < scalars.size(); ++i) {
		const IntegerRange range = range_of(kBatchScalars[i].type);
		scalars[i] = reader.read_int(kBatchScalars[i].name, range.low, range.high);
		result.set(kBatchScalars[i].name, Variant(scalars[i]));
	}
	// The indexes 2 and 3 rely on the order of kBatchScalars; reordering that table without
	// changing these lines would measure the tiles from the wrong values.
	const std::int64_t origin_x = scalars[2];
	const std::int64_t origin_y = scalars[3];
	const auto ids = column_read<host::PackedInt64Array>(reader, "ids", "PackedInt64Array");
	const auto generations = column_read<host::PackedInt32Array>(reader, "generations", "PackedInt32Array");
	const auto has_position = column_read<host::PackedByteArray>(reader, "has_position", "PackedByteArray");
	const auto has_facing = column_read<host::PackedByteArray>(reader, "has_facing", "PackedByteArray");
	const auto tile_x = column_read<host::PackedInt32Array>(reader, "tile_x", "PackedInt32Array");
	const auto tile_y = column_read<host::PackedInt32Array>(reader, "tile_y", "PackedInt32Array");
	const auto sub_x = column_read<host::PackedByteArray>(reader, "sub_x", "PackedByteArray");
	const auto sub_y = column_read<host::PackedByteArray>(reader, "sub_y", "PackedByteArray");
	const auto z = column_read<host::PackedInt32Array>(reader, "z", "PackedInt32Array");
	const auto facing = column_read<host::PackedByteArray>(reader, "facing", "PackedByteArray");
	// Just the array's type is settled here. Its entries are read after the rows, so a bad row
	// comes before a bad delta.
	const std::optional<Variant> changes = reader.read_exact("changes", GDEXTENSION_VARIANT_TYPE_ARRAY, "Array");

	const std::size_t count = ids.size();
	// ids sets the row count. Ten columns must agree, whatever the flags say: a batch without any
	// position still needs full tile, sub and z columns.
	for (const std::size_t length : { generations.size(), has_position.size(), has_facing.size(), tile_x.size(), tile_y.size(), sub_x.size(), sub_y.size(), z.size(), facing.size() }) {
		if (length != count) {
			reader.fail("every motion array must have as many entries as ids");
		}
	}

	// The columns as decoding gives them back: a row's position only with
	// its flag (else the origin and zeros), its facing only with its flag.
	std::vector<std::int64_t> out_ids, out_generations, out_tile_x, out_tile_y, out_z;
	std::vector<std::uint8_t> out_has_position, out_has_facing, out_sub_x, out_sub_y, out_facing;
	// The loop indexes each column up to the length of ids, so it may run only after the length
	// check has passed. An unknown key skips the rows as well, and then no row problem is
	// recorded.
	if (!reader.failed() && !reader.unknown_key()) {
		for (std::size_t i = 0; i < count; ++i) {
			const bool position = has_position[i] != 0;
			const bool heading = has_facing[i] != 0;
			// A facing is checked only when its flag is set: 8 with the flag is refused, while 200
			// without it is accepted and expected back as 0.
			if (heading && facing[i] > 7) {
				reader.fail("facing " + std::to_string(facing[i]) + " is not a heading");
			}
			// Tiles travel as int16 offsets from the origin. With origin_x 1000, tile_x 33767
			// gives 32767 and passes, while 33768 is refused. The origins are 64-bit, so the
			// subtraction cannot overflow even between opposite int32 ends. Without the flag none
			// of the three is checked.
			if (position) {
				reader.narrow(z[i], -128, 127, "z");
				reader.narrow(tile_y[i] - origin_y, -32768, 32767, "tile_y");
				reader.narrow(tile_x[i] - origin_x, -32768, 32767, "tile_x");
			}
			// Checked for each row, with or without a position, and after it. A row's generation
			// has 16 bits, so 65536 is refused here although a full entity reference would take
			// it.
			reader.narrow(generations[i], 0, 65535, "generations");
			reader.narrow(ids[i], 0, range_of(Type::U32).high, "ids");
			out_ids.push_back(ids[i]);
			out_generations.push_back(generations[i]);
			// Any non-zero flag counts as set and is expected back as 1, so a given 9 does not
			// come back as 9.
			out_has_position.push_back(position ? 1 : 0);
			out_has_facing.push_back(heading ? 1 : 0);
			out_tile_x.push_back(position ? tile_x[i] : origin_x);
			out_tile_y.push_back(position ? tile_y[i] : origin_y);
			out_sub_x.push_back(position ? sub_x[i] : 0);
			out_sub_y.push_back(position ? sub_y[i] : 0);
			out_z.push_back(position ? z[i] : 0);
			out_facing.push_back(heading ? facing[i] : 0);
		}
	}
	// Narrows back to the column's 32 bits; the values came from int32 columns or from origins
	// already held to the int32 range, so nothing is lost.
	const auto int32s = [](const std::vector<std::int64_t> &values) { return column<host::PackedInt32Array>(values.size(), [&](std::size_t i) { return values[i]; }); };
	result.set("ids", column<host::PackedInt64Array>(out_ids.size(), [&](std::size_t i) { return out_ids[i]; }));
	result.set("generations", int32s(out_generations));
	result.set("has_position", Variant(host::PackedByteArray(out_has_position)));
	result.set("has_facing", Variant(host::PackedByteArray(out_has_facing)));
	result.set("tile_x", int32s(out_tile_x));
	result.set("tile_y", int32s(out_tile_y));
	result.set("sub_x", Variant(host::PackedByteArray(out_sub_x)));
	result.set("sub_y", Variant(host::PackedByteArray(out_sub_y)));
	result.set("z", int32s(out_z));
	result.set("facing", Variant(host::PackedByteArray(out_facing)));

	host::Array deltas;
	// A missing or unusable changes array counts as one without entries.
	for (const Variant &entry : changes ? changes->as<host::Array>().items() : std::vector<Variant>()) {
		if (entry.type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY) {
			reader.fail("changes: an entry is not a Dictionary");
			// A skipped entry leaves deltas shorter than the input, which does no harm: the
			// failure just recorded means that decoded will not be compared.
			continue;
		}
		// Each entry gets its own reader, and its problems are passed up under the bare key
		// "changes", without the entry's index.
		ReaderModel child(entry.as<Dictionary>());
		deltas.push_back(Variant(message_read(child, kDeltaFields, 2)));
		reader.absorb("changes", child);
	}
	result.set("changes", Variant(deltas));
	return { reader.problem(), result };
}

// Unlike message_read this is a single pass: the two flags are read before the text and the names,
// and the integers come last.
Expected ride_state_read(const Dictionary &fields) {
	ReaderModel reader(fields);
	Dictionary result = ok_result(1);
	result.set("available", Variant(reader.read_bool("available")));
	result.set("riding", Variant(reader.read_bool("riding")));
	result.set("ride_kind", Variant(wire_text(reader.read_string("ride_kind"))));
	std::vector<host::String> names;
	// If the read yields nothing, the expected list is empty. Each name goes through wire_text on
	// its own, just as ride_kind does.
	if (const std::optional<Variant> given = reader.read_exact("can_pass", GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY, "PackedStringArray")) {
		for (const host::String &name : given->as<host::PackedStringArray>().values()) {
			names.push_back(wire_text(name));
		}
	}
	result.set("can_pass", Variant(host::PackedStringArray(names)));
	result.set("refusal", Variant(reader.read_int("refusal", 0, 255)));
	const IntegerRange badges = range_of(Type::I32);
	result.set("needs_badges", Variant(reader.read_int("needs_badges", badges.low, badges.high)));
	return { reader.problem(), result };
}

// ---- the calls

// Encodes, and when the encoder must accept, decodes the payload again and
// compares it with the expected result.
void check_state_encoder(const char *codec, const char *method, const std::vector<Variant> &args, const Expected &expected) {
	// fuzz_encode is handed the expected refusal along with the arguments, so the refused case
	// needs no further comparison here.
	const Variant payload = fuzz_encode(codec, method, args, expected.refusal).result;
	if (expected.refusal) {
		return;
	}
	// Both sides go through the same conversion to Json, so they are compared by content and can
	// be printed when they differ.
	const host::Json decoded = host::json_from_variant(fuzz_call(codec, "decode", { payload }).result);
	const host::Json wanted = host::json_from_variant(Variant(expected.decoded));
	if (decoded != wanted) {
		std::fprintf(stderr, "%s.%s decodes to\n%s\ninstead of\n%s\n", codec, method, decoded.dump().c_str(), wanted.dump().c_str());
		std::abort();
	}
}

void fuzz_snapshot_or_delta(FuzzChoices &choices, const char *method, std::span<const Field> fields, std::int64_t kind) {
	const Dictionary argument = dictionary_argument(choices, message_example(fields, kind, static_cast<int>(choices.below(3))), fields);
	ReaderModel reader(argument);
	// The read has to come before reader.problem() below, because reading is what records the
	// problems.
	Dictionary decoded = message_read(reader, fields, kind);
	check_state_encoder("EntityStateCodec", method, { Variant(argument) }, { reader.problem(), decoded });
}

void fuzz_despawn(FuzzChoices &choices) {
	// Only the names serve, for loose Dictionaries. kind is not a key that entity_ref_read asks
	// for, so a loose reference may carry a key outside the expected two.
	constexpr Field kRefFields[] = { { "id", Type::U32 }, { "generation", Type::U32 }, { "kind", Type::U8 } };
	const Dictionary entity = dictionary_argument(choices, entity_ref_example(static_cast<int>(choices.below(3))), kRefFields);
	constexpr std::int64_t kReasons[] = { 0, 1, 255, 256, -1 };
	const std::int64_t reason = int_argument(choices, kReasons);

	// The reference is an argument of its own, not a field of a message, so this reader has no
	// keys to read and merely collects the problems of both arguments in order.
	const Dictionary no_fields;
	ReaderModel reader(no_fields);
	Dictionary decoded = ok_result(3);
	decoded.set("entity", Variant(entity_ref_read(reader, entity, "entity")));
	// Follows the reference, so a bad entity is met before a bad reason. 255 is still accepted;
	// 256 and -1 are not.
	decoded.set("despawn_reason", Variant(reader.narrow(reason, 0, 255, "despawn_reason")));
	check_state_encoder("EntityStateCodec", "encode_despawn", { Variant(entity), Variant(reason) }, { reader.problem(), decoded });
}

void fuzz_batch(FuzzChoices &choices) {
	static const std::vector<Field> kBatchKeys = [] {
		std::vector<Field> keys(std::begin(kBatchScalars), std::end(kBatchScalars));
		for (const char *name : { "ids", "generations", "has_position", "has_facing", "tile_x", "tile_y", "sub_x", "sub_y", "z", "facing", "changes" }) {
			// The Text type given here is never consulted, as loose_dictionary takes just the
			// name.
			keys.push_back({ name, Type::Text });
		}
		return keys;
	}();
	const Dictionary batch = dictionary_argument(choices, batch_example(static_cast<int>(choices.below(3))), kBatchKeys);
	check_state_encoder("EntityStateCodec", "encode_batch", { Variant(batch) }, batch_read(batch));
}

void fuzz_ride_state(FuzzChoices &choices) {
	// The ride state table is passed for its key names; the types that the encoder expects are
	// modelled in ride_state_read.
	const Dictionary fields = dictionary_argument(choices, ride_state_example(static_cast<int>(choices.below(3))), kRideStateFields);
	check_state_encoder("RideStateCodec", "encode_ride_state", { Variant(fields) }, ride_state_read(fields));
}

// The intent envelope of a payload, which must verify; its tag must be `tag`.
const flatbuffers::Table *intent_of(const std::vector<std::uint8_t> &bytes, std::uint8_t tag) {
	// Verification must come first, since the generated accessors follow offsets in the buffer
	// without checking bounds. The returned pointer points into bytes, so the caller must keep
	// that vector alive while using it.
	flatbuffers::Verifier verifier(bytes.data(), bytes.size());
	fuzz_check(verifier.VerifyBuffer<wire::RideIntentEnvelope>(nullptr));
	const auto *envelope = flatbuffers::GetRoot<wire::RideIntentEnvelope>(bytes.data());
	fuzz_check(static_cast<std::uint8_t>(envelope->message_type()) == tag && envelope->message() != nullptr);
	return static_cast<const flatbuffers::Table *>(envelope->message());
}

void fuzz_ride(FuzzChoices &choices) {
	constexpr std::int64_t kActions[] = { 0, 1, 2, -1 };
	const std::int64_t action = int_argument(choices, kActions);
	const bool known = action == 0 || action == 1;
	// For action 2 the expected refusal is "action 2 is not a RideAction"; for 0 and 1 there is
	// none.
	const std::optional<std::string> refusal = known ? std::nullopt : std::optional("action " + std::to_string(action) + " is not a RideAction");
	const Variant payload = fuzz_encode("RideStateCodec", "encode_ride", { Variant(action) }, refusal).result;
	// A refused call gives no intent to inspect, so the buffer is opened just for the two known
	// actions.
	if (known) {
		const std::vector<std::uint8_t> bytes = payload.as<host::PackedByteArray>().values();
		const flatbuffers::Table *intent = intent_of(bytes, 1);
		// Field 0 is never written; the action only when it is not TOGGLE.
		fuzz_check(!intent->CheckField(4) && intent->CheckField(6) == (action != 0));
		// CheckField takes a vtable offset, 4 + 2 * field index, so 4 above is field 0 and 6 is
		// the action. When the action is absent, the accessor returns the default 0, so this
		// comparison holds for both actions.
		fuzz_check(reinterpret_cast<const wire::RideActionIntent *>(intent)->action() == action);
	}
}

void fuzz_register(FuzzChoices &choices) {
	const std::string text = choices.text();
	const Variant kind = choices.chance(48) ? Variant(host::StringName(text)) : Variant(host::String(text));
	constexpr std::int64_t kInstances[] = { 0, 42, -5 };
	const std::int64_t instance = int_argument(choices, kInstances);
	// No refusal is expected for any text or any int64 instance, so the checks below run on each
	// input.
	const Variant payload = fuzz_encode("RideStateCodec", "encode_register", { kind, Variant(instance) }, std::nullopt).result;
	const std::vector<std::uint8_t> bytes = payload.as<host::PackedByteArray>().values();
	const flatbuffers::Table *table = intent_of(bytes, 2);
	const auto *intent = reinterpret_cast<const wire::RideRegisterIntent *>(table);
	// The kind's wrapper and string are always written, the instance bit for bit when not 0.
	fuzz_check(intent->kind() != nullptr && intent->kind()->value() != nullptr);
	// Brings a StringName and a String to the same form, so one comparison serves both; the wire
	// is then compared with that text's UTF-8 bytes.
	const host::String given = host::convert_value(kind, GDEXTENSION_VARIANT_TYPE_STRING).as<host::String>();
	fuzz_check(intent->kind()->value()->str() == host::encode_utf8(given.text()));
	// An instance of 0 must be absent and read back as the default, while -5 must be present and
	// keep its sign.
	fuzz_check(table->CheckField(6) == (instance != 0) && intent->instance() == instance);
}

} // namespace

void fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	FuzzChoices choices(data, size);
	// The bound must match the number of branches: a new encoder needs its own case and a higher
	// bound, and changing the bound can send an existing input to another encoder.
	switch (choices.below(7)) {
		case 0: fuzz_snapshot_or_delta(choices, "encode_snapshot", kSnapshotFields, 1); break;
		case 1: fuzz_snapshot_or_delta(choices, "encode_delta", kDeltaFields, 2); break;
		case 2: fuzz_despawn(choices); break;
		case 3: fuzz_batch(choices); break;
		case 4: fuzz_ride_state(choices); break;
		case 5: fuzz_ride(choices); break;
		default: fuzz_register(choices); break;
	}
}

} // namespace qm::test
