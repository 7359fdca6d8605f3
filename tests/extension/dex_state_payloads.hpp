// Dex payloads for tests, laid out by the wire format's own field offsets
// rather than the generated builders.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "envelope_payloads.hpp"

namespace qm::test {

// Field offsets (voffsets) of the dex tables. A list entry and a detail share
// their three fields.
namespace dex_wire {
namespace list {
constexpr flatbuffers::voffset_t entries = 4;
}
namespace species {
constexpr flatbuffers::voffset_t species_ordinal = 4, seen = 6, caught = 8;
}
namespace target_intent {
constexpr flatbuffers::voffset_t target = 4;
}
} // namespace dex_wire

// A list entry's or a detail's fields; unset ones are left out. The bools are
// bytes so that a non-zero value other than 1 can be sent.
struct SpeciesFields {
	std::optional<std::uint16_t> species_ordinal = std::nullopt;
	std::optional<std::uint8_t> seen = std::nullopt;
	std::optional<std::uint8_t> caught = std::nullopt;
};

inline flatbuffers::Offset<void> species_table(flatbuffers::FlatBufferBuilder &builder, const SpeciesFields &fields) {
	namespace s = dex_wire::species;
	const auto start = builder.StartTable();
	if (fields.species_ordinal) {
		builder.AddElement<std::uint16_t>(s::species_ordinal, *fields.species_ordinal);
	}
	if (fields.seen) {
		builder.AddElement<std::uint8_t>(s::seen, *fields.seen);
	}
	if (fields.caught) {
		builder.AddElement<std::uint8_t>(s::caught, *fields.caught);
	}
	return flatbuffers::Offset<void>(builder.EndTable(start));
}

// A list envelope under `tag`: without `with_list` the envelope holds only
// the tag; without entries the list has no field.
inline Bytes dex_list_payload(std::uint8_t tag, bool with_list, std::optional<std::vector<SpeciesFields>> entries = std::nullopt) {
	flatbuffers::FlatBufferBuilder builder(1024);
	flatbuffers::Offset<void> table;
	if (with_list) {
		flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<void>>> vector;
		if (entries) {
			std::vector<flatbuffers::Offset<void>> tables;
			for (const SpeciesFields &entry : *entries) {
				tables.push_back(species_table(builder, entry));
			}
			vector = builder.CreateVector(tables);
		}
		const auto start = builder.StartTable();
		builder.AddOffset(dex_wire::list::entries, vector);
		table = flatbuffers::Offset<void>(builder.EndTable(start));
	}
	return finish_envelope_bytes(builder, tag, table);
}

// A detail envelope under `tag`; without a detail it holds only the tag.
inline Bytes dex_detail_payload(std::uint8_t tag, std::optional<SpeciesFields> detail) {
	flatbuffers::FlatBufferBuilder builder(1024);
	const flatbuffers::Offset<void> table = detail ? species_table(builder, *detail) : flatbuffers::Offset<void>();
	return finish_envelope_bytes(builder, tag, table);
}

} // namespace qm::test
