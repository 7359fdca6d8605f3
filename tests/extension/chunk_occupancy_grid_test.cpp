// The occupancy grid that ChunkOccupancy.build draws from a chunk's tile
// flags and object masks, called as scripts call it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "chunk_payloads.hpp"
#include "library_fixture.hpp"

namespace qm::test {
namespace {

constexpr std::size_t kGridBytes = 131072;

// An expected grid, built from cells, byte runs and masks.
class Grid {
public:
	Grid() : bytes_(kGridBytes, 0) {}

	Grid &byte(std::size_t index, std::uint8_t value) {
		bytes_.at(index) |= value;
		return *this;
	}
	Grid &cell(int x, int y) { return byte(static_cast<std::size_t>(y) * 128 + x / 8, static_cast<std::uint8_t>(1 << (x % 8))); }
	// Every cell of tile i (column i % 32, row i / 32).
	Grid &tile(std::size_t i) {
		for (std::size_t row = 0; row < 32; ++row) {
			for (std::size_t b = 0; b < 4; ++b) {
				byte((i / 32 * 32 + row) * 128 + i % 32 * 4 + b, 0xFF);
			}
		}
		return *this;
	}
	Grid &all(std::uint8_t value) {
		bytes_.assign(kGridBytes, value);
		return *this;
	}
	// Cells (x0 + i, y0 + j) for each set mask bit j * width + i, kept only
	// inside the grid.
	Grid &mask(long x0, long y0, long width, long height, const Bytes &mask) {
		for (long j = 0; j < height; ++j) {
			for (long i = 0; i < width; ++i) {
				const long k = j * width + i;
				const long x = x0 + i;
				const long y = y0 + j;
				if (((mask[k / 8] >> (k % 8)) & 1) != 0 && x >= 0 && x < 1024 && y >= 0 && y < 1024) {
					cell(static_cast<int>(x), static_cast<int>(y));
				}
			}
		}
		return *this;
	}
	const Bytes &bytes() const { return bytes_; }

private:
	Bytes bytes_;
};

// Bytes whose bit k is set when k % period == phase.
Bytes striped_mask(std::size_t bytes, std::size_t period, std::size_t phase = 0) {
	Bytes mask(bytes, 0);
	for (std::size_t k = phase; k < bytes * 8; k += period) {
		mask[k / 8] |= static_cast<std::uint8_t>(1 << (k % 8));
	}
	return mask;
}

// Describes the first difference, or gives "" when the grids agree.
std::string first_difference(const Bytes &actual, const Bytes &expected) {
	if (actual.size() != expected.size()) {
		return "size " + std::to_string(actual.size()) + " instead of " + std::to_string(expected.size());
	}
	for (std::size_t i = 0; i < actual.size(); ++i) {
		if (actual[i] != expected[i]) {
			return "byte " + std::to_string(i) + " (row " + std::to_string(i / 128) + ", cells from x " + std::to_string(i % 128 * 8) +
					") is " + std::to_string(actual[i]) + " instead of " + std::to_string(expected[i]);
		}
	}
	return "";
}

// The grid of a chunk drawn cell by cell from its fields: every cell of each
// tile whose flag (among the first 1024) has bit 0 set, and each set mask
// bit of every object whose mask holds width x height bits.
Grid reference_grid(const ChunkFields &chunk) {
	Grid grid;
	if (chunk.tile_flags) {
		const std::size_t count = std::min<std::size_t>(chunk.tile_flags->size(), 1024);
		for (std::size_t i = 0; i < count; ++i) {
			if (((*chunk.tile_flags)[i] & 1) != 0) {
				grid.tile(i);
			}
		}
	}
	for (const ChunkObjectFields &object : chunk.objects.value_or(std::vector<ChunkObjectFields>{})) {
		const long bits = long{ object.width } * object.height;
		if (!object.mask || object.mask->empty() || bits == 0 || static_cast<long>(object.mask->size()) < (bits + 7) / 8) {
			continue;
		}
		grid.mask(object.tile_x * 32L + object.dx, object.tile_y * 32L + object.dy, object.width, object.height, *object.mask);
	}
	return grid;
}

struct GridCase {
	const char *name;
	ChunkFields chunk;
	Grid expected;
};

ChunkFields tiles(Bytes flags) {
	ChunkFields fields;
	fields.tile_flags = std::move(flags);
	return fields;
}

ChunkFields objects(std::vector<ChunkObjectFields> list) {
	ChunkFields fields;
	fields.objects = std::move(list);
	return fields;
}

Bytes flag_at(std::size_t index, std::uint8_t value, std::size_t count = 1024) {
	Bytes flags(count, 0);
	flags.at(index) = value;
	return flags;
}

// Tile 33 is tile (1, 1): bytes 4100 to 4103 of cell row 32 and of the 31
// rows after it.
Grid tile_33() {
	Grid grid;
	for (std::size_t row = 0; row < 32; ++row) {
		for (std::size_t b = 0; b < 4; ++b) {
			grid.byte(4100 + row * 128 + b, 0xFF);
		}
	}
	return grid;
}

// Flags with bit 0 set for tiles first to end - 1, and the tiles' cells.
Bytes flag_span(std::size_t first, std::size_t end, std::size_t count = 1024) {
	Bytes flags(count, 0);
	std::fill(flags.begin() + static_cast<std::ptrdiff_t>(first), flags.begin() + static_cast<std::ptrdiff_t>(end), 1);
	return flags;
}
Grid tile_span(Grid grid, std::size_t first, std::size_t end) {
	for (std::size_t i = first; i < end; ++i) {
		grid.tile(i);
	}
	return grid;
}

std::vector<GridCase> grid_cases() {
	const Bytes wide_mask = striped_mask(8192, 3);
	const Bytes odd_mask = striped_mask(38, 7, 2); // 100 x 3 bits need 38 bytes
	ChunkFields full = tiles(flag_at(33, 1));
	full.unread_fields = true;
	full.objects = std::vector<ChunkObjectFields>{ { 0, 0, 10, 2, 1, 1, Bytes{ 1 } } };
	ChunkFields empty_layers;
	empty_layers.tile_layer = true;
	empty_layers.object_layer = true;
	return {
		{ "no fields", ChunkFields{}, Grid() },
		{ "layers without flags or objects", empty_layers, Grid() },
		{ "no flags set", tiles(Bytes(1024, 0)), Grid() },
		{ "tile 33", tiles(flag_at(33, 1)), tile_33() },
		{ "flag byte 3 occupies", tiles(flag_at(33, 3)), tile_33() },
		{ "flag byte 0xFF occupies", tiles(flag_at(33, 0xFF)), tile_33() },
		{ "flag byte 2 leaves the tile clear", tiles(flag_at(33, 2)), Grid() },
		{ "flag byte 0xFE leaves the tile clear", tiles(flag_at(33, 0xFE)), Grid() },
		{ "short flags vector", tiles(flag_at(33, 1, 34)), tile_33() },
		{ "2000 flags of 1 fill the grid", tiles(Bytes(2000, 1)), Grid().all(0xFF) },
		{ "flags from the 1025th on are ignored", tiles(flag_at(1024, 1, 2000)), Grid() },
		{ "last tile", tiles(flag_at(1023, 1)), Grid().mask(992, 992, 32, 32, Bytes(128, 0xFF)) },
		// Whole tile rows are filled as one span: a part of a row before
		// them, parts after them, and a row missing only its last tile.
		{ "whole tile rows among parts of rows", tiles([] {
			 Bytes flags = flag_span(5, 98);
			 std::fill(flags.begin() + 128, flags.begin() + 159, 1);
			 return flags;
		 }()),
				tile_span(tile_span(Grid(), 5, 98), 128, 159) },
		// 48 flags end the payload (no padding follows them): nothing past
		// them may be read.
		{ "flags that end the payload inside the row after a whole one", tiles(Bytes(48, 1)), tile_span(Grid(), 0, 48) },
		{ "cell (10, 2) is bit 2 of byte 257", objects({ { 0, 0, 10, 2, 1, 1, Bytes{ 1 } } }), Grid().byte(257, 0x04) },
		{ "anchor tile and offset add up", objects({ { 3, 5, -1, 7, 1, 1, Bytes{ 1 } } }), Grid().cell(95, 167) },
		{ "right edge: x 1023 drawn, x 1024 dropped", objects({ { 31, 0, 31, 0, 2, 1, Bytes{ 3 } } }), Grid().byte(127, 0x80) },
		// Rows of whole mask bytes at the grid's last byte, and one of 64
		// cells that starts inside a byte and so covers nine.
		{ "the grid's last 8 cells, mask bytes after them ignored", objects({ { 31, 31, 24, 31, 8, 1, Bytes{ 0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } } }),
				Grid().byte(131071, 0x81) },
		{ "64 cells from x 1: the last one in the ninth byte", objects({ { 0, 0, 1, 0, 64, 1, Bytes(8, 0xFF) } }),
				Grid().byte(0, 0xFE).mask(8, 0, 56, 1, Bytes(7, 0xFF)).byte(8, 0x01) },
		{ "left edge: cells left of x 0 dropped", objects({ { 0, 0, -5, 0, 8, 1, Bytes{ 0xFF } } }), Grid().byte(0, 0x07) },
		// Each row's first visible cell is bit 3 of its mask byte, not bit 0:
		// mask bit 3 is cell x 0.
		{ "left edge by 3 cells, rows of whole mask bytes", objects({ { 0, 0, -3, 0, 8, 16, Bytes(16, 0x08) } }), [] {
			 Grid grid;
			 for (std::size_t row = 0; row < 16; ++row) {
				 grid.byte(row * 128, 0x01);
			 }
			 return grid;
		 }() },
		{ "top edge: rows above y 0 dropped", objects({ { 0, 0, 0, -2, 1, 4, Bytes{ 0x0F } } }), Grid().cell(0, 0).cell(0, 1) },
		{ "bottom edge: rows below y 1023 dropped", objects({ { 0, 31, 0, 30, 1, 4, Bytes{ 0x0F } } }), Grid().cell(0, 1022).cell(0, 1023) },
		{ "both corners clipped at once", objects({ { 0, 0, -1, -1, 1026, 1026, Bytes(131586, 0xFF) } }), Grid().all(0xFF) },
		// The first object's mask ends the payload; no mask byte past its end
		// may be read, even where a row starts 7 bytes before it.
		{ "mask that ends the payload", objects({ { 0, 0, 0, 0, 8, 8, Bytes(8, 0xFF) } }), Grid().mask(0, 0, 8, 8, Bytes(8, 0xFF)) },
		{ "5 x 5 with 4 mask bytes is drawn", objects({ { 0, 0, 0, 0, 5, 5, Bytes(4, 0xFF) } }), Grid().mask(0, 0, 5, 5, Bytes(4, 0xFF)) },
		{ "5 x 5 with 3 mask bytes is skipped", objects({ { 0, 0, 0, 0, 5, 5, Bytes(3, 0xFF) } }), Grid() },
		{ "extra mask bytes are ignored", objects({ { 0, 0, 0, 0, 5, 5, Bytes(10, 0xFF) } }), Grid().mask(0, 0, 5, 5, Bytes(4, 0xFF)) },
		{ "absent height is skipped", objects({ { 0, 0, 0, 0, 5, 0, Bytes(64, 0xFF) } }), Grid() },
		{ "absent width is skipped", objects({ { 0, 0, 0, 0, 0, 5, Bytes(64, 0xFF) } }), Grid() },
		{ "absent mask is skipped", objects({ { 0, 0, 0, 0, 1, 1, std::nullopt } }), Grid() },
		{ "empty mask is skipped", objects({ { 0, 0, 0, 0, 1, 1, Bytes{} } }), Grid() },
		{ "a skipped object leaves the next drawn", objects({ { 0, 0, 0, 0, 8, 8, Bytes(7, 0xFF) }, { 0, 0, 10, 2, 1, 1, Bytes{ 1 } } }), Grid().byte(257, 0x04) },
		{ "size whose bit count overflows 32 bits, short mask", objects({ { 0, 0, 0, 0, 65535, 65535, Bytes(64, 0xFF) } }), Grid() },
		{ "anchor tile 255 is off the grid", objects({ { 255, 255, 0, 0, 8, 1, Bytes{ 0xFF } } }), Grid() },
		{ "anchor tile 255 brought back by dx", objects({ { 255, 0, -8000, 0, 8, 1, Bytes{ 0xFF } } }), Grid().byte(20, 0xFF) },
		{ "far offsets in both directions", objects({ { 0, 0, -32768, 32767, 8, 1, Bytes{ 0xFF } } }), Grid() },
		{ "row longer than the grid, clipped on both sides", objects({ { 0, 3, -100, 0, 65535, 1, wide_mask } }), Grid().mask(-100, 96, 65535, 1, wide_mask) },
		{ "rows that do not end on a byte", objects({ { 1, 1, 3, -1, 100, 3, odd_mask } }), Grid().mask(35, 31, 100, 3, odd_mask) },
		{ "overlapping objects and a tile", [] {
			 ChunkFields fields = tiles(flag_at(0, 1));
			 fields.objects = std::vector<ChunkObjectFields>{ { 0, 0, 30, 30, 4, 4, Bytes{ 0xFF, 0xFF } }, { 0, 0, 31, 31, 2, 2, Bytes{ 0x0F } } };
			 return fields;
		 }(),
				Grid().mask(0, 0, 32, 32, Bytes(128, 0xFF)).mask(30, 30, 4, 4, Bytes{ 0xFF, 0xFF }) },
		{ "every field of the message present", full, tile_33().byte(257, 0x04) },
	};
}

class ChunkOccupancyGridTest : public LibraryTest {
protected:
	// The `bits` of a successful build.
	Bytes build_bits(const Bytes &payload) {
		const host::CallOutcome outcome = call("ChunkOccupancy", "build", { bytes_value(payload) });
		EXPECT_EQ(outcome.result.type(), GDEXTENSION_VARIANT_TYPE_DICTIONARY);
		const Json result = json_of(outcome.result);
		EXPECT_EQ(result["ok"], true);
		EXPECT_EQ(result["error"], "");
		const Variant *bits = outcome.result.as<host::Dictionary>().find(Variant("bits"));
		if (bits == nullptr || bits->type() != GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY) {
			ADD_FAILURE() << "no bits in " << result.dump().substr(0, 200);
			return {};
		}
		return bits->as<host::PackedByteArray>().values();
	}
};

TEST_F(ChunkOccupancyGridTest, BuildDrawsTilesAndObjectMasks) {
	for (const GridCase &c : grid_cases()) {
		SCOPED_TRACE(c.name);
		const Bytes bits = build_bits(chunk_payload(c.chunk));
		EXPECT_EQ(first_difference(bits, c.expected.bytes()), "");
	}
}

// Random objects of every shape the drawing treats apart: rows of whole mask
// bytes within one grid word (the common case), wider rows, rows that end
// inside a byte, and objects clipped at every edge, against the grid drawn
// cell by cell.
TEST_F(ChunkOccupancyGridTest, RandomObjectsDrawAsTheirCellsDo) {
	std::mt19937 random(20261217);
	const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
	const int widths[] = { 1, 7, 8, 16, 24, 56, 63, 64, 65, 72, 100, 127, 128, 136, 200 };
	for (int round = 0; round < 40; ++round) {
		std::vector<ChunkObjectFields> list;
		for (int i = 0; i < 12; ++i) {
			const int width = pick(0, 2) == 0 ? pick(1, 200) : widths[pick(0, std::size(widths) - 1)];
			const int height = pick(1, 70);
			Bytes mask(static_cast<std::size_t>((width * height + 7) / 8));
			for (std::uint8_t &byte : mask) {
				byte = static_cast<std::uint8_t>(pick(0, 255));
			}
			const auto tile_x = static_cast<std::uint8_t>(pick(0, 31));
			const auto tile_y = static_cast<std::uint8_t>(pick(0, 31));
			// Offsets on a word, on a byte, or anywhere, reaching past each edge.
			const int step = pick(0, 2) == 0 ? 64 : pick(0, 1) == 0 ? 8 : 1;
			const auto dx = static_cast<std::int16_t>(pick(-1100 / step, 1100 / step) * step - tile_x * 32 % step);
			const auto dy = static_cast<std::int16_t>(pick(-80, 80));
			list.push_back({ tile_x, tile_y, dx, dy, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), mask });
		}
		SCOPED_TRACE("round " + std::to_string(round));
		const ChunkFields chunk = objects(list);
		ASSERT_EQ(first_difference(build_bits(chunk_payload(chunk)), reference_grid(chunk).bytes()), "");
	}
}

// Where an object lies along one axis of the grid: wholly inside, across
// its first cell, across its last cell, or wholly outside.
enum class Reach { inside, first_edge, last_edge, outside };

// An object's start along one axis, congruent to `remainder` modulo 8, for
// an object `length` cells long. Objects inside start from `inside_from` on,
// so that the objects of one chunk keep apart.
template <typename Pick>
long start_along(Reach reach, long length, int remainder, long inside_from, Pick &pick) {
	// The cells cut off (first edge) or left visible (last edge): congruent
	// to -remainder, at least 1, and fewer than `length` when it allows.
	const long least = (8 - remainder) % 8 == 0 ? 8 : (8 - remainder) % 8;
	const long cut = least + 8L * pick(0, static_cast<int>(std::max(0L, (length - 1 - least) / 8)));
	switch (reach) {
		case Reach::inside:
			return inside_from + remainder + 8L * pick(0, 8);
		case Reach::first_edge:
			return -cut;
		case Reach::last_edge:
			return 1024 - cut;
		case Reach::outside:
			break;
	}
	if (pick(0, 1) == 0) {
		return 1024 + remainder + 8L * pick(0, 8);
	}
	return remainder - 8L * ((remainder + length + 7) / 8 + pick(0, 8));
}

// Objects at every remainder of x and y modulo 8, inside the grid, clipped
// on each side and at each corner, and wholly outside it; widths that are
// and are not whole mask bytes, and masks mostly long enough for rows of
// whole mask bytes to be read a word at a time, some with bytes to spare.
// Each chunk holds one object of each placement, apart from each other, at
// one pair of remainders; the grid must equal its cell-by-cell drawing.
TEST_F(ChunkOccupancyGridTest, ObjectsAtEveryAlignmentAndEdgeDrawAsTheirCellsDo) {
	struct Placement {
		const char *name;
		Reach x;
		Reach y;
		long x_from; // where an object inside begins along each axis
		long y_from;
	};
	const Placement placements[] = {
		{ "inside", Reach::inside, Reach::inside, 400, 400 },
		{ "left", Reach::first_edge, Reach::inside, 0, 200 },
		{ "right", Reach::last_edge, Reach::inside, 0, 560 },
		{ "top", Reach::inside, Reach::first_edge, 200, 0 },
		{ "bottom", Reach::inside, Reach::last_edge, 560, 0 },
		{ "top left", Reach::first_edge, Reach::first_edge, 0, 0 },
		{ "top right", Reach::last_edge, Reach::first_edge, 0, 0 },
		{ "bottom left", Reach::first_edge, Reach::last_edge, 0, 0 },
		{ "bottom right", Reach::last_edge, Reach::last_edge, 0, 0 },
		{ "outside left or right", Reach::outside, Reach::inside, 0, 700 },
		{ "outside above or below", Reach::inside, Reach::outside, 700, 0 },
		{ "outside at a corner", Reach::outside, Reach::outside, 0, 0 },
	};
	const int byte_widths[] = { 8, 16, 24, 32, 40, 56, 64, 72, 96, 128, 160 };
	for (int x_remainder = 0; x_remainder < 8; ++x_remainder) {
		for (int y_remainder = 0; y_remainder < 8; ++y_remainder) {
			std::mt19937 random(static_cast<std::uint32_t>(5100 + 8 * x_remainder + y_remainder));
			const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
			std::vector<ChunkObjectFields> list;
			for (std::size_t p = 0; p < std::size(placements); ++p) {
				const Placement &placement = placements[p];
				// Each placement and x remainder meets both kinds of width.
				int width = byte_widths[pick(0, static_cast<int>(std::size(byte_widths)) - 1)];
				if ((static_cast<std::size_t>(y_remainder) + p) % 2 != 0) {
					width = pick(1, 159);
					width += width % 8 == 0 ? 1 : 0;
				}
				const int height = pick(0, 3) == 0 ? pick(1, 15) : pick(16, 100);
				Bytes mask(static_cast<std::size_t>((width * height + 7) / 8 + (pick(0, 2) == 0 ? pick(1, 9) : 0)));
				for (std::uint8_t &byte : mask) {
					byte = static_cast<std::uint8_t>(pick(0, 255));
				}
				const long x0 = start_along(placement.x, width, x_remainder, placement.x_from, pick);
				const long y0 = start_along(placement.y, height, y_remainder, placement.y_from, pick);
				// The anchor tile, sometimes one far off the chunk, and the
				// offset that brings the object back to its start.
				const int tile_x = pick(0, 3) == 0 ? pick(32, 255) : pick(0, 31);
				const int tile_y = pick(0, 3) == 0 ? pick(32, 255) : pick(0, 31);
				list.push_back({ static_cast<std::uint8_t>(tile_x), static_cast<std::uint8_t>(tile_y), static_cast<std::int16_t>(x0 - tile_x * 32L),
						static_cast<std::int16_t>(y0 - tile_y * 32L), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), mask });
			}
			SCOPED_TRACE("x remainder " + std::to_string(x_remainder) + ", y remainder " + std::to_string(y_remainder));
			const ChunkFields chunk = objects(list);
			ASSERT_EQ(first_difference(build_bits(chunk_payload(chunk)), reference_grid(chunk).bytes()), "");
		}
	}
}

