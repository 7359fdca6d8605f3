#include "codecs/world/chunk_occupancy.hpp"

#include <algorithm>

#include "codecs/world/occupancy_grid.hpp"
#include "core/payload_verification.hpp"
#include "core/result_dictionary.hpp"
#include "core/wire_keys.hpp"

namespace qm::client_native {

static_assert(ChunkOccupancy::OCCUPANCY_BYTES == static_cast<std::int64_t>(kOccupancyBytes));

namespace {

namespace key {
const bind::StaticKey bits{ "bits" };
} // namespace key

// A chunk result has no kind: {ok: true, error: ""}.
bind::Dictionary make_chunk_ok_result() {
	bind::Dictionary result;
	result[keys::ok] = bind::Variant(true);
	result[keys::error] = bind::Variant(bind::String());
	return result;
}

} // namespace

bind::Dictionary ChunkOccupancy::verify(const bind::PackedByteArray &chunk_bytes) {
	const WireResult<const wire::ChunkPayload *> verified = verify_payload<wire::ChunkPayload>(chunk_bytes.view());
	if (!verified.ok()) {
		return make_error_result(verified.error());
	}
	return make_chunk_ok_result();
}

bind::Dictionary ChunkOccupancy::build(const bind::PackedByteArray &chunk_bytes) {
	const WireResult<const wire::ChunkPayload *> verified = verify_payload<wire::ChunkPayload>(chunk_bytes.view());
	if (!verified.ok()) {
		return make_error_result(verified.error());
	}
	const std::unique_ptr<OccupancyGrid> grid = build_occupancy_grid(*verified.value());
	bind::PackedByteArray bits;
	const std::span<std::uint8_t> target = bits.fill(OCCUPANCY_BYTES);
	std::copy(grid->begin(), grid->end(), target.begin());

	bind::Dictionary result = make_chunk_ok_result();
	result[key::bits] = bind::Variant(bits);
	return result;
}

void ChunkOccupancy::bind_methods(bind::ClassBinder<ChunkOccupancy> &binder) {
	binder.static_method<&ChunkOccupancy::verify>("verify", { "chunk_bytes" });
	binder.static_method<&ChunkOccupancy::build>("build", { "chunk_bytes" });
	binder.constant("OCCUPANCY_BYTES", OCCUPANCY_BYTES);
}

} // namespace qm::client_native
