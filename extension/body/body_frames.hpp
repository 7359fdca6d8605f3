// BodyFrames: the scene node that steps every registered body once per
// processed frame, between two optional script callables.
#pragma once

#include <cstddef>
#include <vector>

#include "body/body_step.hpp"
#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class BodyFrames : public bind::Wrapped {
	QM_CLASS(BodyFrames, Node)

public:
	BodyFrames() = default;

	void add(const bind::Ref<BodyStep> &body);
	void remove(const bind::Ref<BodyStep> &body);
	void set_phase(const bind::Callable &begin, const bind::Callable &end);

	// Engine virtuals.
	void _ready();
	void _process(double delta);

	static void bind_methods(bind::ClassBinder<BodyFrames> &binder);
	// The engine virtuals that the class overrides.
	static std::vector<bind::VirtualOverride> engine_virtuals();

private:
	void step_entry(std::size_t index, double delta, std::uint64_t now);

	// Registered bodies in registration order; an entry is empty (null)
	// while a pass runs after its body was removed during that pass.
	std::vector<bind::Ref<BodyStep>> bodies_;
	bool in_pass_ = false;
	bool compaction_pending_ = false;
	bind::Callable begin_;
	bind::Callable end_;

	// The entry being stepped. If its body is removed during its own step,
	// the entry's reference moves to stepping_hold_ and is dropped when the
	// entry ends, so the pass holds every body it steps without taking a
	// reference of its own for each one.
	bool stepping_ = false;
	std::size_t stepping_index_ = 0;
	bind::Ref<BodyStep> stepping_hold_;
};

} // namespace qm::client_native
