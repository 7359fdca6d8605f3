// Intents whose one field is the entity that they are aimed at: the scan and
// sight intents of the dex, for one.
#pragma once

#include <cstdint>

#include "core/wire_builder.hpp"
#include "core/wire_result.hpp"

namespace qm::client_native {

// Writes the target's EntityRef, the intent table that `create_intent` makes
// from it (a generated create function) and the envelope under `tag`, and
// returns the payload. A generation outside uint32 is refused with its range
// text, naming `generation`, and nothing of the builder escapes.
template <typename Tag, typename CreateIntent, typename CreateEnvelope>
bind::PackedByteArray encode_target_intent(Tag tag, std::int64_t target_id, std::int64_t target_generation, CreateIntent create_intent, CreateEnvelope create_envelope) {
	WireBuilder builder;
	const WireResult<flatbuffers::Offset<wire::EntityRef>> target = build_entity_ref(builder, target_id, target_generation);
	if (!target.ok()) {
		return refuse_encode(target.error());
	}
	return finish_envelope(builder, tag, create_intent(builder, target.value()).Union(), create_envelope);
}

} // namespace qm::client_native
