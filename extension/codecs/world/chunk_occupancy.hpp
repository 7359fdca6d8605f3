// ChunkOccupancy: verifies a map chunk message (channel 6) and turns it into
// the chunk's occupancy grid, 1024 x 1024 bits. It does not route frames.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class ChunkOccupancy : public bind::Wrapped {
	QM_CLASS(ChunkOccupancy, RefCounted)

public:
	enum Shape : std::int64_t {
		// The length of every grid that build returns.
		OCCUPANCY_BYTES = 131072,
	};

	// {ok: true, error: ""}, or the verification failure.
	static bind::Dictionary verify(const bind::PackedByteArray &chunk_bytes);
	// {ok: true, error: "", bits: the grid}, or the verification failure.
	static bind::Dictionary build(const bind::PackedByteArray &chunk_bytes);

	static void bind_methods(bind::ClassBinder<ChunkOccupancy> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::ChunkOccupancy::Shape)
