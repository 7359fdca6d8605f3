// Ride payloads for tests, laid out by the wire format's own field offsets
// rather than the generated builders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "envelope_payloads.hpp"

namespace qm::test {

using Bytes = std::vector<std::uint8_t>;

// Field offsets (voffsets) of the ride tables.
namespace ride_wire {
namespace state {
constexpr flatbuffers::voffset_t available = 4, riding = 6, ride_kind = 8, can_pass = 10, refusal = 12, needs_badges = 14;
}
namespace action_intent {
constexpr flatbuffers::voffset_t reserved = 4, action = 6;
}
namespace register_intent {
constexpr flatbuffers::voffset_t kind = 4, instance = 6;
}
namespace string_wrapper {
constexpr flatbuffers::voffset_t value = 4;
}
} // namespace ride_wire

// A RideState table's fields; unset ones are left out. The two bools are
// bytes so that a non-zero value other than 1 can be sent.
struct RideStateFields {
	std::optional<std::uint8_t> available = std::nullopt;
	std::optional<std::uint8_t> riding = std::nullopt;
	std::optional<std::string> ride_kind = std::nullopt;
	std::optional<std::vector<std::string>> can_pass = std::nullopt;
	std::optional<std::uint8_t> refusal = std::nullopt;
	std::optional<std::int32_t> needs_badges = std::nullopt;
};

// A state envelope: tag 0 leaves message_type out; without a message the
// envelope holds only the tag.
inline Bytes ride_state_payload(std::uint8_t tag, std::optional<RideStateFields> message) {
	namespace s = ride_wire::state;
	flatbuffers::FlatBufferBuilder builder(1024);
	flatbuffers::Offset<void> table;
	if (message) {
		flatbuffers::Offset<flatbuffers::String> kind;
		flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>> names;
		if (message->ride_kind) {
			kind = builder.CreateString(*message->ride_kind);
		}
		if (message->can_pass) {
			names = builder.CreateVectorOfStrings(*message->can_pass);
		}
		const auto start = builder.StartTable();
		if (message->needs_badges) {
			builder.AddElement<std::int32_t>(s::needs_badges, *message->needs_badges, 0);
		}
		if (message->can_pass) {
			builder.AddOffset(s::can_pass, names);
		}
		if (message->ride_kind) {
			builder.AddOffset(s::ride_kind, kind);
		}
		if (message->refusal) {
			builder.AddElement<std::uint8_t>(s::refusal, *message->refusal, 0);
		}
		if (message->riding) {
			builder.AddElement<std::uint8_t>(s::riding, *message->riding, 0);
		}
		if (message->available) {
			builder.AddElement<std::uint8_t>(s::available, *message->available, 0);
		}
		table = flatbuffers::Offset<void>(builder.EndTable(start));
	}
	return finish_envelope_bytes(builder, tag, table);
}

} // namespace qm::test
