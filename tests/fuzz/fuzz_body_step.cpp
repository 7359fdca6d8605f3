// Arbitrary bytes as a script's run of calls on walking bodies, their views,
// their followers and a BodyFrames node in the tree: walk shapes (frames of
// equal length or of given durations), cycles, facings, positions and deltas
// of any value (NaN, infinities, huge counts), frame looks with or without a
// mask and a sharp material, worn or not, looks whose sharp material getter
// reshapes a walk while a body records them, followers that report regions,
// drop followers or remove bodies while they are being told, and views,
// followers, bodies and the node freed at any point. Nothing may crash or
// trip a sanitizer, nothing may be printed, no allocation may exceed
// libFuzzer's limit, and once the run's objects are released none may remain.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/recording_script.hpp"
#include "qm_host/scene.hpp"

namespace {

using qm::test::fuzz_check;
using qm::host::HostObject;
using qm::host::Json;
using qm::host::Variant;

// Reads the input front to back; an exhausted input reads as zeros.
class Input {
public:
	Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

	bool done() const { return at_ >= size_; }
	std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
	std::size_t pick(std::size_t count) { return byte() % count; }
	bool flag() { return byte() & 1; }

	// Mostly telling values, sometimes any bits.
	double real() {
		static constexpr double kTelling[] = { 0.0, -0.0, 0.016, 0.1, 0.18, 1.0, 8.0, 32.0, -32.0, 1e300, -1e300, 5e-324,
			std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
		const std::size_t choice = byte();
		if (choice < std::size(kTelling)) {
			return kTelling[choice];
		}
		if (choice < 200) {
			return static_cast<double>(static_cast<std::int8_t>(byte())) * 0.5;
		}
		return raw<double>();
	}
	std::int64_t integer() {
		static constexpr std::int64_t kTelling[] = { -1, 0, 1, 2, 3, 4, 8, 63, 64, 1023, 1024, 1025, 1000000000000,
			std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() };
		const std::size_t choice = byte();
		if (choice < std::size(kTelling)) {
			return kTelling[choice];
		}
		if (choice < 200) {
			return static_cast<std::int8_t>(byte());
		}
		return raw<std::int64_t>();
	}
	qm::host::Vector2 vector() { return { static_cast<float>(real()), static_cast<float>(real()) }; }

private:
	template <typename T>
	T raw() {
		std::uint8_t bytes[sizeof(T)] = {};
		for (std::uint8_t &b : bytes) {
			b = byte();
		}
		T value;
		std::memcpy(&value, bytes, sizeof(T));
		return value;
	}

	const std::uint8_t *data_;
	std::size_t size_;
	std::size_t at_ = 0;
};

constexpr std::size_t kSlots = 3;

// The run's objects, as a script's variables hold them: bodies and looks by
// reference, nodes and followers by instance id (they may be freed).
struct Scene {
	std::array<Variant, kSlots> bodies;
	std::array<std::uint64_t, kSlots> views{};
	std::array<std::uint64_t, kSlots> followers{};
	std::array<Variant, kSlots> looks; // a look, a texture or a material
	std::array<Variant, kSlots> materials; // a look's sharp material, which views may wear
	std::uint64_t frames = 0;
	bool telling_again = false;

