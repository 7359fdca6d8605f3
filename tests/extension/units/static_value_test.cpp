// Values made once on first use: threads that race to the first use see one
// value, made once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "qm_bind/static_value.hpp"

namespace qm::test {
namespace {

std::atomic<int> constructions{ 0 };

// Slow to make, so racing threads overlap inside the first use.
struct SlowValue {
	explicit SlowValue(std::string_view text) : text(text) {
		constructions.fetch_add(1);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	std::string text;
};

TEST(StaticValue, ThreadsRacingToTheFirstUseShareOneValue) {
	const bind::StaticValue<SlowValue> value{ "shared" };
	constexpr int kThreads = 8;
	std::atomic<int> ready{ 0 };
	std::vector<const SlowValue *> seen(kThreads, nullptr);
	std::vector<std::thread> threads;
	for (int i = 0; i < kThreads; ++i) {
		threads.emplace_back([&, i] {
			ready.fetch_add(1);
			while (ready.load() < kThreads) {
			}
			seen[i] = &value.get();
		});
	}
	for (std::thread &thread : threads) {
		thread.join();
	}
	EXPECT_EQ(constructions.load(), 1);
	for (const SlowValue *each : seen) {
		ASSERT_EQ(each, &value.get());
		EXPECT_EQ(each->text, "shared");
	}
}

} // namespace
} // namespace qm::test
