// The numbered channels on which the client and the server exchange frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qm::client_native {

enum class WireChannel : std::uint16_t {
	Session = 1,
	Account = 2,
	Move = 3,
	Entity = 4,
	Self = 5,
	Chunk = 6,
	World = 7,
	Battle = 8,
	Engagement = 9,
	Party = 10,
	Catch = 11,
	Dex = 12,
	Item = 13,
	Vendor = 14,
	Pc = 15,
	Order = 16,
	Interact = 17,
	Dialogue = 18,
	Trade = 19,
	Chat = 20,
	Social = 21,
	Quest = 22,
	Effect = 23,
	Notice = 24,
	Progress = 25,
};

// The channel's lower-case name; "unknown" for 0 and numbers above 25.
std::string_view channel_name(std::uint16_t number);
// The channel of a known number (1 to 25).
std::optional<WireChannel> channel_from_id(std::uint16_t number);
// False only for the state channels: entity, self, chunk, world, effect, notice.
bool is_non_state_channel(std::uint16_t number);

} // namespace qm::client_native
