// EntityStateCodec: the codec class for the entity channel (4). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class EntityStateCodec : public bind::Wrapped {
	QM_CLASS(EntityStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<EntityStateCodec> &) {}
};

} // namespace qm::client_native
