// Catch payloads for tests, laid out by the wire format's own field offsets
// rather than the generated builders.
#pragma once

#include <cstdint>
#include <optional>

#include "envelope_payloads.hpp"

namespace qm::test {

// Field offsets (voffsets) of the catch tables.
namespace catch_wire {
namespace sequence {
constexpr flatbuffers::voffset_t target = 4, shake_count = 6, captured = 8, thrower = 10, ball_item = 12, destination = 14;
}
namespace throw_intent {
constexpr flatbuffers::voffset_t ball = 4, target = 6;
}
} // namespace catch_wire

// A CatchSequenceStateState's fields; unset ones are left out. `captured` is
// a byte so that a non-zero value other than 1 can be sent.
struct SequenceFields {
	std::optional<EntityRefFields> target = std::nullopt;
	std::optional<std::uint8_t> shake_count = std::nullopt;
	std::optional<std::uint8_t> captured = std::nullopt;
	std::optional<EntityRefFields> thrower = std::nullopt;
	std::optional<std::uint16_t> ball_item = std::nullopt;
	std::optional<std::uint8_t> destination = std::nullopt;
};

// A catch state envelope: tag 0 leaves message_type out; without a sequence
// the envelope holds only the tag.
inline Bytes catch_state_payload(std::uint8_t tag, std::optional<SequenceFields> sequence) {
	namespace s = catch_wire::sequence;
	flatbuffers::FlatBufferBuilder builder(1024);
	flatbuffers::Offset<void> table;
	if (sequence) {
		flatbuffers::Offset<void> target, thrower;
		if (sequence->target) {
			target = entity_ref_table(builder, *sequence->target);
		}
		if (sequence->thrower) {
			thrower = entity_ref_table(builder, *sequence->thrower);
		}
		const auto start = builder.StartTable();
		builder.AddOffset(s::target, target);
		builder.AddOffset(s::thrower, thrower);
		if (sequence->ball_item) {
			builder.AddElement<std::uint16_t>(s::ball_item, *sequence->ball_item);
		}
		if (sequence->shake_count) {
			builder.AddElement<std::uint8_t>(s::shake_count, *sequence->shake_count);
		}
		if (sequence->captured) {
			builder.AddElement<std::uint8_t>(s::captured, *sequence->captured);
		}
		if (sequence->destination) {
			builder.AddElement<std::uint8_t>(s::destination, *sequence->destination);
		}
		table = flatbuffers::Offset<void>(builder.EndTable(start));
	}
	return finish_envelope_bytes(builder, tag, table);
}

} // namespace qm::test
