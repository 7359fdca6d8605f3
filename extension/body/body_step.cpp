/*
 * Takes in the state that scripts report about a view and runs the body's steps. The setters store
 * values and tell no one; a step runs walk_update or the view's own script, as plain_ decides, and
 * then tell compares the stored look with the one last told. BodyFrames enters at step_view with a
 * view it has looked up, while scripts enter at step.
 */
#include "body/body_step.hpp"

#include <chrono>

namespace qm::client_native {

GDExtensionObjectPtr BodyStep::view() const {
	return bind::object_from_instance_id(view_id_);
}

void BodyStep::attach(bind::Node2DPtr view) {
	view_id_ = bind::instance_id_of(view.get());
}

// The window is measured in pixels of the old cycle, so it must go. The walked distance stays and
// stride wraps it: 50 px walked, a new cycle of 40 and a move of 2 give 12.
void BodyStep::start_walk(double cycle_px) {
	cycle_px_ = cycle_px;
	forget_window();
}

void BodyStep::clear_walk() {
	walked_px_ = 0.0;
}

double BodyStep::walk_cycle_px() const {
	return cycle_px_;
}

// The durations count only if cycle_ms is positive and there is one for each frame; with 4 frames
// and 3 durations each frame gets a quarter of the cycle. Kept frames survive this call, so a
// caller whose frames now look different must also call forget_kept.
void BodyStep::set_walk_shape(std::int64_t count, const bind::PackedInt32Array &durations, double cycle_ms, std::int64_t look_facing) {
	frame_count_ = count;
	const std::span<const std::int32_t> values = durations.view();
	durations_.assign(values.begin(), values.end());
	cycle_ms_ = cycle_ms;
	look_facing_ = look_facing;
	forget_window();
}

void BodyStep::forget_kept() {
	kept_.clear();
}

// No step assigns frame_ itself, so the view's script has to report the frame it shows:
// walk_update shows a frame only when it differs from this one, and show_kept takes this one's
// record as the current look.
void BodyStep::set_frame(std::int64_t frame) {
	frame_ = frame;
}

void BodyStep::set_texture(bind::ObjectRef texture) {
	texture_id_ = bind::instance_id_of(texture.get());
}

void BodyStep::set_lift(bind::Vector2 lift) {
	lift_ = lift;
}

// The told scale starts as NaN, which equals nothing, so the first tell that reaches the
// comparison counts as a look change.
void BodyStep::set_draw_scale(double scale) {
	draw_scale_ = scale;
}

void BodyStep::set_gesture_offset(bind::Vector2 offset) {
	gesture_offset_ = offset;
}

void BodyStep::set_plain(bool plain) {
	plain_ = plain;
}

void BodyStep::wake() {
	plain_ = false;
}

std::int64_t BodyStep::last_path() const {
	return last_path_;
}

// A frame restored from the cache leaves this value alone, so it can belong to an earlier frame
// than last_path does.
std::int64_t BodyStep::last_keep() const {
	return last_keep_;
}

void BodyStep::step(double delta) {
	if (GDExtensionObjectPtr current = view()) {
		step_view(delta, current);
	}
}

void BodyStep::step_view(double delta, GDExtensionObjectPtr view) {
	if (plain_) {
		walk_update(delta, view);
	} else {
		last_path_ = PATH_SCRIPT;
		bind::engine_method::object_call(view, names_.step_frame, { bind::Variant(delta) });
	}
	// Looks the view up again: a hook may have detached or freed it.
	tell();
}

// Includes the time spent in the view's hooks and in the followers' callables.
std::int64_t BodyStep::timed_step(double delta) {
	using Clock = std::chrono::steady_clock;
	const Clock::time_point start = Clock::now();
	step(delta);
	return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

void BodyStep::bind_methods(bind::ClassBinder<BodyStep> &binder) {
	binder.method<&BodyStep::attach>("attach", { "view" });
	// A script that drives the walk itself calls sample first, then stride on WALKED or still on
	// STILL, because stride adds the distance that sample stored.
	binder.method<&BodyStep::sample>("sample", { "at" });
	binder.method<&BodyStep::start_walk>("start_walk", { "cycle_px" });
	binder.method<&BodyStep::stride>("stride");
	binder.method<&BodyStep::still>("still", { "delta" });
	binder.method<&BodyStep::clear_walk>("clear_walk");
	binder.method<&BodyStep::walk_cycle_px>("walk_cycle_px");
	binder.method<&BodyStep::set_walk_shape>("set_walk_shape", { "count", "durations", "cycle_ms", "look_facing" });
	binder.method<&BodyStep::forget_kept>("forget_kept");
	binder.method<&BodyStep::set_frame>("set_frame", { "frame" });
	binder.method<&BodyStep::set_texture>("set_texture", { "texture" });
	binder.method<&BodyStep::set_lift>("set_lift", { "lift" });
	binder.method<&BodyStep::set_draw_scale>("set_draw_scale", { "scale" });
	binder.method<&BodyStep::set_gesture_offset>("set_gesture_offset", { "offset" });
	binder.method<&BodyStep::set_plain>("set_plain", { "plain" });
	binder.method<&BodyStep::wake>("wake");
	binder.method<&BodyStep::add_follower>("add_follower", { "on_look", "on_move" });
	binder.method<&BodyStep::drop_follower>("drop_follower", { "follower" });
	binder.method<&BodyStep::quiet_moves_inside>("quiet_moves_inside", { "region" });
	binder.method<&BodyStep::tell>("tell");
	binder.method<&BodyStep::look_followers>("look_followers");
	binder.method<&BodyStep::step>("step", { "delta" });
	binder.method<&BodyStep::timed_step>("timed_step", { "delta" });
	binder.method<&BodyStep::last_path>("last_path");
	binder.method<&BodyStep::last_keep>("last_keep");

	binder.constant("FIRST_SAMPLE", FIRST_SAMPLE);
	binder.constant("STILL", STILL);
	binder.constant("WALKED", WALKED);
	binder.constant("NO_FRAME", NO_FRAME);
	binder.constant("STOP_EASE_MS", STOP_EASE_MS);
	binder.constant("PATH_SCRIPT", PATH_SCRIPT);
	binder.constant("PATH_STILL", PATH_STILL);
	binder.constant("PATH_STOPPED", PATH_STOPPED);
	binder.constant("PATH_KEPT", PATH_KEPT);
	binder.constant("PATH_SHOWN_UNKEPT", PATH_SHOWN_UNKEPT);
	binder.constant("PATH_SHOWN_FROM_UNKEPT", PATH_SHOWN_FROM_UNKEPT);
	binder.constant("PATH_SHOWN_WEARING", PATH_SHOWN_WEARING);
	binder.constant("KEEP_NONE", KEEP_NONE);
	binder.constant("KEEP_KEPT", KEEP_KEPT);
	binder.constant("KEEP_NO_RECORD", KEEP_NO_RECORD);
	binder.constant("KEEP_MASKED", KEEP_MASKED);
	binder.constant("KEEP_WEARING", KEEP_WEARING);
}

} // namespace qm::client_native
