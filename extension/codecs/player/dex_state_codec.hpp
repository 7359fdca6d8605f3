// DexStateCodec: the codec class for the dex channel (12). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class DexStateCodec : public bind::Wrapped {
	QM_CLASS(DexStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<DexStateCodec> &) {}
};

} // namespace qm::client_native
