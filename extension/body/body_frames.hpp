// BodyFrames: the scene node that steps the registered bodies each frame.
#pragma once

#include <vector>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class BodyFrames : public bind::Wrapped {
	QM_CLASS(BodyFrames, Node)

public:
	static void bind_methods(bind::ClassBinder<BodyFrames> &) {}
	// The engine virtuals that the class overrides.
	static std::vector<bind::VirtualOverride> engine_virtuals() { return {}; }
};

} // namespace qm::client_native
