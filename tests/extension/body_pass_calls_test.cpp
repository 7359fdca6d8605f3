// What a pass of BodyFrames costs in engine interface calls once every engine
// method it uses has been found: a fixed count for the pass and a fixed count
// for each body, the figures that the benchmarks report beside their floor
// (a view's lookup, its processing flag and its global position).
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/requests.hpp"
#include "qm_host/scene.hpp"

namespace qm::test {
namespace {

class BodyPassCallsTest : public LibraryTest {
protected:
	void TearDown() override {
		host::release_named_objects();
		LibraryTest::TearDown();
	}

	// A BodyFrames node in the tree stepping `count` plain bodies, each with
	// a processing view that wears the material of the look it shows; the
	// first pass samples where each view stands.
	static void make_crowd(int count) {
		run_case(R"({"new": "RefCounted", "id": "mat"})");
		run_case(R"({"new": "RefCounted", "id": "tex"})");
		run_case(R"({"new": "RefCounted", "id": "look", "script": {"properties": {"mask": {}, "sharp": {"$object": "mat"}}}})");
		run_case(R"({"new": "BodyFrames", "id": "frames"})");
		run_case(R"({"enter_tree": "frames"})");
		for (int i = 0; i < count; ++i) {
			const std::string view = "\"view" + std::to_string(i) + "\"";
			const std::string body = "\"body" + std::to_string(i) + "\"";
			run_case(R"({"new": "Node2D", "id": )" + view + R"(, "script": {"methods": ["_show_walk_frame", "_step_frame", "_stop_walk"], "properties": {"_frame_index": 0, "_frame_look": {"$object": "look"}, "_sprite_texture": {"$object": "tex"}, "_feet_correction": 0.0}}})");
			run_case(R"({"on": )" + view + R"(, "set": {"material": {"$object": "mat"}, "processing": true}})");
			run_case(R"({"new": "BodyStep", "id": )" + body + "}");
			run_case(R"({"on": )" + body + R"(, "call": "attach", "args": [{"$object": )" + view + "}]}");
			run_case(R"({"on": )" + body + R"(, "call": "set_plain", "args": [true]})");
			run_case(R"({"on": "frames", "call": "add", "args": [{"$object": )" + body + "}]}");
		}
		host::process_frame(0.0);
	}

	static std::int64_t pass_calls() {
		host::reset_call_counts();
		host::process_frame(0.0);
		return host::total_call_count();
	}

	// Every view moves to x; then a pass.
	static void walk_to(int count, double x) {
		for (int i = 0; i < count; ++i) {
			run_case(R"({"on": "view)" + std::to_string(i) + R"(", "set": {"global_position": {"$vector2": [)" + std::to_string(x) + ", 0]}}}");
		}
		host::process_frame(0.0);
	}

	static void each_body(int count, const std::string &call) {
		for (int i = 0; i < count; ++i) {
			run_case(R"({"on": "body)" + std::to_string(i) + R"(", )" + call + "}");
		}
	}

	// The pass's own calls and each body's, from a pass over every body and
	// one after all but the first have left the node.
	static std::pair<std::int64_t, std::int64_t> pass_and_body_calls(int count, const std::function<void()> &before_pass) {
		before_pass();
		const std::int64_t all = pass_calls();
		for (int i = 1; i < count; ++i) {
			run_case(R"({"on": "frames", "call": "remove", "args": [{"$object": "body)" + std::to_string(i) + R"("}]})");
		}
		before_pass();
		const std::int64_t one = pass_calls();
		const std::int64_t per_body = (all - one) / (count - 1);
		EXPECT_EQ(all - one, per_body * (count - 1));
		return { one - per_body, per_body };
	}
};

// The pass asks whether its begin and end callables are valid and reads the
// engine's frame count (3); a still body's view is looked up, and its
// processing flag and position are read (3).
TEST_F(BodyPassCallsTest, AStillPlainBodyCostsThreeCallsAPass) {
	make_crowd(3);
	pass_calls(); // every engine method has been used once
	const auto [pass, per_body] = pass_and_body_calls(3, [] {});
	EXPECT_EQ(pass, 3);
	EXPECT_EQ(per_body, 3);
	run_case(R"({"on": "body0", "call": "last_path", "expect": {"result": 1}})");
}

// A walking body whose every frame change is restored from the kept cache,
// from its second such pass on: besides the view's lookup, processing flag
// and position (3), the worn material is read, its type taken, converted
// and its id read, and the Variant made for it released (7); four property
// sets, each after a lookup of the view, with the frame index made and
// released (10); a redraw after a lookup (2). No script is called.
TEST_F(BodyPassCallsTest, AWalkingBodyRestoredFromItsKeptFramesCostsTwentyTwoCallsAPass) {
	constexpr int kBodies = 3;
	make_crowd(kBodies);
	// Walk until every body has kept all four frames of a 32 px cycle, then
	// take a timed shape in which frame 0 (the one the view is said to show)
	// is never chosen: each 10 px step then changes the frame.
	each_body(kBodies, R"("call": "set_walk_shape", "args": [4, {"$int32s": []}, 0.0, 0])");
	each_body(kBodies, R"("call": "start_walk", "args": [32.0])");
	each_body(kBodies, R"("call": "set_frame", "args": [1])");
	double x = 0.0;
	for (int i = 0; i < 4; ++i) {
		walk_to(kBodies, x += 8.0);
	}
	each_body(kBodies, R"("call": "set_frame", "args": [0])");
	walk_to(kBodies, x += 8.0);
	each_body(kBodies, R"("call": "set_walk_shape", "args": [4, {"$int32s": [0, 100, 100, 100]}, 300.0, 0])");
	each_body(kBodies, R"("call": "start_walk", "args": [30.0])");
	walk_to(kBodies, x += 10.0); // the first restoring pass finds the methods it uses
	run_case(R"({"on": "body0", "call": "last_path", "expect": {"result": 3}})");
	for (int i = 0; i < kBodies; ++i) {
		run_case(R"({"record": "view)" + std::to_string(i) + R"("})");
	}

	const auto move_views = [&] {
		x += 10.0;
		for (int i = 0; i < kBodies; ++i) {
			run_case(R"({"on": "view)" + std::to_string(i) + R"(", "set": {"global_position": {"$vector2": [)" + std::to_string(x) + ", 0]}}}");
		}
	};
	const auto [pass, per_body] = pass_and_body_calls(kBodies, move_views);
	EXPECT_EQ(pass, 3);
	EXPECT_EQ(per_body, 22);
	run_case(R"({"on": "body0", "call": "last_path", "expect": {"result": 3}})");
	run_case(R"({"on": "view0", "get": ["redraw_requests"], "expect": {"result": {"redraw_requests": 3}}})");
	const Json record = host::answer_request(Json::parse(R"({"record": "view0"})"))["result"];
	ASSERT_EQ(record.size(), 8u) << record.dump();
	for (const Json &entry : record) {
		EXPECT_TRUE(entry.contains("set")) << "no script call: " << entry.dump();
	}
}

} // namespace
} // namespace qm::test