// Random tile flags of every length around the 1024 tiles, sparse and dense
// (whole rows and runs among gaps), with other bits set at random, and a few
// objects over them.
TEST_F(ChunkOccupancyGridTest, RandomTilesDrawAsTheirCellsDo) {
	const std::size_t counts[] = { 0, 1, 31, 32, 33, 63, 500, 1023, 1024, 1025, 2000 };
	const int densities[] = { 5, 50, 90, 100 }; // percent of tiles occupied
	std::mt19937 random(77031);
	const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
	for (const std::size_t count : counts) {
		for (const int density : densities) {
			Bytes flags(count);
			for (std::uint8_t &flag : flags) {
				flag = static_cast<std::uint8_t>((pick(0, 127) << 1) | (pick(1, 100) <= density ? 1 : 0));
			}
			ChunkFields chunk = tiles(flags);
			std::vector<ChunkObjectFields> list;
			for (int i = 0; i < 3; ++i) {
				const int width = pick(1, 80);
				const int height = pick(1, 80);
				Bytes mask(static_cast<std::size_t>((width * height + 7) / 8));
				for (std::uint8_t &byte : mask) {
					byte = static_cast<std::uint8_t>(pick(0, 255));
				}
				list.push_back({ static_cast<std::uint8_t>(pick(0, 31)), static_cast<std::uint8_t>(pick(0, 31)), static_cast<std::int16_t>(pick(-40, 40)),
						static_cast<std::int16_t>(pick(-40, 40)), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), mask });
			}
			chunk.objects = list;
			SCOPED_TRACE(std::to_string(count) + " flags, " + std::to_string(density) + "% occupied");
			ASSERT_EQ(first_difference(build_bits(chunk_payload(chunk)), reference_grid(chunk).bytes()), "");
		}
	}
}

