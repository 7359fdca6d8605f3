// NoticeStateCodec: the codec class for the notice channel (24). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class NoticeStateCodec : public bind::Wrapped {
	QM_CLASS(NoticeStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<NoticeStateCodec> &) {}
};

} // namespace qm::client_native
