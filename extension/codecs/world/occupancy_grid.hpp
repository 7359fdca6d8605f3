// The occupancy grid of a map chunk: one bit per cell of its 1024 x 1024
// cells, drawn from the tiles' flags and the objects' masks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "chunk_generated.h"

namespace qm::client_native {

inline constexpr std::int64_t kChunkTiles = 32; // tiles per chunk side
inline constexpr std::int64_t kTileCells = 32; // cells per tile side
inline constexpr std::int64_t kGridCells = kChunkTiles * kTileCells; // cells per grid side
inline constexpr std::int64_t kGridRowBytes = kGridCells / 8;
inline constexpr std::size_t kOccupancyBytes = static_cast<std::size_t>(kGridRowBytes * kGridCells);

// Cell (x, y) is bit x % 8 of byte y * 128 + x / 8; a set bit is occupied.
using OccupancyCells = std::span<std::uint8_t, kOccupancyBytes>;

// Draws a verified chunk into `grid`, which must hold zeros only (as an
// engine byte array does when it has just been resized). Whatever its
// objects claim, only cells inside the grid are written and nothing is
// allocated; objects whose size and mask disagree are skipped.
void build_occupancy_grid(const wire::ChunkPayload &chunk, OccupancyCells grid);

} // namespace qm::client_native
