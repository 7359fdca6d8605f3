// Reading a value made once on first use (a class name, a dictionary key),
// next to its floor: one acquire load of a flag that is already set.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <string_view>

#include "qm_bind/static_value.hpp"

namespace {

struct Text {
	explicit Text(std::string_view text) : value(text) {}
	std::string value;
};

const qm::bind::StaticValue<Text> kKey{ "effect_id" };

std::atomic<bool> made{ true };
const Text kMade{ "effect_id" };

const Text &floor_read() {
	if (!made.load(std::memory_order_acquire)) [[unlikely]] {
		benchmark::DoNotOptimize(made);
	}
	return kMade;
}

void BM_StaticValueRead(benchmark::State &state) {
	kKey.get();
	for (auto _ : state) {
		benchmark::DoNotOptimize(&kKey.get());
	}
}
BENCHMARK(BM_StaticValueRead);

void BM_AcquireLoadFloor(benchmark::State &state) {
	for (auto _ : state) {
		benchmark::DoNotOptimize(&floor_read());
	}
}
BENCHMARK(BM_AcquireLoadFloor);

} // namespace
