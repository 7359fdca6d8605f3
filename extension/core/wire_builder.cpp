/*
 * Supplies the shared pieces of an encoder: strings and small tables written into a builder, then
 * either a copy of the finished buffer or a logged refusal. Child objects and range checks come
 * before the table that needs them is opened, because FlatBuffers does not allow one object to be
 * built inside another.
 */
#include "core/wire_builder.hpp"

#include <algorithm>
#include <string>

#include "core/range_checks.hpp"
#include "core/wire_keys.hpp"
#include "qm_bind/utility.hpp"

namespace qm::client_native {

flatbuffers::Offset<flatbuffers::String> create_wire_string(WireBuilder &builder, const bind::String &text) {
	const std::string utf8 = text.utf8();
	return builder.CreateString(utf8.data(), utf8.size());
}

flatbuffers::Offset<flatbuffers::String> create_wire_string_unless_empty(WireBuilder &builder, const bind::String &text) {
	const std::string utf8 = text.utf8();
	if (utf8.empty()) {
		// Generated code skips a null offset, so a receiver finds the field absent rather than an
		// empty string.
		return 0;
	}
	return builder.CreateString(utf8.data(), utf8.size());
}

flatbuffers::Offset<wire::StringWrapper> build_string_wrapper(WireBuilder &builder, const bind::String &text) {
	// Written before the table builder starts, as a string cannot be created while a table is
	// open.
	const auto value = create_wire_string(builder, text);
	wire::StringWrapperBuilder table(builder);
	table.add_value(value);
	return table.Finish();
}

WireResult<flatbuffers::Offset<wire::EntityRef>> build_entity_ref(WireBuilder &builder, std::int64_t id, std::int64_t generation) {
	using Result = WireResult<flatbuffers::Offset<wire::EntityRef>>;
	// Checked before the table is opened, so a failure leaves no half-built table behind.
	// 4294967295 passes; 4294967296 and -1 fail.
	const WireResult<std::uint32_t> narrowed = narrow_u32(generation, "generation");
	if (!narrowed.ok()) {
		return Result::failure(narrowed.error());
	}
	wire::EntityRefBuilder table(builder);
	table.add_id(id);
	table.add_generation(narrowed.value());
	return Result::success(table.Finish());
}

WireResult<flatbuffers::Offset<wire::EntityRef>> build_entity_ref_from_dictionary(WireBuilder &builder, const bind::Dictionary &ref) {
	// Converted one after the other, generation first, so that what the
	// engine prints about a value it cannot convert comes in the same order
	// on every compiler (the order of a call's arguments is not fixed).
	const bind::Variant generation = ref.get(keys::generation);
	// Unlike WireDictReader's reads, this one does not refuse a value for its type.
	const std::int64_t generation_value = generation.is_nil() ? 0 : generation.to_int();
	const bind::Variant id = ref.get(keys::id);
	const std::int64_t id_value = id.is_nil() ? 0 : id.to_int();
	return build_entity_ref(builder, id_value, generation_value);
}

// The builder has to be finished first. The bytes are copied because the builder frees its buffer
// when it is destroyed.
bind::PackedByteArray builder_to_bytes(const WireBuilder &builder) {
	bind::PackedByteArray bytes;
	const auto size = static_cast<std::int64_t>(builder.GetSize());
	const std::span<std::uint8_t> target = bytes.fill(size);
	std::copy_n(builder.GetBufferPointer(), target.size(), target.begin());
	return bytes;
}

// The empty array is how a caller recognises a refusal, since a finished buffer always has some
// bytes.
bind::PackedByteArray refuse_encode(std::string_view reason) {
	std::string text("wire encode refused: ");
	text += reason;
	bind::push_warning(bind::String(text));
	return bind::PackedByteArray();
}

} // namespace qm::client_native
