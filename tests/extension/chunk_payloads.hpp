// Chunk payloads for tests and benchmarks, laid out by the wire format's own
// field offsets rather than the generated builders, so that a schema that
// drifts from the wire layout shows up as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace qm::test {

using Bytes = std::vector<std::uint8_t>;

// Field offsets (voffsets) of the chunk message's tables.
namespace chunk_wire {
namespace payload {
// A voffset is the byte position of a field's entry in the table's vtable. Two 2-byte sizes come
// first, so field n, counted from 0, sits at 4 + 2n: tile_layer is field 8, hence 4 + 16 = 20. A
// wrong number here writes a valid table with the value under another field.
constexpr flatbuffers::voffset_t format_version = 4, map_slug = 6, chunk_x = 8, chunk_y = 10, revision = 12,
		region_name = 14, realm_z = 16, checksum = 18, tile_layer = 20, object_layer = 22;
}
namespace tile_layer {
constexpr flatbuffers::voffset_t version = 4, names = 6, ground = 8, overlay = 10, tile_flags = 12, animation_names = 14,
		animation_tiles = 16, terrain = 18, records = 20, sound_names = 22, sound_tiles = 24;
}
namespace tile_record {
constexpr flatbuffers::voffset_t f0 = 4, f1 = 6, f2 = 8, f3 = 10, f4 = 12, f5 = 14;
}
namespace object_layer {
constexpr flatbuffers::voffset_t records = 4, objects = 6, name = 8;
}
namespace object_record {
constexpr flatbuffers::voffset_t f0 = 4, f1 = 6, label = 8;
}
namespace object {
constexpr flatbuffers::voffset_t tile_x = 4, tile_y = 6, slug = 8, facing = 10, variant = 12, frames = 14, layer = 16,
		dx = 18, dy = 20, width = 22, height = 24, mask = 26, flags = 28;
}
} // namespace chunk_wire

// Tests fill this with positional braces, so the member order must hold. The object starts at cell
// (tile_x * 32 + dx, tile_y * 32 + dy): { 3, 5, -1, 7, ... } starts at (95, 167).
struct ChunkObjectFields {
	std::uint8_t tile_x = 0;
	std::uint8_t tile_y = 0;
	std::int16_t dx = 0;
	std::int16_t dy = 0;
	std::uint16_t width = 0; // 0 leaves the field out
	std::uint16_t height = 0; // 0 leaves the field out
	// Absent leaves the field out, while an empty value writes a vector of length 0. Bits run row
	// by row from the lowest bit of each byte, so 5 x 5 cells take 25 bits, or 4 bytes.
	std::optional<Bytes> mask = std::nullopt;
};

// An optional that holds an empty vector differs from an absent one: it still writes its layer,
// with a vector of length 0 inside.
struct ChunkFields {
	std::optional<Bytes> tile_flags = std::nullopt; // given: the tile layer is written
	std::optional<std::vector<ChunkObjectFields>> objects = std::nullopt; // given: the object layer is written
	bool tile_layer = false; // write the tile layer even without flags
	bool object_layer = false; // write the object layer even without objects
	// Fill every field that the grid does not read, with plausible values.
	bool unread_fields = false;
	// Where a string is expected at one of these places, write a 4-byte
	// number instead (an offset that points far outside the buffer).
	bool broken_root_string = false;
	// This and the mask flag apply to every object in the list, and do nothing when the list is
	// absent or empty.
	bool broken_object_vector = false;
	bool broken_mask = false;
};

