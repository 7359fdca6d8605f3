// ChunkOccupancy.build through the engine boundary, for a chunk whose 1024
// tiles are all occupied and for one with 200 objects of 64 x 64 cells, next
// to the floor that any implementation pays: zeroing a 131072-byte grid and
// copying it once. Each build benchmark also times that floor in the same
// loop and reports the ratio as the counter `x_zero_copy`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../tests/extension/chunk_payloads.hpp"
#include "library_support.hpp"

namespace {

using qm::test::Bytes;
using qm::test::ChunkObjectFields;
using qm::test::ChunkFields;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kGridBytes = 131072;

Bytes all_tiles_chunk() {
	ChunkFields fields;
	fields.tile_flags = Bytes(1024, 1);
	return qm::test::chunk_payload(fields);
}

// 200 objects spread over the chunk at offsets that are not byte aligned,
// each with its own 64 x 64 mask of mixed bits.
Bytes many_objects_chunk() {
	std::vector<ChunkObjectFields> objects;
	std::uint32_t seed = 12345;
	for (int i = 0; i < 200; ++i) {
		Bytes mask(64 * 64 / 8);
		for (std::uint8_t &byte : mask) {
			seed = seed * 1103515245u + 12345u;
			byte = static_cast<std::uint8_t>(seed >> 16);
		}
		const auto tile_x = static_cast<std::uint8_t>(i * 5 % 31);
		const auto tile_y = static_cast<std::uint8_t>(i * 7 % 31);
		objects.push_back({ tile_x, tile_y, static_cast<std::int16_t>(i % 8 - 3), static_cast<std::int16_t>(i % 5 - 2), 64, 64, mask });
	}
	ChunkFields fields;
	fields.objects = std::move(objects);
	return qm::test::chunk_payload(fields);
}

// The floor: a grid zeroed, then copied once into the result's buffer.
struct ZeroAndCopy {
	std::vector<std::uint8_t> grid = std::vector<std::uint8_t>(kGridBytes);
	std::vector<std::uint8_t> result = std::vector<std::uint8_t>(kGridBytes);

	void run() {
		std::memset(grid.data(), 0, kGridBytes);
		benchmark::DoNotOptimize(grid.data());
		std::memcpy(result.data(), grid.data(), kGridBytes);
		benchmark::DoNotOptimize(result.data());
		benchmark::ClobberMemory();
	}
};

void BM_ZeroAndCopyGrid(benchmark::State &state) {
	ZeroAndCopy floor;
	for (auto _ : state) {
		floor.run();
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGridBytes));
}
BENCHMARK(BM_ZeroAndCopyGrid);

void run_build(benchmark::State &state, const Bytes &chunk) {
	qm::bench::ensure_library();
	const qm::host::Variant payload = qm::bench::bytes_value(chunk);
	ZeroAndCopy floor;
	Clock::duration build_time{};
	Clock::duration floor_time{};
	for (auto _ : state) {
		const Clock::time_point start = Clock::now();
		qm::host::Variant result = qm::bench::call_typed("ChunkOccupancy", "build", { payload });
		const Clock::time_point built = Clock::now();
		benchmark::DoNotOptimize(result);
		state.SetIterationTime(std::chrono::duration<double>(built - start).count());
		build_time += built - start;

		const Clock::time_point floor_start = Clock::now();
		floor.run();
		floor_time += Clock::now() - floor_start;
	}
	if (floor_time.count() > 0) {
		state.counters["x_zero_copy"] = static_cast<double>(build_time.count()) / static_cast<double>(floor_time.count());
		state.counters["zero_copy_ns"] = std::chrono::duration<double, std::nano>(floor_time).count() / static_cast<double>(state.iterations());
	}
}

void BM_BuildAllTilesOccupied(benchmark::State &state) {
	run_build(state, all_tiles_chunk());
}
BENCHMARK(BM_BuildAllTilesOccupied)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Build200Objects64x64(benchmark::State &state) {
	run_build(state, many_objects_chunk());
}
BENCHMARK(BM_Build200Objects64x64)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
