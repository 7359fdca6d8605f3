// One BodyFrames pass over N plain bodies through the engine boundary, in
// two cases: views standing still (the common frame) and views walking, every
// frame change restored from the kept cache. Reported per body and pass: the
// time and the engine interface calls, beside a floor measured in the same
// run, the bare interface calls that a pass cannot avoid for a body (looking
// its view up by id, its processing flag and its global position); for the
// walking case also the view's property sets, redraw requests and script
// calls. The body count varies, so that per-body costs can be seen not to
// grow with it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library_support.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/interface.hpp"
#include "qm_host/object.hpp"
#include "qm_host/scene.hpp"

namespace {

using qm::host::HostObject;
using qm::host::Variant;

// A view's script: plain properties that count the sets they receive.
class CountingProperties : public qm::host::ScriptProperties {
public:
	explicit CountingProperties(std::map<std::string, Variant> values) : values_(std::move(values)) {}

	std::optional<Variant> get(const std::string &name) const override {
		const auto found = values_.find(name);
		return found == values_.end() ? std::nullopt : std::optional<Variant>(found->second);
	}
	bool set(HostObject &, const std::string &name, const Variant &value) override {
		const auto found = values_.find(name);
		if (found == values_.end()) {
			return false;
		}
		found->second = value;
		++sets;
		return true;
	}

	std::int64_t sets = 0;

private:
	std::map<std::string, Variant> values_;
};

HostObject *new_object(const char *class_name) {
	HostObject *object = qm::host::instantiate(class_name);
	if (object == nullptr) {
		std::abort();
	}
	return object;
}

void call(HostObject *object, const char *method, const std::vector<Variant> &args) {
	const qm::host::CallOutcome outcome = qm::host::call_method(object, method, args, qm::host::CallPath::Ptr);
	if (outcome.refused || !outcome.errors.empty()) {
		std::fprintf(stderr, "%s refused: %s\n", method, outcome.call_error.c_str());
		std::abort();
	}
}

// N plain bodies on one BodyFrames node in the tree, each with its own view.
class WalkingCrowd {
public:
	explicit WalkingCrowd(std::int64_t count) {
		qm::bench::ensure_library();
		material_ = hold(new_object("RefCounted"));
		texture_ = hold(new_object("RefCounted"));
		look_ = hold(new_object("RefCounted"));
		qm::host::Dictionary no_mask;
		look_->script_properties = std::make_unique<CountingProperties>(std::map<std::string, Variant>{ { "mask", Variant(no_mask) }, { "sharp", Variant(material_) } });
		frames_ = new_object("BodyFrames");
		qm::host::enter_tree(*frames_);
		for (std::int64_t i = 0; i < count; ++i) {
			HostObject *view = new_object("Node2D");
			auto properties = std::make_unique<CountingProperties>(std::map<std::string, Variant>{
					{ "_frame_index", Variant(std::int64_t(0)) }, { "_frame_look", Variant(look_) }, { "_sprite_texture", Variant(texture_) }, { "_feet_correction", Variant(0.0) } });
			view_scripts_.push_back(properties.get());
			view->script_properties = std::move(properties);
			for (const char *hook : { "_show_walk_frame", "_step_frame", "_stop_walk" }) {
				view->script_methods[hook] = [this](HostObject &, const std::vector<Variant> &, GDExtensionCallError &) {
					++script_calls_;
					return Variant();
				};
			}
			view->material = Variant(material_);
			view->processing = true;
			HostObject *body = new_object("BodyStep");
			call(body, "attach", { Variant(view) });
			call(body, "set_plain", { Variant(true) });
			call(frames_, "add", { Variant(body) });
			// The node holds the body: the call's Variant took its first reference.
			views_.push_back(view);
			bodies_.push_back(body);
		}
		// The first pass samples where each view stands.
		qm::host::process_frame(0.0);
	}

	~WalkingCrowd() {
		for (HostObject *view : views_) {
			qm::host::destroy_object(view);
		}
		qm::host::destroy_object(frames_);
		held_.clear();
	}

	// Walks until every body has kept all four frames of a 32 px cycle, then
	// takes a timed shape of the same frames in which frame 0 (the one the
	// view is said to show) is never chosen: from then on, each 10 px step
	// changes the frame and restores it from the kept cache.
	void keep_every_frame() {
		each_body([](HostObject *body) {
			call(body, "set_walk_shape", { Variant(std::int64_t(4)), Variant(qm::host::PackedInt32Array()), Variant(0.0), Variant(std::int64_t(0)) });
			call(body, "start_walk", { Variant(32.0) });
			call(body, "set_frame", { Variant(std::int64_t(1)) });
		});
		for (int step = 0; step < 4; ++step) {
			walk(8.0f);
		}
		each_body([](HostObject *body) { call(body, "set_frame", { Variant(std::int64_t(0)) }); });
		walk(8.0f);
		each_body([](HostObject *body) {
			call(body, "set_walk_shape", { Variant(std::int64_t(4)), Variant(qm::host::PackedInt32Array(std::vector<std::int32_t>{ 0, 100, 100, 100 })), Variant(300.0), Variant(std::int64_t(0)) });
			call(body, "start_walk", { Variant(30.0) });
		});
	}

	void move_views(float by) {
		for (HostObject *view : views_) {
			view->global_position.x += by;
		}
	}

	void walk(float by) {
		move_views(by);
		qm::host::process_frame(0.0);
	}

