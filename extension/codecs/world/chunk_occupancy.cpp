/*
 * Verifies a map chunk's bytes and can draw its packed occupancy grid from them. Both entry points
 * verify first and return an error result on failure; build then goes on to fill the grid. Since
 * build checks for itself, calling verify beforehand is not required.
 */
#include "codecs/world/chunk_occupancy.hpp"

#include "codecs/world/occupancy_grid.hpp"
#include "core/payload_verification.hpp"
#include "core/result_dictionary.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

// 1024 x 1024 bits are 1048576, or 131072 bytes. Changing the scripts' constant or the grid code's
// size alone stops compilation here.
static_assert(ChunkOccupancy::OCCUPANCY_BYTES == static_cast<std::int64_t>(kOccupancyBytes));

namespace {

namespace key {
const bind::StaticKey bits{ "bits" };
} // namespace key

} // namespace

bind::Dictionary ChunkOccupancy::verify(const bind::PackedByteArray &chunk_bytes) {
	const WireResult<const wire::ChunkPayload *> verified = verify_payload<wire::ChunkPayload>(chunk_bytes.view());
	if (!verified.ok()) {
		return make_error_result(verified.error());
	}
	return make_ok_result_without_kind();
}

bind::Dictionary ChunkOccupancy::build(const bind::PackedByteArray &chunk_bytes) {
	const WireResult<const wire::ChunkPayload *> verified = verify_payload<wire::ChunkPayload>(chunk_bytes.view());
	if (!verified.ok()) {
		return make_error_result(verified.error());
	}
	// The grid is drawn straight into the result's array, which the engine
	// zeroes as it resizes it.
	bind::PackedByteArray bits;
	// The array is resized before the cell view is made, because the view points into its storage.
	build_occupancy_grid(*verified.value(), OccupancyCells(bits.fill(OCCUPANCY_BYTES).data(), kOccupancyBytes));

	bind::Dictionary result = make_ok_result_without_kind();
	bind::put_new(result, key::bits, bits);
	return result;
}

void ChunkOccupancy::bind_methods(bind::ClassBinder<ChunkOccupancy> &binder) {
	binder.static_method<&ChunkOccupancy::verify>("verify", { "chunk_bytes" });
	binder.static_method<&ChunkOccupancy::build>("build", { "chunk_bytes" });
	binder.constant("OCCUPANCY_BYTES", OCCUPANCY_BYTES);
}

} // namespace qm::client_native
