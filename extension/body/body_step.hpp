// BodyStep: the walk-animation stepper that scripts attach to a character's
// view. A step either hands the frame to the view's script ("_step_frame")
// or, in plain mode, chooses the walk frame from the distance the view moved
// and has the view show it, restoring frames it kept where it can; every step
// ends by telling the followers of look and position changes.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class BodyFrames;

class BodyStep : public bind::Wrapped {
	QM_CLASS(BodyStep, RefCounted)

public:
	enum Sample : std::int64_t {
		FIRST_SAMPLE = 0,
		STILL = 1,
		WALKED = 2,
	};
	enum Frame : std::int64_t {
		NO_FRAME = -1,
	};
	enum Ease : std::int64_t {
		STOP_EASE_MS = 180,
	};
	enum Path : std::int64_t {
		PATH_SCRIPT = 0,
		PATH_STILL = 1,
		PATH_STOPPED = 2,
		PATH_KEPT = 3,
		PATH_SHOWN_UNKEPT = 4,
		PATH_SHOWN_FROM_UNKEPT = 5,
		PATH_SHOWN_WEARING = 6,
	};
	enum Keep : std::int64_t {
		KEEP_NONE = 0,
		KEEP_KEPT = 1,
		KEEP_NO_RECORD = 2,
		KEEP_MASKED = 3,
		KEEP_WEARING = 4,
	};

	// The kept-frame cache keeps nothing for a facing of kMaxKeptFacings or
	// more, nor for a walk of more than kMaxKeptFrames frames: no real walk
	// comes near either, and a script's value must not size the cache.
	static constexpr std::int64_t kMaxKeptFacings = 64;
	static constexpr std::int64_t kMaxKeptFrames = 1024;

	BodyStep() = default;

	void attach(bind::Node2DPtr view);
	std::int64_t sample(bind::Vector2 at);
	void start_walk(double cycle_px);
	std::int64_t stride();
	bool still(double delta);
	void clear_walk();
	double walk_cycle_px() const;
	void set_walk_shape(std::int64_t count, const bind::PackedInt32Array &durations, double cycle_ms, std::int64_t look_facing);
	void forget_kept();
	void set_frame(std::int64_t frame);
	void set_texture(bind::ObjectRef texture);
	void set_lift(bind::Vector2 lift);
	void set_draw_scale(double scale);
	void set_gesture_offset(bind::Vector2 offset);
	void set_plain(bool plain);
	void wake();
	void add_follower(const bind::Callable &on_look, const bind::Callable &on_move);
	void drop_follower(bind::ObjectRef follower);
	void quiet_moves_inside(bind::Rect2 region);
	void tell();
	bind::Array look_followers() const;
	void step(double delta);
	std::int64_t timed_step(double delta);
	std::int64_t last_path() const;
	std::int64_t last_keep() const;

	static void bind_methods(bind::ClassBinder<BodyStep> &binder);

private:
	friend class BodyFrames;

	// The hooks and properties the body reaches on its view and on the
	// frame look, named once per body.
	struct HookNames {
		bind::StringName step_frame{ "_step_frame" };
		bind::StringName show_walk_frame{ "_show_walk_frame" };
		bind::StringName stop_walk{ "_stop_walk" };
		bind::StringName frame_index{ "_frame_index" };
		bind::StringName frame_look{ "_frame_look" };
		bind::StringName sprite_texture{ "_sprite_texture" };
		bind::StringName feet_correction{ "_feet_correction" };
		bind::StringName material{ "material" };
		bind::StringName mask{ "mask" };
		bind::StringName sharp{ "sharp" };
	};

	// The look that the view showed for one walk frame. Records are shared
	// so that a restore keeps its record while scripts run in between.
	struct KeptFrame {
		bind::Variant look_value;
		bind::Variant texture_value;
		bind::Variant feet_value;
		bind::Variant sharp_value;
		std::uint64_t sharp_id = 0;
	};
	using KeptSlot = std::shared_ptr<const KeptFrame>;

	// The attached view, or null when none is attached or it no longer exists.
	GDExtensionObjectPtr view() const;
	// One step on a view that the caller has just looked up.
	void step_view(double delta, GDExtensionObjectPtr view);

	// Walk stepping.
	std::int64_t frame_at(double fraction) const;
	bool timed_frames() const;
	std::pair<float, float> frame_window(std::int64_t frame) const;
	void walk_update(double delta, GDExtensionObjectPtr view);
	void forget_window();

	// Kept frames.
	void show_frame(std::int64_t frame);
	KeptSlot *kept_slot(std::int64_t frame);
	std::int64_t show_kept(std::int64_t frame);
	std::int64_t record_frame(std::int64_t frame);
	std::uint64_t view_material_id() const;

	// Followers.
	void notify_followers(std::vector<bind::Callable> &list, bind::Vector2 position);
	void forget_quiet_region();
	bool look_unchanged() const;

	static constexpr float kInf = std::numeric_limits<float>::infinity();
	static constexpr double kInfPx = std::numeric_limits<double>::infinity();

	// What every step reads comes first, so that a still step touches few
	// cache lines of the body.
	// The view's instance id, 0 for none: the body neither owns nor
	// references its view, and looks it up each time it needs it.
	std::uint64_t view_id_ = 0;
	std::uint64_t first_process_frame_ = std::numeric_limits<std::uint64_t>::max();
	bool plain_ = false;
	bool has_sample_ = false;
	bool telling_ = false;
	bind::Vector2 sample_at_;
	double last_move_px_ = 0.0;
	double still_ms_ = 0.0;
	std::int64_t last_path_ = PATH_SCRIPT;
	std::vector<bind::Callable> on_look_callables_;

	const HookNames names_{};
	double walked_px_ = 0.0;
	std::int64_t frame_count_ = 1;
	std::vector<std::int32_t> durations_;
	double cycle_ms_ = 0.0;
	double cycle_px_ = 0.0;
	std::int64_t window_frame_ = 0;
	double window_lo_px_ = kInfPx;
	double window_hi_px_ = -kInfPx;
	std::int64_t look_facing_ = -1;
	std::vector<std::vector<KeptSlot>> kept_;
	std::int64_t frame_ = 0;
	std::uint64_t texture_id_ = 0;
	bind::Vector2 lift_;
	double draw_scale_ = 1.0;
	bind::Vector2 gesture_offset_;
	std::int64_t last_keep_ = KEEP_NONE;
	std::vector<bind::Callable> on_move_callables_;
	std::uint64_t told_texture_id_ = 0;
	bind::Vector2 told_lift_{ kInf, kInf };
	bind::Vector2 told_gesture_offset_{ kInf, kInf };
	double told_draw_scale_ = std::numeric_limits<double>::quiet_NaN();
	bind::Vector2 told_position_{ kInf, kInf };
	bind::Rect2 quiet_region_;
	bind::Vector2 quiet_anchor_{ kInf, kInf };
	std::int64_t quiet_reports_ = 0;
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::BodyStep::Sample)
QM_BIND_ENUM(qm::client_native::BodyStep::Frame)
QM_BIND_ENUM(qm::client_native::BodyStep::Ease)
QM_BIND_ENUM(qm::client_native::BodyStep::Path)
QM_BIND_ENUM(qm::client_native::BodyStep::Keep)
