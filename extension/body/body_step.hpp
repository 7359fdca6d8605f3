// BodyStep: the walk-animation stepper that scripts attach to a character's view.
#pragma once

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class BodyStep : public bind::Wrapped {
	QM_CLASS(BodyStep, RefCounted)

public:
	static void bind_methods(bind::ClassBinder<BodyStep> &) {}
};

} // namespace qm::client_native
