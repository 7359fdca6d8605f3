// ChunkOccupancy: the codec class for map chunk messages (channel 6) and their occupancy grid. Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class ChunkOccupancy : public bind::Wrapped {
	QM_CLASS(ChunkOccupancy, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<ChunkOccupancy> &) {}
};

} // namespace qm::client_native
