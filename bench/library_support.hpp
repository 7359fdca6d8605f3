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
// runs to last about 50 milliseconds (how a benchmark times its floor). The
// runs go in batches that grow until the clock's own cost is lost in them.
template <typename Operation>
double average_ns(Operation operation) {
	using Clock = std::chrono::steady_clock;
	std::int64_t runs = 0;
	std::int64_t batch = 64;
	const Clock::time_point start = Clock::now();
	Clock::time_point now = start;
	while (now - start < std::chrono::milliseconds(50)) {
		const Clock::time_point batch_start = now;
		for (std::int64_t i = 0; i < batch; ++i) {
			operation();
		}
		runs += batch;
		now = Clock::now();
		if (now - batch_start < std::chrono::microseconds(100)) {
			batch *= 2;
		}
	}
	return std::chrono::duration<double, std::nano>(now - start).count() / static_cast<double>(runs);
}

// How far below its floor a benchmark may read before the floor is taken to
// be wrong rather than the measurement noisy: on a machine shared with other
// work, the ratio of two equal operations timed one after the other moves by
// up to about this much from run to run.
inline constexpr double kFloorNoise = 0.15;

// Reports a benchmark's time per run beside its floor's, both measured in
// the same run: "ns_per_item" and "floor_ns_per_item" (`per` divides both by
// a count of items: rows, bodies) and their ratio "x_floor". Every program's
// main checks the ratio of each reported run: one below 1 - kFloorNoise
// prints a warning, since a floor that the library beats is not the cheapest
// way to do the same work on the machine at hand, and the ratio says nothing.
void report_against_floor(benchmark::State &state, double run_ns, double floor_run_ns, double per = 1.0);

// Times the benchmark's loop and reports its time per run against
// `floor_run_ns` (see report_against_floor).
template <typename Body>
void run_against_floor(benchmark::State &state, double floor_run_ns, Body body, double per = 1.0) {
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		body();
	}
	const double total = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
	report_against_floor(state, total / static_cast<double>(state.iterations()), floor_run_ns, per);
}

// Times `decode` of the codec on `bytes` against its floor `bare_read` (a
// bare FlatBuffers verify-and-read of the same fields) measured in the same
// run, as run_against_floor reports it, and counts the engine interface calls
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
	const double bare_ns = average_ns([&] { benchmark::DoNotOptimize(bare_read(bytes)); });
	run_against_floor(state, bare_ns, [&] { decode(payload); });
}

} // namespace qm::bench
