#include "codecs/world/occupancy_grid.hpp"

#include <algorithm>
#include <span>

namespace qm::client_native {

namespace {

constexpr std::size_t kTileCount = static_cast<std::size_t>(kChunkTiles * kChunkTiles);
constexpr std::int64_t kTileRowBytes = kTileCells / 8;

// A mask row is copied in runs of at most this many bits, so that a run plus
// its offset inside a byte (at most 7) still fits one 64-bit word.
constexpr std::uint64_t kRunBits = 56;

using Cells = std::span<std::uint8_t, kOccupancyBytes>;

void draw_tiles(const flatbuffers::Vector<std::uint8_t> &flags, Cells grid) {
	const std::size_t count = std::min<std::size_t>(flags.size(), kTileCount);
	for (std::size_t i = 0; i < count; ++i) {
		if ((flags[static_cast<flatbuffers::uoffset_t>(i)] & 1) == 0) {
			continue;
		}
		const std::int64_t tile_x = static_cast<std::int64_t>(i) % kChunkTiles;
		const std::int64_t tile_y = static_cast<std::int64_t>(i) / kChunkTiles;
		std::uint8_t *first = grid.data() + tile_y * kTileCells * kGridRowBytes + tile_x * kTileRowBytes;
		for (std::int64_t row = 0; row < kTileCells; ++row) {
			std::fill_n(first + row * kGridRowBytes, kTileRowBytes, std::uint8_t{ 0xFF });
		}
	}
}

// `count` (1 to kRunBits) bits of the mask from bit `first` on, least
// significant first. Bit `first` lies inside the mask; bytes past its end are
// never read.
std::uint64_t read_mask_bits(std::span<const std::uint8_t> mask, std::uint64_t first, std::uint64_t count) {
	const std::size_t byte = static_cast<std::size_t>(first / 8);
	const std::span<const std::uint8_t> rest = mask.subspan(byte);
	std::uint64_t word = 0;
	if (rest.size() >= 8) {
		for (std::size_t i = 0; i < 8; ++i) {
			word |= std::uint64_t{ rest[i] } << (8 * i);
		}
	} else {
		for (std::size_t i = 0; i < rest.size(); ++i) {
			word |= std::uint64_t{ rest[i] } << (8 * i);
		}
	}
	return (word >> (first % 8)) & ((std::uint64_t{ 1 } << count) - 1);
}

// Sets the cells of `row` from column x on whose bits are set in `bits`
// (`count` of them, all inside the row).
void set_row_bits(std::uint8_t *row, std::int64_t x, std::uint64_t bits, std::uint64_t count) {
	const std::uint64_t shift = static_cast<std::uint64_t>(x % 8);
	const std::uint64_t word = bits << shift;
	const std::uint64_t bytes = (shift + count + 7) / 8;
	std::uint8_t *target = row + x / 8;
	for (std::uint64_t i = 0; i < bytes; ++i) {
		target[i] |= static_cast<std::uint8_t>(word >> (8 * i));
	}
}

void draw_object(const wire::ChunkObject &object, Cells grid) {
	const flatbuffers::Vector<std::uint8_t> *mask_vector = object.mask();
	const std::uint64_t width = object.width();
	const std::uint64_t height = object.height();
	// An absent size reads as 0 and is skipped with it.
	if (mask_vector == nullptr || mask_vector->size() == 0 || width == 0 || height == 0) {
		return;
	}
	// Both sizes are below 2^16, so the product cannot overflow.
	if (mask_vector->size() < (width * height + 7) / 8) {
		return;
	}
	const std::span<const std::uint8_t> mask(mask_vector->data(), mask_vector->size());

	const std::int64_t x0 = std::int64_t{ object.tile_x() } * kTileCells + object.dx();
	const std::int64_t y0 = std::int64_t{ object.tile_y() } * kTileCells + object.dy();
	// The part of the mask that falls inside the grid; every other cell is
	// dropped on its own.
	const std::int64_t column_begin = std::max<std::int64_t>(0, -x0);
	const std::int64_t column_end = std::min<std::int64_t>(static_cast<std::int64_t>(width), kGridCells - x0);
	const std::int64_t row_begin = std::max<std::int64_t>(0, -y0);
	const std::int64_t row_end = std::min<std::int64_t>(static_cast<std::int64_t>(height), kGridCells - y0);
	if (column_begin >= column_end || row_begin >= row_end) {
		return;
	}

	for (std::int64_t j = row_begin; j < row_end; ++j) {
		std::uint8_t *row = grid.data() + (y0 + j) * kGridRowBytes;
		std::uint64_t bit = static_cast<std::uint64_t>(j) * width + static_cast<std::uint64_t>(column_begin);
		std::int64_t x = x0 + column_begin;
		std::uint64_t remaining = static_cast<std::uint64_t>(column_end - column_begin);
		while (remaining > 0) {
			const std::uint64_t count = std::min(remaining, kRunBits);
			const std::uint64_t bits = read_mask_bits(mask, bit, count);
			if (bits != 0) {
				set_row_bits(row, x, bits, count);
			}
			bit += count;
			x += static_cast<std::int64_t>(count);
			remaining -= count;
		}
	}
}

} // namespace

std::unique_ptr<OccupancyGrid> build_occupancy_grid(const wire::ChunkPayload &chunk) {
	auto grid = std::make_unique<OccupancyGrid>();
	const Cells cells(*grid);
	if (const wire::ChunkTileLayer *tiles = chunk.tile_layer(); tiles != nullptr && tiles->tile_flags() != nullptr) {
		draw_tiles(*tiles->tile_flags(), cells);
	}
	if (const wire::ChunkObjectLayer *layer = chunk.object_layer(); layer != nullptr && layer->objects() != nullptr) {
		for (const wire::ChunkObject *object : *layer->objects()) {
			draw_object(*object, cells);
		}
	}
	return grid;
}

} // namespace qm::client_native
