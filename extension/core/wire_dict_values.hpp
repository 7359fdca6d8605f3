// An entity reference built from a nested Dictionary read strictly, whose
// errors reach the parent reader.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/wire_builder.hpp"
#include "core/wire_dict_reader.hpp"
#include "qm_bind/dictionary.hpp"

namespace qm::client_native {

// Reads `id` (any int) and `generation` of `ref` with a child reader, absorbs
// it under `key`, and builds the EntityRef. A generation outside uint32 is
// recorded as "<key>: <range text>" and gives the null offset.
flatbuffers::Offset<wire::EntityRef> build_entity_ref_checked(WireBuilder &builder, const bind::Dictionary &ref, WireDictReader &parent, const WireDictReader::Key &key);

} // namespace qm::client_native