	HostObject *body(Input &in) { return bodies[in.pick(kSlots)].object(); }
	HostObject *view(Input &in) { return qm::host::object_from_id(views[in.pick(kSlots)]); }
	HostObject *follower(Input &in) { return qm::host::object_from_id(followers[in.pick(kSlots)]); }
	HostObject *node() { return qm::host::object_from_id(frames); }
	Variant object_or_null(HostObject *object) { return Variant(object); }
};

Variant call(Input &in, HostObject *object, const char *method, const std::vector<Variant> &args) {
	if (object == nullptr) {
		return Variant();
	}
	const qm::host::CallOutcome outcome = qm::host::call_method(object, method, args, in.flag() ? qm::host::CallPath::Ptr : qm::host::CallPath::Variant);
	fuzz_check(!outcome.refused && outcome.warnings.empty() && outcome.errors.empty());
	return outcome.result;
}

// A callable to one of a follower's methods, or an empty one.
Variant follower_callable(Scene &scene, Input &in) {
	static const char *const kMethods[] = { "look", "move", "meddle", "missing" };
	HostObject *follower = scene.follower(in);
	const char *method = kMethods[in.pick(std::size(kMethods))];
	return Variant(follower == nullptr ? qm::host::Callable() : qm::host::Callable(follower->id, qm::host::StringName(method)));
}

// Held as a script variable holds what new() gives it: the Variant takes the
// new object's first reference.
void make_body(Scene &scene, std::size_t slot) {
	HostObject *body = qm::host::instantiate("BodyStep");
	scene.bodies[slot] = Variant(body);
}

void make_view(Scene &scene, std::size_t slot) {
	HostObject *view = qm::host::instantiate("Node2D");
	qm::host::RecordingScript::attach(*view, Json::parse(R"({"methods": ["_step_frame", "_show_walk_frame", "_stop_walk"],
		"properties": {"_frame_index": 0, "_frame_look": null, "_sprite_texture": null, "_feet_correction": null}})"));
	view->processing = true;
	scene.views[slot] = view->id;
}

// A follower's move callable reports a region; its meddling callable does
// what the input says to the body list or the followers while it is told.
void make_follower(Scene &scene, Input &in, std::size_t slot) {
	HostObject *follower = qm::host::instantiate("Object");
	const std::size_t body_slot = in.pick(kSlots);
	const qm::host::Rect2 region{ in.vector(), in.vector() };
	const std::size_t action = in.pick(4);
	follower->script_methods["look"] = [](HostObject &, const std::vector<Variant> &, GDExtensionCallError &) { return Variant(); };
	follower->script_methods["move"] = [&scene, body_slot, region](HostObject &, const std::vector<Variant> &, GDExtensionCallError &) {
		if (HostObject *body = scene.bodies[body_slot].object()) {
			qm::host::call_method(body, "quiet_moves_inside", { Variant(region) }, qm::host::CallPath::Ptr);
		}
		return Variant();
	};
	follower->script_methods["meddle"] = [&scene, body_slot, action](HostObject &self, const std::vector<Variant> &, GDExtensionCallError &) {
		HostObject *body = scene.bodies[body_slot].object();
		HostObject *frames = scene.node();
		if (action == 0 && body != nullptr) {
			qm::host::call_method(body, "drop_follower", { Variant(&self) }, qm::host::CallPath::Variant);
		} else if (action == 1 && frames != nullptr) {
			qm::host::call_method(frames, "remove", { scene.bodies[body_slot] }, qm::host::CallPath::Variant);
		} else if (action == 2 && body != nullptr && !scene.telling_again) {
			// Once: a follower that told the body again from every notification
			// would recurse as deep as a script that did so.
			scene.telling_again = true;
			qm::host::call_method(body, "tell", {}, qm::host::CallPath::Ptr);
			scene.telling_again = false;
		} else if (HostObject *view = qm::host::object_from_id(scene.views[body_slot])) {
			qm::host::destroy_object(view);
		}
		return Variant();
	};
	scene.followers[slot] = follower->id;
}

void make_material(Scene &scene, std::size_t slot) {
	HostObject *material = qm::host::instantiate("RefCounted");
	scene.materials[slot] = Variant(material);
}

// A look whose "sharp" has a getter: reading it runs the script's code, which
// takes a body's facing away (so the body has no record slot any more), as a
// getter may while the body records the look.
class ReshapingLook : public qm::host::ScriptProperties {
public:
	ReshapingLook(std::unique_ptr<qm::host::ScriptProperties> plain, Scene &scene, std::size_t body_slot) :
			plain_(std::move(plain)), scene_(scene), body_slot_(body_slot) {}

