// Benchmark support: the built library loaded into the test host once per
// program, and calls made as a typed script makes them (ptrcall).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qm_host/calls.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/values.hpp"

namespace qm::bench {

// Loads and starts the library on first use.
void ensure_library();
host::Variant bytes_value(std::span<const std::uint8_t> bytes);
// One typed call of a static method; aborts when the engine refuses it.
host::Variant call_typed(const std::string &class_name, const std::string &method, const std::vector<host::Variant> &args);

// The engine interface calls that one run of `operation` makes, counted by
// the test host.
template <typename Operation>
std::int64_t interface_calls(Operation operation) {
	host::reset_call_counts();
	operation();
	return host::total_call_count();
}

// The time of one run of `operation`, in nanoseconds, averaged over enough
// runs to last about 50 milliseconds: the baseline that a benchmark compares with.
template <typename Operation>
double baseline_ns(Operation operation) {
	using Clock = std::chrono::steady_clock;
	std::int64_t runs = 0;
	const Clock::time_point start = Clock::now();
	Clock::duration elapsed{};
	do {
		for (int i = 0; i < 64; ++i) {
			operation();
		}
		runs += 64;
		elapsed = Clock::now() - start;
	} while (elapsed < std::chrono::milliseconds(50));
	return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(runs);
}

// Times the benchmark's loop and reports, next to its own time, the
// baseline's time per run and the ratio of the two ("x_baseline"); `per`
// divides both by a count of items (rows, cells) when they are per item.
template <typename Body>
void run_against_baseline(benchmark::State &state, double baseline, Body body, double per = 1.0) {
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		body();
	}
	const double total = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
	const double per_run = total / static_cast<double>(state.iterations());
	state.counters["ns_per_item"] = per_run / per;
	state.counters["baseline_ns_per_item"] = baseline / per;
	state.counters["x_baseline"] = per_run / baseline;
}

} // namespace qm::bench
