// The channel vocabulary.
#include <gtest/gtest.h>

#include <iterator>

#include "core/wire_channel.hpp"

namespace qm::test {
namespace {

using namespace client_native;

TEST(WireChannel, NamesEveryChannelByItsNumber) {
	const char *const names[] = {
		"session", "account", "move", "entity", "self", "chunk", "world", "battle", "engagement", "party", "catch", "dex", "item",
		"vendor", "pc", "order", "interact", "dialogue", "trade", "chat", "social", "quest", "effect", "notice", "progress",
	};
	static_assert(std::size(names) == 25);
	// Channel numbers start at 1 and the table at 0, so channel 14 is names[13], "vendor".
	for (std::uint16_t number = 1; number <= std::size(names); ++number) {
		SCOPED_TRACE(number);
		EXPECT_EQ(channel_name(number), names[number - 1]);
		// Stops the test before the next line would dereference an empty optional.
		ASSERT_TRUE(channel_from_id(number).has_value());
		EXPECT_EQ(static_cast<std::uint16_t>(*channel_from_id(number)), number);
	}
}

TEST(WireChannel, NumbersOutsideOneToTwentyFiveAreNoChannel) {
	for (const std::uint16_t number : { 0, 26, 27, 255, 256, 65535 }) {
		SCOPED_TRACE(number);
		EXPECT_EQ(channel_name(number), "unknown");
		EXPECT_FALSE(channel_from_id(number).has_value());
	}
}

TEST(WireChannel, OnlyTheSixStateChannelsAreStateChannels) {
	// The counter is 32 bits wide because a 16-bit one would wrap from 65535 to 0 and never end
	// the loop.
	for (std::uint32_t number = 0; number <= 65535; ++number) {
		// These are entity, self, chunk, world, effect and notice; numbers that name no channel,
		// such as 0 or 26, must count as non-state too.
		const bool state = number == 4 || number == 5 || number == 6 || number == 7 || number == 23 || number == 24;
		ASSERT_EQ(is_non_state_channel(static_cast<std::uint16_t>(number)), !state) << number;
	}
}

} // namespace
} // namespace qm::test