	std::optional<Variant> get(const std::string &name) const override {
		HostObject *body = scene_.bodies[body_slot_].object();
		if (name == "sharp" && body != nullptr) {
			qm::host::call_method(body, "set_walk_shape", { Variant(std::int64_t(1)), Variant(qm::host::PackedInt32Array()), Variant(0.0), Variant(std::int64_t(-1)) },
					qm::host::CallPath::Ptr);
		}
		return plain_->get(name);
	}
	bool set(HostObject &self, const std::string &name, const Variant &value) override { return plain_->set(self, name, value); }

private:
	std::unique_ptr<qm::host::ScriptProperties> plain_;
	Scene &scene_;
	std::size_t body_slot_;
};

// One byte shapes the look: bit 0 set gives an empty mask, clear a non-empty
// one; bits 1-2 pick its sharp material (0: none, else a material slot); bit
// 3 gives "sharp" a getter that reshapes the walk of the body in the slot
// that bits 4-5 pick.
void make_look(Scene &scene, Input &in, std::size_t slot) {
	const std::uint8_t shape = in.byte();
	HostObject *look = qm::host::instantiate("RefCounted");
	scene.looks[slot] = Variant(look);
	const std::size_t sharp = (shape >> 1) % (kSlots + 1);
	qm::host::RecordingScript::attach(*look, Json{ { "properties", { { "mask", shape & 1 ? Json::object() : Json{ { "x", 1 } } }, { "sharp", nullptr } } } });
	if (sharp > 0) {
		qm::host::RecordingScript::of(*look)->assign("sharp", scene.materials[sharp - 1]);
	}
	if (shape & 8) {
		look->script_properties = std::make_unique<ReshapingLook>(std::move(look->script_properties), scene, (shape >> 4) % kSlots);
	}
}

void make_frames(Scene &scene) {
	HostObject *frames = qm::host::instantiate("BodyFrames");
	qm::host::enter_tree(*frames);
	scene.frames = frames->id;
}

void body_call(Scene &scene, Input &in) {
	HostObject *body = scene.body(in);
	switch (in.pick(16)) {
		case 0: call(in, body, "attach", { scene.object_or_null(scene.view(in)) }); break;
		case 1: call(in, body, "set_plain", { Variant(in.flag()) }); break;
		case 2: {
			// The low seven bits pick how many durations; the top bit makes
			// the frames timed: as many frames as durations.
			const std::uint8_t shape = in.byte();
			std::vector<std::int32_t> durations((shape & 0x7f) % 9);
			for (std::int32_t &duration : durations) {
				duration = static_cast<std::int32_t>(in.integer());
			}
			const std::int64_t count = shape & 0x80 ? static_cast<std::int64_t>(durations.size()) : in.integer();
			call(in, body, "set_walk_shape", { Variant(count), Variant(qm::host::PackedInt32Array(durations)), Variant(in.real()), Variant(in.integer()) });
			break;
		}
		case 3: call(in, body, "start_walk", { Variant(in.real()) }); break;
		case 4: call(in, body, in.flag() ? "step" : "timed_step", { Variant(in.real()) }); break;
		case 5: call(in, body, "sample", { Variant(in.vector()) }); break;
		case 6: call(in, body, in.flag() ? "stride" : "clear_walk", {}); break;
		case 7: call(in, body, "still", { Variant(in.real()) }); break;
		case 8: call(in, body, "set_frame", { Variant(in.integer()) }); break;
		case 9: call(in, body, "set_texture", { scene.looks[in.pick(kSlots)] }); break;
		case 10: call(in, body, in.flag() ? "set_lift" : "set_gesture_offset", { Variant(in.vector()) }); break;
		case 11:
			if (in.flag()) {
				call(in, body, "set_draw_scale", { Variant(in.real()) });
			} else {
				call(in, body, "forget_kept", {});
			}
			break;
		case 12: call(in, body, "add_follower", { follower_callable(scene, in), follower_callable(scene, in) }); break;
		case 13: call(in, body, "drop_follower", { scene.object_or_null(scene.follower(in)) }); break;
		case 14: call(in, body, "quiet_moves_inside", { Variant(qm::host::Rect2{ in.vector(), in.vector() }) }); break;
		default: call(in, body, in.flag() ? "tell" : "look_followers", {}); break;
	}
}

void scene_change(Scene &scene, Input &in) {
	const std::size_t slot = in.pick(kSlots);
	switch (in.pick(9)) {
		case 0:
			if (HostObject *view = scene.view(in)) {
				view->global_position = in.vector();
			}
			break;
		case 1:
			if (HostObject *view = scene.view(in)) {
				static const char *const kProperties[] = { "_frame_look", "_sprite_texture", "material", "_feet_correction" };
				const char *property = kProperties[in.pick(4)];
				// A look, a material or nothing.
				const std::size_t value = in.pick(2 * kSlots + 1);
				qm::host::set_property(*view, property, value < kSlots ? scene.looks[value] : value < 2 * kSlots ? scene.materials[value - kSlots] : Variant());
			}
			break;
		case 2:
			if (HostObject *view = qm::host::object_from_id(scene.views[slot])) {
				qm::host::destroy_object(view);
			} else {
				make_view(scene, slot);
			}
			break;
		case 3:
			if (HostObject *follower = qm::host::object_from_id(scene.followers[slot])) {
				qm::host::destroy_object(follower);
			} else {
				make_follower(scene, in, slot);
			}
			break;
		case 4:
			if (in.flag()) {
				scene.bodies[slot] = Variant();
			} else {
				make_body(scene, slot);
			}
			break;
		case 5: make_look(scene, in, slot); break;
		case 6: call(in, scene.node(), in.flag() ? "add" : "remove", { scene.bodies[slot] }); break;
		case 7: call(in, scene.node(), "set_phase", { follower_callable(scene, in), follower_callable(scene, in) }); break;
		default:
			if (HostObject *frames = scene.node()) {
				qm::host::destroy_object(frames);
			} else {
				make_frames(scene);
			}
			break;
	}
}

void release(Scene &scene) {
	for (Variant &body : scene.bodies) {
		body = Variant();
	}
	for (Variant &look : scene.looks) {
		look = Variant();
	}
	for (Variant &material : scene.materials) {
		material = Variant();
	}
	for (std::uint64_t id : scene.views) {
		qm::host::destroy_object(qm::host::object_from_id(id));
	}
	for (std::uint64_t id : scene.followers) {
		qm::host::destroy_object(qm::host::object_from_id(id));
	}
	qm::host::destroy_object(scene.node());
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	Input in(data, size);
	Scene scene;
	for (std::size_t slot = 0; slot < kSlots; ++slot) {
		make_material(scene, slot);
	}
	for (std::size_t slot = 0; slot < kSlots; ++slot) {
		make_body(scene, slot);
		make_view(scene, slot);
		make_follower(scene, in, slot);
		make_look(scene, in, slot);
	}
	make_frames(scene);
	while (!in.done()) {
		switch (in.pick(3)) {
			case 0: body_call(scene, in); break;
			case 1: scene_change(scene, in); break;
			default:
				for (std::size_t frames = 1 + in.pick(3); frames > 0; --frames) {
					qm::host::process_frame(in.real());
				}
				break;
		}
	}
	release(scene);
	fuzz_check(qm::host::live_objects().empty());
	fuzz_check(qm::host::messages().errors.empty() && qm::host::messages().warnings.empty());
}
