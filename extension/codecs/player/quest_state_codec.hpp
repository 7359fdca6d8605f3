// QuestStateCodec: the codec class for the quest channel (22). Its script API is bound in
// bind_methods; the class is registered abstract and holds no state.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class QuestStateCodec : public bind::Wrapped {
	QM_CLASS(QuestStateCodec, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<QuestStateCodec> &) {}
};

} // namespace qm::client_native
