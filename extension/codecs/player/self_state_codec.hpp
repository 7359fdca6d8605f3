// SelfStateCodec: the codec class for the self channel (5). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class SelfStateCodec : public bind::Wrapped {
	QM_CLASS(SelfStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<SelfStateCodec> &) {}
};

} // namespace qm::client_native