namespace chunk_detail {

using Builder = flatbuffers::FlatBufferBuilder;
using Ref = flatbuffers::Offset<void>;

// Still positive as a signed 32-bit number, but far larger than the payloads built here, so it
// fails as a target out of bounds and not as a negative offset.
inline constexpr std::uint32_t kFarOffset = 0x7FFFFF00;

// Drops the type of a builder offset, so strings, vectors and tables can share one kind of
// variable. A default Ref holds 0, which stands for nothing written.
inline Ref to_ref(flatbuffers::uoffset_t offset) {
	return Ref(offset);
}

// Each string is finished before the vector that refers to it is begun, because the builder does
// not allow one to be written inside the other.
inline Ref names(Builder &builder, std::initializer_list<const char *> texts) {
	std::vector<flatbuffers::Offset<flatbuffers::String>> offsets;
	for (const char *text : texts) {
		offsets.push_back(builder.CreateString(text));
	}
	return to_ref(builder.CreateVector(offsets).o);
}

inline Ref shorts(Builder &builder, std::initializer_list<std::uint16_t> values) {
	return to_ref(builder.CreateVector(std::vector<std::uint16_t>(values)).o);
}

// Everything the table refers to is created before StartTable, since the builder cannot nest a
// string or vector in an open table. A new field that holds an offset must follow the same order.
inline Ref object_table(Builder &builder, const ChunkObjectFields &fields, const ChunkFields &chunk) {
	namespace f = chunk_wire::object;
	const Ref mask = fields.mask ? to_ref(builder.CreateVector(*fields.mask).o) : Ref();
	Ref slug;
	Ref frames;
	if (chunk.unread_fields) {
		slug = to_ref(builder.CreateString("lamp_post").o);
		frames = shorts(builder, { 1, 2, 3 });
	}
	const auto start = builder.StartTable();
	if (chunk.unread_fields) {
		builder.AddElement<std::uint32_t>(f::variant, 70000, 0);
		builder.AddOffset(f::slug, slug);
	}
	// Written as a plain number, the value reaches the buffer unchanged; AddOffset would turn it
	// into a distance to a real object. The else keeps the field from being set twice.
	if (chunk.broken_object_vector) {
		builder.AddElement<std::uint32_t>(f::frames, kFarOffset, 0);
	} else if (chunk.unread_fields) {
		builder.AddOffset(f::frames, frames);
	}
	// Takes precedence over a given mask, whose vector is then in the buffer with nothing
	// referring to it.
	if (chunk.broken_mask) {
		builder.AddElement<std::uint32_t>(f::mask, kFarOffset, 0);
	} else if (fields.mask) {
		builder.AddOffset(f::mask, mask);
	}
	// AddElement skips a value equal to its last argument, the default. An offset, size or tile of
	// 0 is therefore absent from the table, and a reader gets 0 by default.
	builder.AddElement<std::int16_t>(f::dx, fields.dx, 0);
	builder.AddElement<std::int16_t>(f::dy, fields.dy, 0);
	builder.AddElement<std::uint16_t>(f::width, fields.width, 0);
	builder.AddElement<std::uint16_t>(f::height, fields.height, 0);
	builder.AddElement<std::uint8_t>(f::tile_x, fields.tile_x, 0);
	builder.AddElement<std::uint8_t>(f::tile_y, fields.tile_y, 0);
	if (chunk.unread_fields) {
		builder.AddElement<std::uint8_t>(f::facing, 3, 0);
		builder.AddElement<std::uint8_t>(f::layer, 1, 0);
		builder.AddElement<std::uint8_t>(f::flags, 0x80, 0);
	}
	return to_ref(builder.EndTable(start));
}

inline Ref tile_layer_table(Builder &builder, const ChunkFields &fields) {
	namespace f = chunk_wire::tile_layer;
	// Created before anything else in this layer. The builder fills its buffer from the back, so
	// the flags come to lie behind the rest of the layer.
	const Ref flags = fields.tile_flags ? to_ref(builder.CreateVector(*fields.tile_flags).o) : Ref();
	// The slots are filled and added in the same order, names to sound_names, so the two lists
	// below must change together.
	Ref unread[8];
	if (fields.unread_fields) {
		std::vector<Ref> records;
		for (std::uint8_t i = 0; i < 3; ++i) {
			namespace r = chunk_wire::tile_record;
			const auto start = builder.StartTable();
			builder.AddElement<std::uint32_t>(r::f2, 100u + i, 0);
			builder.AddElement<std::uint32_t>(r::f3, 200u + i, 0);
			builder.AddElement<std::uint32_t>(r::f4, 300u + i, 0);
			// For i = 0 this equals the default and is left out, so the first record has one field
			// fewer than the other two.
			builder.AddElement<std::uint8_t>(r::f0, i, 0);
			builder.AddElement<std::uint8_t>(r::f1, 7, 0);
			builder.AddElement<std::uint8_t>(r::f5, 1, 0);
			records.push_back(to_ref(builder.EndTable(start)));
		}
		unread[0] = names(builder, { "grass", "", "stone" });
		unread[1] = shorts(builder, { 1, 2, 3, 4 });
		unread[2] = shorts(builder, { 9 });
		unread[3] = names(builder, { "water" });
		// A vector that is present with length 0, unlike a field left out.
		unread[4] = shorts(builder, {});
		unread[5] = to_ref(builder.CreateVector(Bytes{ 1, 2, 3 }).o);
		unread[6] = to_ref(builder.CreateVector(records).o);
		unread[7] = names(builder, { "wind", "birds" });
	}
	const Ref sound_tiles = fields.unread_fields ? shorts(builder, { 5, 6 }) : Ref();
	const auto start = builder.StartTable();
	if (fields.unread_fields) {
		builder.AddOffset(f::names, unread[0]);
		builder.AddOffset(f::ground, unread[1]);
		builder.AddOffset(f::overlay, unread[2]);
		builder.AddOffset(f::animation_names, unread[3]);
		builder.AddOffset(f::animation_tiles, unread[4]);
		builder.AddOffset(f::terrain, unread[5]);
		builder.AddOffset(f::records, unread[6]);
		builder.AddOffset(f::sound_names, unread[7]);
		builder.AddOffset(f::sound_tiles, sound_tiles);
		builder.AddElement<std::uint16_t>(f::version, 12, 0);
	}
	// Tests whether flags were given, not whether there are any, so an empty vector is still
	// written.
	if (fields.tile_flags) {
		builder.AddOffset(f::tile_flags, flags);
	}
	return to_ref(builder.EndTable(start));
}

inline Ref object_layer_table(Builder &builder, const ChunkFields &fields) {
	namespace f = chunk_wire::object_layer;
	Ref objects;
	if (fields.objects) {
		std::vector<Ref> tables;
		for (const ChunkObjectFields &object : *fields.objects) {
			// Each table is closed before the next one opens; the vector made afterwards holds
			// only offsets to them, in list order.
			tables.push_back(object_table(builder, object, fields));
		}
		objects = to_ref(builder.CreateVector(tables).o);
	}
	Ref records;
	Ref name;
	if (fields.unread_fields) {
		namespace r = chunk_wire::object_record;
		const auto label = builder.CreateString("sign");
		const auto start = builder.StartTable();
		builder.AddOffset(r::label, label);
		builder.AddElement<std::uint16_t>(r::f0, 4, 0);
		builder.AddElement<std::uint16_t>(r::f1, 5, 0);
		const std::vector<Ref> one = { to_ref(builder.EndTable(start)) };
		records = to_ref(builder.CreateVector(one).o);
		name = to_ref(builder.CreateString("props").o);
	}
	const auto start = builder.StartTable();
	if (fields.unread_fields) {
		builder.AddOffset(f::records, records);
		builder.AddOffset(f::name, name);
	}
	if (fields.objects) {
		builder.AddOffset(f::objects, objects);
	}
	return to_ref(builder.EndTable(start));
}

} // namespace chunk_detail

