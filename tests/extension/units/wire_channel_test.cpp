// The channel vocabulary.
#include <gtest/gtest.h>

#include "core/wire_channel.hpp"

namespace qm::test {
namespace {

using namespace client_native;

TEST(WireChannel, NamesKnownChannelsAndOnlyThose) {
	const struct {
		std::uint16_t number;
		const char *name;
		bool known;
	} cases[] = {
		{ 0, "unknown", false }, { 1, "session", true }, { 4, "entity", true }, { 9, "engagement", true },
		{ 15, "pc", true }, { 16, "order", true }, { 23, "effect", true }, { 25, "progress", true },
		{ 26, "unknown", false }, { 65535, "unknown", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.number);
		EXPECT_EQ(channel_name(c.number), c.name);
		EXPECT_EQ(channel_from_id(c.number).has_value(), c.known);
		if (c.known) {
			EXPECT_EQ(static_cast<std::uint16_t>(*channel_from_id(c.number)), c.number);
		}
	}
}

TEST(WireChannel, OnlyTheSixStateChannelsAreStateChannels) {
	for (std::uint32_t number = 0; number <= 65535; ++number) {
		const bool state = number == 4 || number == 5 || number == 6 || number == 7 || number == 23 || number == 24;
		ASSERT_EQ(is_non_state_channel(static_cast<std::uint16_t>(number)), !state) << number;
	}
}

} // namespace
} // namespace qm::test
