// Arbitrary bytes into ChunkOccupancy.verify and build, through the library's
// bound methods as a typed script calls them. Both must agree on what
// verifies, and it must be exactly what the FlatBuffers verifier accepts;
// every verified chunk must give a grid of 131072 bytes equal to the one
// drawn here cell by cell from the chunk's tiles and objects.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chunk_generated.h"
#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

namespace {

using qm::test::fuzz_check;
using qm::host::CallOutcome;
using qm::host::CallPath;
using qm::host::Json;
using qm::host::Variant;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kSide = 1024;

CallOutcome call(const char *method, const Variant &payload) {
	CallOutcome outcome = qm::test::fuzz_call("ChunkOccupancy", method, { payload });
	fuzz_check(outcome.warnings.empty() && outcome.errors.empty());
	fuzz_check(outcome.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY);
	return outcome;
}

void set_cell(Bytes &grid, std::int64_t x, std::int64_t y) {
	if (x >= 0 && x < kSide && y >= 0 && y < kSide) {
		grid[static_cast<std::size_t>(y * 128 + x / 8)] |= static_cast<std::uint8_t>(1 << (x % 8));
	}
}

// The grid drawn one cell at a time. Only cells that can land inside the
// grid are visited, so that a huge claimed size costs no time here either.
Bytes reference_grid(const qm::wire::ChunkPayload &chunk) {
	Bytes grid(static_cast<std::size_t>(kSide * kSide / 8), 0);
	if (chunk.tile_layer() != nullptr && chunk.tile_layer()->tile_flags() != nullptr) {
		const auto &flags = *chunk.tile_layer()->tile_flags();
		for (std::int64_t i = 0; i < static_cast<std::int64_t>(flags.size()) && i < 1024; ++i) {
			if ((flags[static_cast<flatbuffers::uoffset_t>(i)] & 1) != 0) {
				for (std::int64_t cell = 0; cell < 32 * 32; ++cell) {
					set_cell(grid, i % 32 * 32 + cell % 32, i / 32 * 32 + cell / 32);
				}
			}
		}
	}
	if (chunk.object_layer() == nullptr || chunk.object_layer()->objects() == nullptr) {
		return grid;
	}
	for (const qm::wire::ChunkObject *object : *chunk.object_layer()->objects()) {
		const std::int64_t width = object->width();
		const std::int64_t height = object->height();
		const auto *mask = object->mask();
		if (mask == nullptr || width == 0 || height == 0 || static_cast<std::int64_t>(mask->size()) < (width * height + 7) / 8) {
			continue;
		}
		const std::int64_t x0 = object->tile_x() * 32 + object->dx();
		const std::int64_t y0 = object->tile_y() * 32 + object->dy();
		for (std::int64_t j = std::max<std::int64_t>(0, -y0); j < height && y0 + j < kSide; ++j) {
			for (std::int64_t i = std::max<std::int64_t>(0, -x0); i < width && x0 + i < kSide; ++i) {
				const std::int64_t k = j * width + i;
				if (((mask->Get(static_cast<flatbuffers::uoffset_t>(k / 8)) >> (k % 8)) & 1) != 0) {
					set_cell(grid, x0 + i, y0 + j);
				}
			}
		}
	}
	return grid;
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	const Bytes bytes(data, data + size);
	const Variant payload{ qm::host::PackedByteArray(bytes) };
	const CallOutcome verified = call("verify", payload);
	const CallOutcome built = call("build", payload);
	const Json verify_answer = qm::host::json_from_variant(verified.result);
	const auto &result = built.result.as<qm::host::Dictionary>();

	// The library verifies exactly what the FlatBuffers verifier accepts with
	// its default options, given the 12 bytes of the smallest buffer.
	flatbuffers::Verifier verifier(bytes.data(), bytes.size());
	const bool reference_accepts = size >= 12 && verifier.VerifyBuffer<qm::wire::ChunkPayload>(nullptr);
	fuzz_check(verify_answer.at("ok").get<bool>() == reference_accepts);
	if (!reference_accepts) {
		fuzz_check(qm::host::json_from_variant(built.result) == verify_answer);
		return;
	}
	const Variant *bits = result.find(Variant("bits"));
	fuzz_check(bits != nullptr && bits->type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	const Bytes grid = bits->as<qm::host::PackedByteArray>().values();
	fuzz_check(grid.size() == 131072);

	fuzz_check(grid == reference_grid(*flatbuffers::GetRoot<qm::wire::ChunkPayload>(bytes.data())));
}
