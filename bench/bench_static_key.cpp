// Reading a value made once on first use (a class name, a dictionary key),
// next to its floor: one acquire load of a flag that is already set.
// Counters: ns_per_item is the time of one read, floor_ns_per_item the
// floor's, x_floor the ratio of the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "library_support.hpp"
#include "qm_bind/static_value.hpp"

namespace {

struct Text {
	explicit Text(std::string_view text) : value(text) {}
	std::string value;
};

const qm::bind::StaticValue<Text> kKey{ "effect_id" };

std::atomic<bool> made{ true };
const Text kMade{ "effect_id" };

// The flag is always set: the branch that it guards is the one a first use
// takes, kept out of the way as the library's is.
const Text &floor_read() {
	if (!made.load(std::memory_order_acquire)) [[unlikely]] {
		std::abort();
	}
	return kMade;
}

// The read and its floor are the same few instructions, and one timing
// moves with the machine by more than they differ: both are timed in turns
// by the same loop, and the fastest time of each is the figure.
void BM_StaticValueRead(benchmark::State &state) {
	kKey.get();
	double read_ns = 0.0;
	double floor_read_ns = 0.0;
	for (int turn = 0; turn < 5; ++turn) {
		const double read = qm::bench::average_ns([] { benchmark::DoNotOptimize(&kKey.get()); });
		const double floor = qm::bench::average_ns([] { benchmark::DoNotOptimize(&floor_read()); });
		read_ns = turn == 0 ? read : std::min(read_ns, read);
		floor_read_ns = turn == 0 ? floor : std::min(floor_read_ns, floor);
	}
	for (auto _ : state) {
		state.SetIterationTime(read_ns * 1e-9);
	}
	qm::bench::report_against_floor(state, read_ns, floor_read_ns);
}
BENCHMARK(BM_StaticValueRead)->Iterations(1)->UseManualTime();

} // namespace
