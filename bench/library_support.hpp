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

// Aborts unless the codec decodes the payload to a success result.
void expect_decodes_ok(const char *codec, const host::Variant &payload);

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

// Times `decode` of the codec on `bytes` against `bare_read` (a bare
// FlatBuffers verify-and-read of the same fields) measured in the same run,
// as run_against_baseline reports it, and counts the engine interface calls
// of one decode once the codec's keys exist ("interface_calls"). For a
// message with a list, `without_elements` is the same message with an empty
// list and `elements` the length of the list in `bytes`: "calls_per_element"
// is then what one more element adds. Aborts unless `bytes` decodes.
template <typename BareRead>
void decode_against_bare_read(benchmark::State &state, const char *codec, const std::vector<std::uint8_t> &bytes, BareRead bare_read,
		const std::vector<std::uint8_t> &without_elements = {}, int elements = 0) {
	ensure_library();
	const host::Variant payload = bytes_value(bytes);
	const host::Variant empty_list = bytes_value(without_elements);
	const auto decode = [&](const host::Variant &argument) {
		host::Variant result = call_typed(codec, "decode", { argument });
		benchmark::DoNotOptimize(result);
	};
	expect_decodes_ok(codec, payload);
	const auto calls = static_cast<double>(interface_calls([&] { decode(payload); }));
	state.counters["interface_calls"] = calls;
	if (elements > 0) {
		state.counters["calls_per_element"] = (calls - static_cast<double>(interface_calls([&] { decode(empty_list); }))) / elements;
	}
	const double baseline = baseline_ns([&] { benchmark::DoNotOptimize(bare_read(bytes)); });
	run_against_baseline(state, baseline, [&] { decode(payload); });
}

} // namespace qm::bench
