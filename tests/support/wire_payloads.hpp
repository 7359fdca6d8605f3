// Test payloads at the byte level: envelopes around any message table, the
// bytes that the wire builder's settings give, and edits that break a
// payload in one chosen place for the verifier.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "envelope_payloads.hpp"

namespace qm::test {

// The finished buffer of a builder.
inline Bytes finished_bytes(const flatbuffers::FlatBufferBuilder &builder) {
	return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// The string, or the null offset (the field left out) when absent.
inline flatbuffers::Offset<flatbuffers::String> optional_string(flatbuffers::FlatBufferBuilder &builder, const std::optional<std::string> &text) {
	return text ? builder.CreateString(*text) : flatbuffers::Offset<flatbuffers::String>();
}

// What `build` gives on a builder with the encoders' settings (1024 bytes to
// start, vtables shared, defaults left out), finished with its root.
template <typename Build>
Bytes wire_builder_bytes(Build build) {
	flatbuffers::FlatBufferBuilder builder(1024);
	builder.DedupVtables(true);
	builder.ForceDefaults(false);
	builder.Finish(build(builder));
	return finished_bytes(builder);
}

// An envelope around the message table that `build_message` returns on the
// builder (a null offset: no message); tag 0 leaves message_type out.
template <typename BuildMessage>
Bytes envelope_payload(std::uint8_t tag, BuildMessage build_message) {
	flatbuffers::FlatBufferBuilder builder(1024);
	const flatbuffers::Offset<void> message = build_message(builder);
	return finish_envelope_bytes(builder, tag, message);
}

inline Bytes envelope_payload(std::uint8_t tag) {
	return envelope_payload(tag, [](flatbuffers::FlatBufferBuilder &) { return flatbuffers::Offset<void>(); });
}

// A table with no fields, as a message under a tag that names no member.
inline flatbuffers::Offset<void> empty_table(flatbuffers::FlatBufferBuilder &builder) {
	return flatbuffers::Offset<void>(builder.EndTable(builder.StartTable()));
}

// The 32-bit little-endian value at `position` replaced.
inline Bytes with_u32_at(Bytes bytes, std::size_t position, std::uint32_t value) {
	for (std::size_t i = 0; i < 4; ++i) {
		bytes[position + i] = static_cast<std::uint8_t>(value >> (8 * i));
	}
	return bytes;
}

inline Bytes with_root_offset(Bytes bytes, std::uint32_t offset) {
	return with_u32_at(std::move(bytes), 0, offset);
}

// The buffer behind a 4-byte size prefix, which a reader without prefixes
// takes for the root offset.
inline Bytes with_size_prefix(Bytes bytes) {
	const auto size = static_cast<std::uint32_t>(bytes.size());
	bytes.insert(bytes.begin(), 4, 0);
	return with_u32_at(std::move(bytes), 0, size);
}

inline Bytes with_trailing_bytes(Bytes bytes) {
	bytes.insert(bytes.end(), { 0xAB, 0xCD, 0xEF });
	return bytes;
}

// Every position after the root offset moved by two: the tables lose their
// 4-byte alignment.
inline Bytes shifted_by_two(const Bytes &bytes) {
	const auto root = flatbuffers::ReadScalar<std::uint32_t>(bytes.data());
	Bytes shifted = with_root_offset(bytes, root + 2);
	shifted.insert(shifted.begin() + 4, { 0, 0 });
	return shifted;
}

// Where a pointer into `bytes` lies, as a position in it.
inline std::size_t position_in(const Bytes &bytes, const void *pointer) {
	return static_cast<std::size_t>(static_cast<const std::uint8_t *>(pointer) - bytes.data());
}

// The offset stored at `offset_field` (a table's offset field or a vector's
// element) pointed past the payload's end.
inline Bytes with_offset_past_end(const Bytes &bytes, const void *offset_field) {
	return with_u32_at(bytes, position_in(bytes, offset_field), static_cast<std::uint32_t>(bytes.size()));
}

// The offset field `field` of `table`, a table read in place from `bytes`,
// pointed past the payload's end.
template <typename Table>
Bytes with_field_past_end(const Bytes &bytes, const Table *table, flatbuffers::voffset_t field) {
	return with_offset_past_end(bytes, reinterpret_cast<const flatbuffers::Table *>(table)->GetAddressOf(field));
}

// The message table of the envelope at the root of `bytes`, read in place.
template <typename Member, typename Envelope>
const Member *root_message(const Bytes &bytes) {
	return static_cast<const Member *>(flatbuffers::GetRoot<Envelope>(bytes.data())->message());
}

} // namespace qm::test
