// RideStateCodec: the codec class for the order channel (16), ride state and intents. Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class RideStateCodec : public bind::Wrapped {
	QM_CLASS(RideStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<RideStateCodec> &) {}
};

} // namespace qm::client_native
