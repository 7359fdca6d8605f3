/*
 * Maps raw channel numbers to a name, to the enum and to the state or non-state split. Each lookup
 * accepts any uint16 and has its own answer for an unknown number.
 */
#include "core/wire_channel.hpp"

#include <array>

namespace qm::client_native {

namespace {

// Indexed by channel number, so the order has to match WireChannel; slot 0 is the fallback name.
constexpr std::array<std::string_view, 26> kNames = {
	"unknown", "session", "account", "move", "entity", "self", "chunk", "world", "battle",
	"engagement", "party", "catch", "dex", "item", "vendor", "pc", "order", "interact",
	"dialogue", "trade", "chat", "social", "quest", "effect", "notice", "progress",
};

} // namespace

std::string_view channel_name(std::uint16_t number) {
	return number < kNames.size() ? kNames[number] : kNames[0];
}

std::optional<WireChannel> channel_from_id(std::uint16_t number) {
	if (number == 0 || number >= kNames.size()) {
		return std::nullopt;
	}
	// Valid because each number from 1 to 25 has an enumerator.
	return static_cast<WireChannel>(number);
}

bool is_non_state_channel(std::uint16_t number) {
	// An unknown number such as 0 or 99 falls to the default and counts as non-state.
	switch (static_cast<WireChannel>(number)) {
		case WireChannel::Entity:
		case WireChannel::Self:
		case WireChannel::Chunk:
		case WireChannel::World:
		case WireChannel::Effect:
		case WireChannel::Notice:
			return false;
		default:
			return true;
	}
}

} // namespace qm::client_native