	// The bare interface calls for every view: lookup, processing, position.
	void floor_pass() const {
		static const auto lookup = qm::host::get_proc<GDExtensionInterfaceObjectGetInstanceFromId>("object_get_instance_from_id");
		static const auto ptrcall = qm::host::get_proc<GDExtensionInterfaceObjectMethodBindPtrcall>("object_method_bind_ptrcall");
		static const GDExtensionMethodBindPtr is_processing = method_bind("Node", "is_processing", 36873697);
		static const GDExtensionMethodBindPtr position = method_bind("Node2D", "get_global_position", 3341600327);
		for (const HostObject *view : views_) {
			GDExtensionObjectPtr object = lookup(view->id);
			GDExtensionBool processing = 0;
			ptrcall(is_processing, object, nullptr, &processing);
			if (processing) {
				qm::host::Vector2 at;
				ptrcall(position, object, nullptr, &at);
				benchmark::DoNotOptimize(at);
			}
		}
	}

	std::int64_t last_path_of_all() const {
		std::int64_t path = -1;
		for (HostObject *body : bodies_) {
			const std::int64_t own = qm::host::call_method(body, "last_path", {}, qm::host::CallPath::Ptr).result.as<std::int64_t>();
			path = path == -1 || path == own ? own : -2;
		}
		return path;
	}

	std::int64_t property_sets() const {
		std::int64_t sets = 0;
		for (const CountingProperties *script : view_scripts_) {
			sets += script->sets;
		}
		return sets;
	}
	std::int64_t redraws() const {
		std::int64_t redraws = 0;
		for (const HostObject *view : views_) {
			redraws += view->redraw_requests;
		}
		return redraws;
	}
	std::int64_t script_calls() const { return script_calls_; }
	double count() const { return static_cast<double>(views_.size()); }

private:
	template <typename Action>
	void each_body(Action action) {
		for (HostObject *body : bodies_) {
			action(body);
		}
	}

	// Held as a script's variable holds what new() gives it.
	HostObject *hold(HostObject *object) {
		held_.emplace_back(object);
		return object;
	}

	static GDExtensionMethodBindPtr method_bind(const char *class_name, const char *method, std::int64_t hash) {
		const qm::host::StringName cls(class_name), name(method);
		return qm::host::get_proc<GDExtensionInterfaceClassdbGetMethodBind>("classdb_get_method_bind")(&cls, &name, hash);
	}

	HostObject *material_ = nullptr;
	HostObject *texture_ = nullptr;
	HostObject *look_ = nullptr;
	HostObject *frames_ = nullptr;
	std::vector<HostObject *> views_;
	std::vector<HostObject *> bodies_;
	std::vector<CountingProperties *> view_scripts_;
	std::vector<Variant> held_;
	std::int64_t script_calls_ = 0;
};

// Times each pass (and only the pass), counts its interface calls, and
// reports both per body beside the floor.
template <typename BetweenPasses>
void run_passes(benchmark::State &state, WalkingCrowd &crowd, BetweenPasses between) {
	const double floor_pass_ns = qm::bench::average_ns([&] { crowd.floor_pass(); });
	double pass_ns = 0.0;
	std::int64_t calls = 0;
	for (auto _ : state) {
		between();
		calls += qm::bench::interface_calls([&] {
			const auto start = std::chrono::steady_clock::now();
			qm::host::process_frame(0.0);
			pass_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
		});
	}
	const double passes = static_cast<double>(state.iterations());
	qm::bench::report_against_floor(state, pass_ns / passes, floor_pass_ns, crowd.count());
	state.counters["interface_calls_per_body"] = static_cast<double>(calls) / passes / crowd.count();
	state.counters["floor_interface_calls_per_body"] = 3;
}

// Views standing still; a zero delta keeps the still time below the stop,
// so every body stays plain and still in every pass.
void BM_BodyFramesPassStill(benchmark::State &state) {
	WalkingCrowd crowd(state.range(0));
	run_passes(state, crowd, [] {});
	if (crowd.last_path_of_all() != 1) {
		state.SkipWithError("the bodies did not stay plain and still");
	}
}
BENCHMARK(BM_BodyFramesPassStill)->Arg(100)->Arg(1000);

// Views walking 10 px a pass: every pass changes each body's frame and
// restores it from the kept cache.
void BM_BodyFramesPassWalkingKept(benchmark::State &state) {
	WalkingCrowd crowd(state.range(0));
	crowd.keep_every_frame();
	const std::int64_t sets_before = crowd.property_sets();
	const std::int64_t redraws_before = crowd.redraws();
	const std::int64_t scripts_before = crowd.script_calls();
	run_passes(state, crowd, [&] { crowd.move_views(10.0f); });
	const double per_pass = static_cast<double>(state.iterations()) * crowd.count();
	state.counters["property_sets_per_body"] = static_cast<double>(crowd.property_sets() - sets_before) / per_pass;
	state.counters["redraws_per_body"] = static_cast<double>(crowd.redraws() - redraws_before) / per_pass;
	state.counters["script_calls_per_body"] = static_cast<double>(crowd.script_calls() - scripts_before) / per_pass;
	if (crowd.last_path_of_all() != 3) {
		state.SkipWithError("the frames were not restored from the kept cache");
	}
}
BENCHMARK(BM_BodyFramesPassWalkingKept)->Arg(100)->Arg(1000);

} // namespace
