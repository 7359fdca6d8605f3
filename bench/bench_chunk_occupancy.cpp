// ChunkOccupancy.build through the engine boundary, for a chunk whose 1024
// tiles are all occupied and for one with 200 objects of 64 x 64 cells, next
// to the floor that any implementation pays: zeroing a 131072-byte grid and
// copying it once. Each build benchmark also times that floor in the same
// loop and reports the ratio as the counter `x_floor`.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The floor: a grid zeroed, then copied once into the result's buffer, both
// in one allocation. Where the result starts a few bytes after the grid
// within a 4 KiB page (as two allocations of this size made one after the
// other often do), some processors copy many times slower, their loads and
// stores seeming to depend on each other; the floor keeps the result at
// whichever of a few distances from the grid is the cheapest here.
class ZeroAndCopy {
public:
	// The result starts `shift` bytes (less than a page) past the grid's end.
	explicit ZeroAndCopy(std::size_t shift) : storage_(2 * kGridBytes + 2 * kPage) {
		const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
		grid_ = storage_.data() + (kPage - address % kPage) % kPage;
		result_ = grid_ + kGridBytes + shift;
	}
	ZeroAndCopy(const ZeroAndCopy &) = delete;
	ZeroAndCopy &operator=(const ZeroAndCopy &) = delete;

	void run() {
		std::memset(grid_, 0, kGridBytes);
		benchmark::DoNotOptimize(grid_);
		std::memcpy(result_, grid_, kGridBytes);
		benchmark::DoNotOptimize(result_);
		benchmark::ClobberMemory();
	}

private:
	static constexpr std::size_t kPage = 4096;
	std::vector<std::uint8_t> storage_;
	std::uint8_t *grid_ = nullptr;
	std::uint8_t *result_ = nullptr;
};

ZeroAndCopy &cheapest_zero_and_copy() {
	static ZeroAndCopy cheapest = [] {
		constexpr std::size_t kShifts[] = { 0, 64, 1024, 2048 };
		std::size_t best_shift = 0;
		double best_ns = 0.0;
		for (const std::size_t shift : kShifts) {
			ZeroAndCopy floor(shift);
			const double ns = qm::bench::average_ns([&] { floor.run(); });
			if (best_ns == 0.0 || ns < best_ns) {
				best_shift = shift;
				best_ns = ns;
			}
		}
		return ZeroAndCopy(best_shift);
	}();
	return cheapest;
}

void BM_ChunkZeroAndCopyGrid(benchmark::State &state) {
	ZeroAndCopy &floor = cheapest_zero_and_copy();
	for (auto _ : state) {
		floor.run();
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kGridBytes));
}
BENCHMARK(BM_ChunkZeroAndCopyGrid);

// Each build is timed alone (the benchmark's manual time) and the floor
// right after it, so that both see the same machine. Beside the builds, the
// floor's buffers compete with theirs for the caches, and from one program
// run to another (as the memory falls) that can slow the floor by half or
// more; the floor is the cheaper of that time and its time on its own, taken
// just before.
void run_build(benchmark::State &state, const Bytes &chunk) {
	qm::bench::ensure_library();
	const qm::host::Variant payload = qm::bench::bytes_value(chunk);
	ZeroAndCopy &floor = cheapest_zero_and_copy();
	const double floor_alone_ns = qm::bench::average_ns([&] { floor.run(); });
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
	const auto runs = static_cast<double>(state.iterations());
	const double floor_beside_ns = std::chrono::duration<double, std::nano>(floor_time).count() / runs;
	qm::bench::report_against_floor(state, std::chrono::duration<double, std::nano>(build_time).count() / runs,
			std::min(floor_alone_ns, floor_beside_ns));
}

void BM_ChunkBuildAllTilesOccupied(benchmark::State &state) {
	run_build(state, all_tiles_chunk());
}
BENCHMARK(BM_ChunkBuildAllTilesOccupied)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ChunkBuild200Objects64x64(benchmark::State &state) {
	run_build(state, many_objects_chunk());
}
BENCHMARK(BM_ChunkBuild200Objects64x64)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
