// InteractStateCodec: the codec class for the interact channel (17). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class InteractStateCodec : public bind::Wrapped {
	QM_CLASS(InteractStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<InteractStateCodec> &) {}
};

} // namespace qm::client_native
