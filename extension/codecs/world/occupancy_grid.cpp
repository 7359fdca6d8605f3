#include "codecs/world/occupancy_grid.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace qm::client_native {

namespace {

constexpr std::size_t kTileCount = static_cast<std::size_t>(kChunkTiles * kChunkTiles);
constexpr std::int64_t kTileRowBytes = kTileCells / 8;
// Mask rows are drawn in runs of one 64-bit grid word's worth of cells.
constexpr std::uint64_t kWordCells = 64;

using Cells = OccupancyCells;

bool occupied(const flatbuffers::Vector<std::uint8_t> &flags, std::size_t tile) {
	return (flags[static_cast<flatbuffers::uoffset_t>(tile)] & 1) != 0;
}

bool whole_row_occupied(const flatbuffers::Vector<std::uint8_t> &flags, std::size_t first_tile) {
	for (std::size_t tile = first_tile; tile < first_tile + kChunkTiles; ++tile) {
		if (!occupied(flags, tile)) {
			return false;
		}
	}
	return true;
}

// Occupied tiles set all of their cells. Whole tile rows that follow each
// other are one span of the grid and are filled at once; neighbours in any
// other tile row are filled together, one span of whole bytes per cell row.
void draw_tiles(const flatbuffers::Vector<std::uint8_t> &flags, Cells grid) {
	const std::size_t count = std::min<std::size_t>(flags.size(), kTileCount);
	std::size_t tile = 0;
	while (tile < count) {
		if (tile % kChunkTiles == 0) {
			std::size_t rows_end = tile;
			while (rows_end + kChunkTiles <= count && whole_row_occupied(flags, rows_end)) {
				rows_end += kChunkTiles;
			}
			if (rows_end != tile) {
				constexpr std::int64_t kTileRowSpan = kTileCells * kGridRowBytes;
				const auto first_row = static_cast<std::int64_t>(tile / kChunkTiles);
				const auto rows = static_cast<std::int64_t>((rows_end - tile) / kChunkTiles);
				std::memset(grid.data() + first_row * kTileRowSpan, 0xFF, static_cast<std::size_t>(rows * kTileRowSpan));
				tile = rows_end;
				continue;
			}
		}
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
			std::memset(first + row * kGridRowBytes, 0xFF, static_cast<std::size_t>(bytes));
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
	// A run that starts inside a byte can need up to 7 bits of a ninth byte.
	constexpr std::size_t kRunBytes = sizeof(std::uint64_t) + 1;
	const auto byte = static_cast<std::size_t>(first / 8);
	const std::uint64_t shift = first % 8;
	const std::uint8_t *source = mask.data() + byte;
	std::uint8_t tail[kRunBytes] = {};
	if (mask.size() - byte < kRunBytes) {
		// Near the mask's end: the bytes that remain, zeros after them.
		std::copy(mask.begin() + static_cast<std::ptrdiff_t>(byte), mask.end(), tail);
		source = tail;
	}
	std::uint64_t word = load_word(source) >> shift;
	if (shift != 0) {
		word |= std::uint64_t{ source[kRunBytes - 1] } << (64 - shift);
	}
	return count == 64 ? word : word & ((std::uint64_t{ 1 } << count) - 1);
}

// ORs a run of `count` cells into the grid: `word` holds the run's first
// cell at bit `offset`, and the cells past that word land in the word after
// it (which exists whenever they do, since runs end inside the grid).
void or_run(std::uint8_t *word, std::uint64_t offset, std::uint64_t bits, std::uint64_t count) {
	store_word(word, load_word(word) | (bits << offset));
	if (offset + count > kWordCells) {
		store_word(word + 8, load_word(word + 8) | (bits >> (kWordCells - offset)));
	}
}

// Rows of whole mask bytes with at most 64 cells inside the grid each, the
// common shape of an object. A row is one 8-byte load of the mask, ORed into
// the 8 grid bytes from `window` on at bit `shift`; when the row reaches past
// them (`spills`), its last cells go to the byte after them.
struct ByteRows {
	const std::uint8_t *source; // the first row's first visible mask byte
	std::uint64_t source_step; // mask bytes per row
	std::uint64_t keep; // the visible cells of a row's 64 mask bits
	std::uint8_t *window; // in the first row
	std::uint64_t shift;
	bool spills;
	std::int64_t rows;
};

void draw_byte_rows(const ByteRows &rows) {
	// Held apart from `rows`: the grid is written through byte pointers,
	// which could alias it, and would have it read again for every row.
	const std::uint8_t *source = rows.source;
	const std::uint8_t *const end = rows.source + static_cast<std::uint64_t>(rows.rows) * rows.source_step;
	const std::uint64_t step = rows.source_step;
	const std::uint64_t keep = rows.keep;
	const std::uint64_t shift = rows.shift;
	std::uint8_t *window = rows.window;
	// Whether a row spills is known for the whole object, so the loops
	// below never guess at it row by row.
	if (rows.spills) {
		const std::uint64_t back = kWordCells - shift; // a row that spills has a shift of 1 to 7
		for (; source != end; source += step, window += kGridRowBytes) {
			const std::uint64_t bits = load_word(source) & keep;
			store_word(window, load_word(window) | (bits << shift));
			window[8] |= static_cast<std::uint8_t>(bits >> back);
		}
	} else {
		for (; source != end; source += step, window += kGridRowBytes) {
			store_word(window, load_word(window) | ((load_word(source) & keep) << shift));
		}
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
	const auto visible = static_cast<std::uint64_t>(column_end - column_begin);
	std::uint8_t *row = grid.data() + (y0 + row_begin) * kGridRowBytes;
	// The mask bit of each row's first cell inside the grid.
	std::uint64_t row_bit = static_cast<std::uint64_t>(row_begin) * width + static_cast<std::uint64_t>(column_begin);
	std::int64_t j = row_begin;
	if (visible <= kWordCells && width % 8 == 0 && row_bit % 8 == 0) {
		// Rows of whole mask bytes: drawn with one load each, as far as a
		// whole word of mask lies before the mask's end (at most the last 7
		// rows do not, when rows are narrower than a word).
		std::int64_t loadable = row_end - j;
		while (loadable > 0 && (row_bit + static_cast<std::uint64_t>(loadable - 1) * width) / 8 + sizeof(std::uint64_t) > mask.size()) {
			--loadable;
		}
		// The window is the run's byte and the 7 after it, or the row's last
		// 8 bytes when fewer follow (the run then ends inside them).
		const std::uint64_t window = std::min<std::uint64_t>(x_begin / 8, kGridRowBytes - sizeof(std::uint64_t));
		const std::uint64_t shift = x_begin - window * 8;
		draw_byte_rows({ mask.data() + row_bit / 8, width / 8, visible == kWordCells ? ~std::uint64_t{ 0 } : (std::uint64_t{ 1 } << visible) - 1,
				row + window, shift, shift + visible > kWordCells, loadable });
		j += loadable;
		row_bit += static_cast<std::uint64_t>(loadable) * width;
		row += loadable * kGridRowBytes;
	}
	// Any other rows are read in runs of up to 64 mask bits; every run of
	// every row starts at the same bit of its grid word, so it lands in that
	// word and the one after it.
	const std::uint64_t offset = x_begin % kWordCells;
	for (; j < row_end; ++j, row_bit += width, row += kGridRowBytes) {
		std::uint8_t *word = row + x_begin / kWordCells * 8;
		for (std::uint64_t done = 0; done < visible; done += kWordCells, word += 8) {
			const std::uint64_t count = std::min(kWordCells, visible - done);
			or_run(word, offset, read_mask_bits(mask, row_bit + done, count), count);
		}
	}
}

} // namespace

void build_occupancy_grid(const wire::ChunkPayload &chunk, OccupancyCells cells) {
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
