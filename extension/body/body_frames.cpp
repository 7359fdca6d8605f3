/*
 * Steps the registered bodies in one pass per processed frame and lets scripts add or remove
 * bodies while it runs. During the pass remove only empties an entry, so the indexes of later
 * entries hold, and _process compacts the list after the loop.
 */
#include "body/body_frames.hpp"

#include <algorithm>

namespace qm::client_native {

void BodyFrames::add(const bind::Ref<BodyStep> &body) {
	if (!body.is_valid()) {
		return;
	}
	if (std::find(bodies_.begin(), bodies_.end(), body) != bodies_.end()) {
		return;
	}
	// Stamped on the first add and kept when the body is removed and added again. A body first
	// added in frame 100 is stepped from frame 101 at the earliest, even if the begin callable
	// adds it just before the pass.
	if (body->first_process_frame_ == std::numeric_limits<std::uint64_t>::max()) {
		body->first_process_frame_ = bind::engine_method::engine_get_process_frames();
	}
	bodies_.push_back(body);
}

void BodyFrames::remove(const bind::Ref<BodyStep> &body) {
	// A null argument matches an empty entry.
	const auto found = std::find(bodies_.begin(), bodies_.end(), body);
	if (found == bodies_.end()) {
		return;
	}
	if (!in_pass_) {
		bodies_.erase(found);
		return;
	}
	const auto index = static_cast<std::size_t>(found - bodies_.begin());
	// The entry may hold the last reference to the body whose step is still running, so that
	// reference is kept until step_entry ends. The validity check stops a later remove with a null
	// argument from overwriting the hold with null.
	if (found->is_valid() && stepping_ && index == stepping_index_) {
		stepping_hold_ = std::move(*found);
	}
	*found = bind::Ref<BodyStep>();
	compaction_pending_ = true;
}

// An invalid callable turns its hook off.
void BodyFrames::set_phase(const bind::Callable &begin, const bind::Callable &end) {
	begin_ = begin;
	end_ = end;
}

void BodyFrames::_ready() {
	bind::engine_method::node_set_process(owner(), true);
}

void BodyFrames::step_entry(std::size_t index, double delta, std::uint64_t now) {
	BodyStep *body = bodies_[index].get();
	if (body == nullptr || !(body->first_process_frame_ < now)) {
		return;
	}
	const GDExtensionObjectPtr view = body->view();
	if (view == nullptr || !bind::engine_method::node_is_processing(view)) {
		return;
	}
	stepping_ = true;
	stepping_index_ = index;
	body->step_view(delta, view);
	stepping_ = false;
	// A body removed during its own step is destroyed here when this was
	// its last reference.
	stepping_hold_ = bind::Ref<BodyStep>();
}

void BodyFrames::_process(double delta) {
	if (begin_.is_valid()) {
		begin_.call();
	}
	const std::uint64_t now = bind::engine_method::engine_get_process_frames();
	in_pass_ = true;
	// Entries appended during the pass are not visited in it.
	const std::size_t count = bodies_.size();
	// Goes by index, because an add during the pass may reallocate the vector.
	for (std::size_t i = 0; i < count; ++i) {
		step_entry(i, delta, now);
	}
	in_pass_ = false;
	if (compaction_pending_) {
		std::erase(bodies_, bind::Ref<BodyStep>());
		compaction_pending_ = false;
	}
	if (end_.is_valid()) {
		end_.call();
	}
}

void BodyFrames::bind_methods(bind::ClassBinder<BodyFrames> &binder) {
	binder.method<&BodyFrames::add>("add", { "body" });
	binder.method<&BodyFrames::remove>("remove", { "body" });
	binder.method<&BodyFrames::set_phase>("set_phase", { "begin", "end" });
}

std::vector<bind::VirtualOverride> BodyFrames::engine_virtuals() {
	return {
		bind::virtual_override<&BodyFrames::_process>("_process", 373806689),
		bind::virtual_override<&BodyFrames::_ready>("_ready", 3218959716),
	};
}

} // namespace qm::client_native
