// VendorStateCodec: the codec class for the vendor channel (14). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class VendorStateCodec : public bind::Wrapped {
	QM_CLASS(VendorStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<VendorStateCodec> &) {}
};

} // namespace qm::client_native
