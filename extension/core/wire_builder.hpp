// Building outgoing payloads: builder settings, shared tables, the finished
// bytes, and the refusal that every encoder ends with on bad input.
#pragma once

#include <cstdint>
#include <string_view>

#include <flatbuffers/flatbuffers.h>

#include "core/wire_dict_reader.hpp"
#include "core/wire_result.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/packed_array.hpp"
#include "qm_bind/string.hpp"
#include "wire_common_generated.h"

namespace qm::client_native {

// A builder with the wire settings: 1024 bytes to start, vtables shared,
// fields equal to their default left out.
class WireBuilder : public flatbuffers::FlatBufferBuilder {
public:
	WireBuilder() : flatbuffers::FlatBufferBuilder(1024) {
		DedupVtables(true);
		ForceDefaults(false);
	}
};

// The String as a FlatBuffers string (UTF-8 bytes, zero-terminated).
flatbuffers::Offset<flatbuffers::String> create_wire_string(WireBuilder &builder, const bind::String &text);
// As create_wire_string, but an empty String writes nothing (the null offset),
// for string fields that are left out when empty.
flatbuffers::Offset<flatbuffers::String> create_wire_string_unless_empty(WireBuilder &builder, const bind::String &text);
// A StringWrapper whose value is always written, also when empty.
flatbuffers::Offset<wire::StringWrapper> build_string_wrapper(WireBuilder &builder, const bind::String &text);
// An EntityRef; fails, adding nothing, when the generation is outside uint32.
WireResult<flatbuffers::Offset<wire::EntityRef>> build_entity_ref(WireBuilder &builder, std::int64_t id, std::int64_t generation);
// An EntityRef from a Dictionary's id and generation, read with the engine's
// integer conversion and a default of 0.
WireResult<flatbuffers::Offset<wire::EntityRef>> build_entity_ref_from_dictionary(WireBuilder &builder, const bind::Dictionary &ref);
// A copy of the finished buffer.
bind::PackedByteArray builder_to_bytes(const WireBuilder &builder);
// Pushes "wire encode refused: <reason>" and returns an empty array.
bind::PackedByteArray refuse_encode(std::string_view reason);

// Finishes an envelope with the message of the given tag as its root and
// returns the payload; `Create` is the envelope's generated create function.
template <typename Tag, typename Create>
bind::PackedByteArray finish_envelope(WireBuilder &builder, Tag tag, flatbuffers::Offset<void> message, Create create) {
	builder.Finish(create(builder, tag, message));
	return builder_to_bytes(builder);
}

// The end of an encoder that read a script's Dictionary: refuses with the
// reader's final check (its first error, or the first key no read asked for)
// when it fails, and otherwise finishes the envelope as finish_envelope does.
template <typename Tag, typename Create>
bind::PackedByteArray finish_read_envelope(WireBuilder &builder, const WireDictReader &reader, Tag tag, flatbuffers::Offset<void> message, Create create) {
	const WireStatus checked = reader.check_unknown_keys();
	if (!checked.ok()) {
		return refuse_encode(checked.error());
	}
	return finish_envelope(builder, tag, message, create);
}

} // namespace qm::client_native