// A ChunkPayload root, finished without identifier or size prefix.
inline Bytes chunk_payload(const ChunkFields &fields) {
	namespace f = chunk_wire::payload;
	// The 1024 bytes are only a starting size; the builder grows its buffer as needed.
	chunk_detail::Builder builder(1024);
	const bool with_tiles = fields.tile_layer || fields.tile_flags || fields.unread_fields;
	const bool with_objects = fields.object_layer || fields.objects || fields.unread_fields;
	// Tiles must be built before objects for given tile flags to end the payload. Without a tile
	// layer, the first object's mask ends it instead. Grid tests that check for reads past the end
	// rely on this.
	const chunk_detail::Ref tiles = with_tiles ? chunk_detail::tile_layer_table(builder, fields) : chunk_detail::Ref();
	const chunk_detail::Ref objects = with_objects ? chunk_detail::object_layer_table(builder, fields) : chunk_detail::Ref();
	chunk_detail::Ref texts[3];
	if (fields.unread_fields) {
		texts[0] = chunk_detail::to_ref(builder.CreateString("harbour_town").o);
		texts[1] = chunk_detail::to_ref(builder.CreateString("Harbour").o);
		texts[2] = chunk_detail::to_ref(builder.CreateString("").o);
	}
	const auto start = builder.StartTable();
	if (with_tiles) {
		builder.AddOffset(f::tile_layer, tiles);
	}
	if (with_objects) {
		builder.AddOffset(f::object_layer, objects);
	}
	if (fields.broken_root_string) {
		builder.AddElement<std::uint32_t>(f::map_slug, chunk_detail::kFarOffset, 0);
	}
	if (fields.unread_fields) {
		builder.AddElement<std::int32_t>(f::chunk_x, -3, 0);
		builder.AddElement<std::int32_t>(f::chunk_y, 12, 0);
		builder.AddElement<std::uint32_t>(f::revision, 99, 0);
		// The broken number already occupies map_slug, and the builder does not accept the same
		// field twice in one table.
		if (!fields.broken_root_string) {
			builder.AddOffset(f::map_slug, texts[0]);
		}
		builder.AddOffset(f::region_name, texts[1]);
		builder.AddOffset(f::checksum, texts[2]);
		builder.AddElement<std::uint16_t>(f::format_version, 2, 0);
		builder.AddElement<std::int8_t>(f::realm_z, -1, 0);
	}
	builder.Finish(flatbuffers::Offset<void>(builder.EndTable(start)));
	// The builder owns its buffer and frees it on return, so the finished bytes are copied out.
	return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

} // namespace qm::test
