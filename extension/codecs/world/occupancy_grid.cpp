#include "codecs/world/occupancy_grid.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace qm::client_native {

namespace {

constexpr std::size_t kTileCount = static_cast<std::size_t>(kChunkTiles * kChunkTiles);
constexpr std::int64_t kTileRowBytes = kTileCells / 8;
// Mask rows are drawn one 64-bit word of a grid row (64 cells) at a time.
constexpr std::uint64_t kWordCells = 64;

using Cells = OccupancyCells;

bool occupied(const flatbuffers::Vector<std::uint8_t> &flags, std::size_t tile) {
	return (flags[static_cast<flatbuffers::uoffset_t>(tile)] & 1) != 0;
}

// Occupied tiles set all of their cells. Neighbours in one tile row are
// filled together, one span of whole bytes per cell row.
void draw_tiles(const flatbuffers::Vector<std::uint8_t> &flags, Cells grid) {
	const std::size_t count = std::min<std::size_t>(flags.size(), kTileCount);
	std::size_t tile = 0;
	while (tile < count) {
		if (!occupied(flags, tile)) {
			++tile;
			continue;
		}
		const std::size_t row_end = std::min<std::size_t>(count, (tile / kChunkTiles + 1) * kChunkTiles);
		std::size_t run_end = tile + 1;
		while (run_end < row_end && occupied(flags, run_end)) {
			++run_end;
		}
		const std::int64_t tile_x = static_cast<std::int64_t>(tile % kChunkTiles);
		const std::int64_t tile_y = static_cast<std::int64_t>(tile / kChunkTiles);
		const std::int64_t bytes = static_cast<std::int64_t>(run_end - tile) * kTileRowBytes;
		std::uint8_t *first = grid.data() + tile_y * kTileCells * kGridRowBytes + tile_x * kTileRowBytes;
		for (std::int64_t row = 0; row < kTileCells; ++row) {
			std::fill_n(first + row * kGridRowBytes, bytes, std::uint8_t{ 0xFF });
		}
		tile = run_end;
	}
}

// The 8 bytes from `bytes` on as one little-endian word.
std::uint64_t load_word(const std::uint8_t *bytes) {
	std::uint64_t word = 0;
	if constexpr (std::endian::native == std::endian::little) {
		std::memcpy(&word, bytes, sizeof(word));
	} else {
		for (std::size_t i = 0; i < sizeof(word); ++i) {
			word |= std::uint64_t{ bytes[i] } << (8 * i);
		}
	}
	return word;
}

void store_word(std::uint8_t *bytes, std::uint64_t word) {
	if constexpr (std::endian::native == std::endian::little) {
		std::memcpy(bytes, &word, sizeof(word));
	} else {
		for (std::size_t i = 0; i < sizeof(word); ++i) {
			bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
		}
	}
}

// `count` (1 to 64) bits of the mask from bit `first` on, least significant
// first. All of them lie inside the mask; bytes past its end are never read.
std::uint64_t read_mask_bits(std::span<const std::uint8_t> mask, std::uint64_t first, std::uint64_t count) {
	const std::span<const std::uint8_t> rest = mask.subspan(static_cast<std::size_t>(first / 8));
	const std::uint64_t shift = first % 8;
	std::uint64_t word = 0;
	if (rest.size() >= sizeof(word)) {
		word = load_word(rest.data());
	} else {
		for (std::size_t i = 0; i < rest.size(); ++i) {
			word |= std::uint64_t{ rest[i] } << (8 * i);
		}
	}
	word >>= shift;
	// A run that starts inside a byte can need up to 7 bits of a ninth byte.
	if (shift + count > 64) {
		word |= std::uint64_t{ rest[sizeof(word)] } << (64 - shift);
	}
	return count == 64 ? word : word & ((std::uint64_t{ 1 } << count) - 1);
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
	// The part of the mask that falls inside the grid, found once; every
	// other cell is dropped on its own.
	const std::int64_t column_begin = std::max<std::int64_t>(0, -x0);
	const std::int64_t column_end = std::min<std::int64_t>(static_cast<std::int64_t>(width), kGridCells - x0);
	const std::int64_t row_begin = std::max<std::int64_t>(0, -y0);
	const std::int64_t row_end = std::min<std::int64_t>(static_cast<std::int64_t>(height), kGridCells - y0);
	if (column_begin >= column_end || row_begin >= row_end) {
		return;
	}

	// Inside the grid every position is non-negative.
	const auto x_begin = static_cast<std::uint64_t>(x0 + column_begin);
	const auto x_end = static_cast<std::uint64_t>(x0 + column_end);
	for (std::int64_t j = row_begin; j < row_end; ++j) {
		std::uint8_t *row = grid.data() + (y0 + j) * kGridRowBytes;
		// The mask bit of the row's first cell inside the grid.
		const std::uint64_t row_bit = static_cast<std::uint64_t>(j) * width + static_cast<std::uint64_t>(column_begin);
		std::uint64_t x = x_begin;
		while (x < x_end) {
			const std::uint64_t offset = x % kWordCells;
			const std::uint64_t count = std::min(x_end - x, kWordCells - offset);
			const std::uint64_t bits = read_mask_bits(mask, row_bit + (x - x_begin), count);
			if (bits != 0) {
				std::uint8_t *word = row + x / kWordCells * 8;
				store_word(word, load_word(word) | (bits << offset));
			}
			x += count;
		}
	}
}

} // namespace

void build_occupancy_grid(const wire::ChunkPayload &chunk, OccupancyCells cells) {
	std::fill(cells.begin(), cells.end(), std::uint8_t{ 0 });
	if (const wire::ChunkTileLayer *tiles = chunk.tile_layer(); tiles != nullptr && tiles->tile_flags() != nullptr) {
		draw_tiles(*tiles->tile_flags(), cells);
	}
	if (const wire::ChunkObjectLayer *layer = chunk.object_layer(); layer != nullptr && layer->objects() != nullptr) {
		for (const wire::ChunkObject *object : *layer->objects()) {
			draw_object(*object, cells);
		}
	}
}

} // namespace qm::client_native