TEST_F(ChunkOccupancyGridTest, ResultHoldsOkErrorAndBitsInOrder) {
	const host::CallOutcome outcome = call("ChunkOccupancy", "build", { bytes_value(chunk_payload(tiles(flag_at(0, 1)))) });
	const Json result = json_of(outcome.result);
	std::vector<std::string> keys;
	for (const auto &item : result.items()) {
		keys.push_back(item.key());
	}
	EXPECT_EQ(keys, (std::vector<std::string>{ "ok", "error", "bits" }));
	EXPECT_TRUE(outcome.warnings.empty());
	EXPECT_TRUE(outcome.errors.empty());
}

TEST_F(ChunkOccupancyGridTest, InterfaceCallsDoNotGrowWithTheChunkContents) {
	// The grid is drawn in the library's own buffer and handed over with one
	// copy: a chunk full of tiles and objects makes exactly the engine calls
	// of an empty one.
	std::vector<ChunkObjectFields> many(200, ChunkObjectFields{ 2, 2, 0, 0, 64, 64, Bytes(512, 0xA5) });
	ChunkFields busy = tiles(Bytes(1024, 1));
	busy.objects = many;
	const Variant empty_payload = bytes_value(chunk_payload(ChunkFields{}));
	const Variant busy_payload = bytes_value(chunk_payload(busy));
	call("ChunkOccupancy", "build", { empty_payload });

	host::reset_call_counts();
	host::call_static("ChunkOccupancy", "build", { empty_payload }, host::CallPath::Ptr);
	const std::int64_t empty_calls = host::total_call_count();
	host::reset_call_counts();
	host::call_static("ChunkOccupancy", "build", { busy_payload }, host::CallPath::Ptr);
	EXPECT_EQ(host::total_call_count(), empty_calls);
}

} // namespace
} // namespace qm::test
