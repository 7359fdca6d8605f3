// Followers: objects that track a character register a look callable and a
// move callable; the body tells them of look changes and of moves, and stays
// silent while the view moves inside the region that they all reported.
#include <algorithm>

#include "body/body_step.hpp"

namespace qm::client_native {

void BodyStep::forget_quiet_region() {
	quiet_anchor_ = { kInf, kInf };
	quiet_region_ = bind::Rect2{};
}

void BodyStep::add_follower(const bind::Callable &on_look, const bind::Callable &on_move) {
	if (std::find(on_look_callables_.begin(), on_look_callables_.end(), on_look) != on_look_callables_.end()) {
		return;
	}
	on_look_callables_.push_back(on_look);
	if (on_move.is_valid()) {
		on_move_callables_.push_back(on_move);
	}
	forget_quiet_region();
}

void BodyStep::drop_follower(bind::ObjectRef follower) {
	const auto targets_follower = [&](const bind::Callable &callable) { return callable.get_object() == follower.get(); };
	std::erase_if(on_look_callables_, targets_follower);
	std::erase_if(on_move_callables_, targets_follower);
	forget_quiet_region();
}

bind::Array BodyStep::look_followers() const {
	bind::Array followers;
	for (const bind::Callable &callable : on_look_callables_) {
		followers.append(bind::Variant(callable));
	}
	return followers;
}

void BodyStep::quiet_moves_inside(bind::Rect2 region) {
	if (!telling_) {
		return;
	}
	quiet_region_ = quiet_reports_ == 0 ? region : quiet_region_.intersection(region);
	++quiet_reports_;
}

bool BodyStep::look_unchanged() const {
	return texture_id_ == told_texture_id_ && lift_.x == told_lift_.x && lift_.y == told_lift_.y && gesture_offset_.x == told_gesture_offset_.x &&
			gesture_offset_.y == told_gesture_offset_.y && draw_scale_ == told_draw_scale_;
}

void BodyStep::tell() {
	if (on_look_callables_.empty()) {
		return;
	}
	const GDExtensionObjectPtr current = view();
	if (current == nullptr) {
		return;
	}
	const bind::Vector2 position = bind::engine_method::node_2d_get_global_position(current);
	if (!look_unchanged()) {
		told_texture_id_ = texture_id_;
		told_lift_ = lift_;
		told_gesture_offset_ = gesture_offset_;
		told_draw_scale_ = draw_scale_;
		told_position_ = position;
		notify_followers(on_look_callables_, position);
		return;
	}
	if (position == told_position_) {
		return;
	}
	told_position_ = position;
	const bool quiet_x = position.x == quiet_anchor_.x || (quiet_region_.position.x < position.x && position.x < quiet_region_.position.x + quiet_region_.size.x);
	const bool quiet_y = position.y == quiet_anchor_.y || (quiet_region_.position.y < position.y && position.y < quiet_region_.position.y + quiet_region_.size.y);
	if (!(quiet_x && quiet_y)) {
		notify_followers(on_move_callables_, position);
	}
}

void BodyStep::notify_followers(std::vector<bind::Callable> &list, bind::Vector2 position) {
	telling_ = true;
	quiet_reports_ = 0;
	// Last registered first; each callable is called through a copy and the
	// list's size is read afresh, so a callable may add or drop followers.
	for (auto i = static_cast<std::int64_t>(list.size()) - 1; i >= 0; --i) {
		if (i >= static_cast<std::int64_t>(list.size())) {
			continue;
		}
		const auto index = static_cast<std::size_t>(i);
		if (list[index].is_valid()) {
			const bind::Callable callable = list[index];
			callable.call();
		} else {
			list.erase(list.begin() + i);
		}
	}
	telling_ = false;
	quiet_anchor_ = position;
	if (static_cast<std::int64_t>(on_move_callables_.size()) > quiet_reports_) {
		forget_quiet_region();
	}
}

} // namespace qm::client_native
