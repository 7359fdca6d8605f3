// CatchStateCodec: the codec class for the catch channel (11). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class CatchStateCodec : public bind::Wrapped {
	QM_CLASS(CatchStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<CatchStateCodec> &) {}
};

} // namespace qm::client_native
