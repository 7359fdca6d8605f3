// Walk stepping: the distance the view moved, turned into progress through a
// walk cycle of cycle_px pixels and into the frame that belongs to it.
#include <algorithm>
#include <cmath>

#include "body/body_step.hpp"

namespace qm::client_native {

namespace {

// Moves of this many pixels or less count as standing still.
constexpr double kStillPx = 0.05;
// Milliseconds without movement after which a walk stops.
constexpr double kStopEaseMs = BodyStep::STOP_EASE_MS;

double widened_distance(bind::Vector2 from, bind::Vector2 to) {
	return static_cast<double>(from.distance_to(to));
}

// floor(value) as an int64 for a finite value in [0, 2^63); a value that
// rounding carried to 2^63 or beyond is held just below it.
std::int64_t floor_to_index(double value) {
	constexpr double kLimit = 9223372036854775808.0;
	return static_cast<std::int64_t>(std::floor(std::min(value, std::nextafter(kLimit, 0.0))));
}

} // namespace

void BodyStep::forget_window() {
	window_lo_px_ = kInfPx;
	window_hi_px_ = -kInfPx;
}

std::int64_t BodyStep::sample(bind::Vector2 at) {
	if (!has_sample_) {
		has_sample_ = true;
		sample_at_ = at;
		return FIRST_SAMPLE;
	}
	const double moved = widened_distance(at, sample_at_);
	last_move_px_ = moved;
	sample_at_ = at;
	return moved > kStillPx ? WALKED : STILL;
}

bool BodyStep::still(double delta) {
	const double still_for = delta * 1000.0 + still_ms_;
	if (still_for < kStopEaseMs) {
		still_ms_ = still_for;
		return false;
	}
	walked_px_ = 0.0;
	still_ms_ = 0.0;
	return true;
}

std::int64_t BodyStep::stride() {
	still_ms_ = 0.0;
	if (frame_count_ <= 1) {
		return NO_FRAME;
	}
	const double walked = std::fmod(walked_px_ + last_move_px_, cycle_px_);
	walked_px_ = walked;
	if (window_lo_px_ < walked && walked < window_hi_px_) {
		return window_frame_;
	}
	// A cycle that is not a positive, finite length (0 on a new body), or a
	// walked distance that is not finite, has no frame: the fraction of the
	// cycle would be NaN or infinite.
	if (!(cycle_px_ > 0.0 && std::isfinite(cycle_px_) && std::isfinite(walked))) {
		return NO_FRAME;
	}
	const std::int64_t frame = frame_at(walked / cycle_px_);
	const auto [start, end] = frame_window(frame);
	const auto cycle = static_cast<float>(cycle_px_);
	const double margin = cycle_px_ * 0.000001;
	window_frame_ = frame;
	window_lo_px_ = static_cast<double>(cycle * start) + margin;
	window_hi_px_ = static_cast<double>(cycle * end) - margin;
	return frame;
}

bool BodyStep::timed_frames() const {
	return cycle_ms_ > 0.0 && static_cast<std::int64_t>(durations_.size()) == frame_count_;
}

// The fraction lies in [0, 1]: stride looks frames up only for a finite
// walked distance inside a positive, finite cycle.
std::int64_t BodyStep::frame_at(double fraction) const {
	if (!timed_frames()) {
		return floor_to_index(static_cast<double>(frame_count_) * fraction) % frame_count_;
	}
	double left_ms = fraction * cycle_ms_;
	for (std::size_t i = 0; i < durations_.size(); ++i) {
		left_ms -= std::max(durations_[i], 0);
		if (left_ms < 0.0) {
			return static_cast<std::int64_t>(i);
		}
	}
	return frame_count_ - 1;
}

std::pair<float, float> BodyStep::frame_window(std::int64_t frame) const {
	if (!timed_frames()) {
		const auto count = static_cast<float>(frame_count_);
		return { static_cast<float>(frame) / count, static_cast<float>(frame + 1) / count };
	}
	double start_ms = 0.0;
	for (std::int64_t i = 0; i < frame; ++i) {
		start_ms += std::max(durations_[static_cast<std::size_t>(i)], 0);
	}
	const double end_ms = start_ms + std::max(durations_[static_cast<std::size_t>(frame)], 0);
	const auto cycle = static_cast<float>(cycle_ms_);
	return { static_cast<float>(start_ms) / cycle, static_cast<float>(end_ms) / cycle };
}

void BodyStep::walk_update(double delta, GDExtensionObjectPtr view) {
	last_path_ = PATH_STILL;
	const bind::Vector2 position = bind::engine_method::node_2d_get_global_position(view);
	if (!has_sample_) {
		sample_at_ = position;
		has_sample_ = true;
	} else {
		const double moved = widened_distance(position, sample_at_);
		last_move_px_ = moved;
		sample_at_ = position;
		if (moved > kStillPx) {
			const std::int64_t frame = stride();
			if (frame != NO_FRAME && frame != frame_) {
				show_frame(frame);
			}
			return;
		}
	}
	if (!still(delta)) {
		return;
	}
	// Still long enough: the walk stops and the view's script takes over.
	plain_ = false;
	last_path_ = PATH_STOPPED;
	bind::engine_method::object_call(view, names_.stop_walk, {});
}

} // namespace qm::client_native
