// The builders that the entity channel's encoders share: a delta table read
// from one Dictionary (a delta of its own or an entry of a batch's changes)
// and the envelope finish that refuses on the reader's first problem.
#pragma once

#include "codecs/world/entity_state_codec.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_dict_reader.hpp"
#include "entity_state_generated.h"

namespace qm::client_native {

// Reads the delta's keys through `reader` (errors stay recorded there) and
// builds its table, fields in field-id order; never the null offset.
flatbuffers::Offset<wire::EntityDeltaState> build_entity_delta(WireBuilder &builder, WireDictReader &reader);

// Refuses with the reader's first error, or else its first unread key;
// otherwise wraps `table` in the envelope under `tag` and returns the payload.
bind::PackedByteArray finish_state_envelope(WireBuilder &builder, const WireDictReader &reader, EntityStateCodec::StateKind tag, flatbuffers::Offset<void> table);

} // namespace qm::client_native
