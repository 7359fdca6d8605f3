// Lifetimes around the body classes: the post-initialisation notification
// that the engine side of each instance receives, the clock of timed_step,
// and scenes of nodes, bodies, views and followers released in every order.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/interface.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_names.hpp"

namespace qm::test {
namespace {

class BodyLifecycleTest : public LibraryTest {
protected:
	static void run(const std::vector<std::string> &requests) {
		for (const std::string &request : requests) {
			run_case(request);
		}
	}
};

TEST_F(BodyLifecycleTest, TheEngineObjectReceivesThePostInitialisationNotificationOnlyWhenAsked) {
	const auto construct = host::get_proc<GDExtensionInterfaceClassdbConstructObject3>("classdb_construct_object3");
	for (const char *class_name : { "BodyStep", "BodyFrames" }) {
		SCOPED_TRACE(class_name);
		// A script's new(): the engine asks for the notification.
		host::HostObject *asked = host::instantiate(class_name);
		ASSERT_NE(asked, nullptr);
		EXPECT_EQ(asked->postinitialize_notifications, 1);
		host::discard_object(asked);
		// The interface's construct call: the engine does not ask.
		const host::StringName name(class_name);
		auto *unasked = static_cast<host::HostObject *>(construct(&name));
		ASSERT_NE(unasked, nullptr);
		EXPECT_EQ(unasked->class_name(), class_name);
		EXPECT_EQ(unasked->postinitialize_notifications, 0);
		host::discard_object(unasked);
	}
	EXPECT_TRUE(host::messages().errors.empty());
}

TEST_F(BodyLifecycleTest, TimedStepMeasuresTheWholeStepOnTheMonotonicClock) {
	host::HostObject *view = host::instantiate("Node2D");
	host::HostObject *body = host::instantiate("BodyStep");
	ASSERT_TRUE(view && body);
	view->script_methods["_step_frame"] = [](host::HostObject &, const std::vector<Variant> &, GDExtensionCallError &) {
		std::this_thread::sleep_for(std::chrono::milliseconds(3));
		return Variant();
	};
	ASSERT_FALSE(host::call_method(body, "attach", { Variant(view) }, host::CallPath::Ptr).refused);
	const auto before = std::chrono::steady_clock::now();
	const host::CallOutcome timed = host::call_method(body, "timed_step", { Variant(0.016) }, host::CallPath::Ptr);
	const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before).count();
	ASSERT_EQ(timed.result.type(), GDEXTENSION_VARIANT_TYPE_INT);
	EXPECT_GE(timed.result.as<std::int64_t>(), 3'000'000);
	EXPECT_LE(timed.result.as<std::int64_t>(), elapsed);
	// Without a view nothing is stepped, and the (short) time is still returned.
	host::destroy_object(view);
	const host::CallOutcome idle = host::call_method(body, "timed_step", { Variant(0.016) }, host::CallPath::Variant);
	ASSERT_EQ(idle.result.type(), GDEXTENSION_VARIANT_TYPE_INT);
	EXPECT_GE(idle.result.as<std::int64_t>(), 0);
	EXPECT_LT(idle.result.as<std::int64_t>(), 3'000'000);
	host::release_object(body);
}

// A walking plain body with kept frames, on a node in the tree, with a
// follower whose move callable reports a region.
const std::vector<std::string> kScene = {
	R"({"new": "BodyFrames", "id": "frames"})",
	R"({"enter_tree": "frames"})",
	R"({"new": "RefCounted", "id": "tex"})",
	R"({"new": "RefCounted", "id": "look", "script": {"properties": {"mask": {}, "sharp": null}}})",
	R"({"new": "Node2D", "id": "view", "script": {"methods": ["_step_frame", "_show_walk_frame", "_stop_walk"], "properties": {"_frame_index": 0, "_frame_look": {"$object": "look"}, "_sprite_texture": {"$object": "tex"}, "_feet_correction": null}}})",
	R"({"on": "view", "set": {"processing": true}})",
	R"({"new": "BodyStep", "id": "body"})",
	R"({"on": "body", "call": "attach", "args": [{"$object": "view"}]})",
	R"({"on": "body", "call": "set_walk_shape", "args": [4, {"$int32s": []}, 0.0, 0]})",
	R"({"on": "body", "call": "start_walk", "args": [32.0]})",
	R"({"on": "body", "call": "set_plain", "args": [true]})",
	R"({"new": "Object", "id": "follower", "script": {"methods": {"look": [], "move": [{"on": "body", "call": "quiet_moves_inside", "args": [{"$rect2": [0, 0, 8, 8]}]}]}}})",
	R"({"on": "body", "call": "add_follower", "args": [{"$callable": ["follower", "look"]}, {"$callable": ["follower", "move"]}]})",
	R"({"on": "frames", "call": "add", "args": [{"$object": "body"}]})",
	R"({"frames": 1, "delta": 0.016})",
	R"({"on": "view", "set": {"global_position": {"$vector2": [12, 0]}}})",
	R"({"frames": 1, "delta": 0.016})",
	R"({"on": "view", "set": {"global_position": {"$vector2": [20, 0]}}})",
	R"({"frames": 1, "delta": 0.016})",
};

TEST_F(BodyLifecycleTest, AScenesPartsCanBeReleasedInEveryOrder) {
	std::array<std::string, 4> order = { "body", "follower", "frames", "view" };
	do {
		SCOPED_TRACE(order[0] + ", " + order[1] + ", " + order[2] + ", " + order[3]);
		run(kScene);
		float x = 20.0f;
		for (const std::string &name : order) {
			run({ R"({"free": ")" + name + R"("})" });
			// The view walks on while it exists, so each frame shows or restores a frame.
			if (host::HostObject *view = host::named_object("view")) {
				x += 8.0f;
				view->global_position = host::Vector2{ x, 0.0f };
			}
			run({ R"({"frames": 1, "delta": 0.016})" });
		}
		host::release_named_objects();
		EXPECT_TRUE(host::live_objects().empty());
	} while (std::next_permutation(order.begin(), order.end()));
}

} // namespace
} // namespace qm::test
