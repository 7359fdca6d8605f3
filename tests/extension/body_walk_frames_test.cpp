// The walk frame that BodyStep.stride chooses, against a reference written
// here that looks the frame up afresh for every walked distance. stride keeps
// the window of the frame it chose and answers from it while the distance
// stays inside; the distances below cross every frame border from both sides
// just inside and just outside the window's margin, so a window that reaches
// over a border, or a frame lookup that counts durations otherwise, shows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"

namespace qm::test {
namespace {

struct WalkShape {
	const char *name;
	std::int64_t count;
	std::vector<std::int32_t> durations;
	double cycle_ms;
};

bool timed(const WalkShape &shape) {
	return shape.cycle_ms > 0.0 && static_cast<std::int64_t>(shape.durations.size()) == shape.count;
}

// The frame at a fraction of the cycle, by the plain rule.
std::int64_t reference_frame(const WalkShape &shape, double fraction) {
	if (shape.count <= 1) {
		return -1;
	}
	if (!timed(shape)) {
		return static_cast<std::int64_t>(std::floor(static_cast<double>(shape.count) * fraction)) % shape.count;
	}
	double left_ms = fraction * shape.cycle_ms;
	for (std::size_t i = 0; i < shape.durations.size(); ++i) {
		left_ms -= std::max(shape.durations[i], 0);
		if (left_ms < 0.0) {
			return static_cast<std::int64_t>(i);
		}
	}
	return shape.count - 1;
}

// Where the frames start, as fractions of the cycle.
std::vector<double> frame_starts(const WalkShape &shape) {
	std::vector<double> starts;
	if (!timed(shape)) {
		for (std::int64_t i = 1; i < shape.count; ++i) {
			starts.push_back(static_cast<double>(i) / static_cast<double>(shape.count));
		}
		return starts;
	}
	double start_ms = 0.0;
	for (const std::int32_t duration : shape.durations) {
		start_ms += std::max(duration, 0);
		starts.push_back(start_ms / shape.cycle_ms);
	}
	return starts;
}

// Distances in the order they are walked: near each border, on either side,
// each preceded by a distance well inside the frame on one side of it, so
// that this frame's window is the one asked (the frame's stretch narrowed by
// a millionth of the cycle at each end); then spread distances.
std::vector<float> walked_distances(const WalkShape &shape, double cycle_px) {
	const double margin = cycle_px * 0.000001;
	std::vector<float> distances = { 0.0f };
	const auto walk = [&](double at) {
		if (at >= 0.0 && at < cycle_px) {
			distances.push_back(static_cast<float>(at));
		}
	};
	for (const double start : frame_starts(shape)) {
		const double border = start * cycle_px;
		const auto nearest = static_cast<float>(border);
		for (const double inside : { -4.0, 4.0 }) {
			for (const double near : { border - 0.25 * margin, border - 0.1 * margin, border + 0.1 * margin, border + 0.25 * margin,
						 static_cast<double>(std::nextafter(nearest, 0.0f)), static_cast<double>(nearest),
						 static_cast<double>(std::nextafter(nearest, std::numeric_limits<float>::infinity())) }) {
				walk(border + inside * margin);
				walk(near);
			}
		}
	}
	distances.push_back(static_cast<float>(cycle_px - 0.25 * margin));
	std::mt19937 random(20251);
	for (int i = 0; i < 64; ++i) {
		distances.push_back(static_cast<float>(cycle_px * static_cast<double>(random() % 1000003) / 1000003.0));
	}
	return distances;
}

class BodyWalkFramesTest : public LibraryTest {
protected:
	Variant call_ok(host::HostObject *body, const std::string &method, const std::vector<Variant> &args) {
		const host::CallOutcome outcome = host::call_method(body, method, args, host::CallPath::Variant);
		EXPECT_FALSE(outcome.refused) << method << ": " << outcome.call_error;
		return outcome.result;
	}
};

TEST_F(BodyWalkFramesTest, StrideChoosesTheFrameThatAFreshLookupChooses) {
	const std::vector<WalkShape> shapes = {
		{ "four equal frames", 4, {}, 0.0 },
		{ "three equal frames", 3, {}, 0.0 },
		{ "sixteen equal frames", 16, {}, 0.0 },
		{ "ten equal frames", 10, {}, 0.0 },
		{ "eleven equal frames", 11, {}, 0.0 },
		{ "twelve equal frames", 12, {}, 0.0 },
		{ "one frame", 1, {}, 0.0 },
		{ "timed, a negative third frame", 4, { 100, 50, -1, 50 }, 200.0 },
		{ "timed, a negative second frame", 4, { 100, -100, 50, 50 }, 200.0 },
		{ "timed, a negative first frame", 3, { -50, 100, 100 }, 200.0 },
		{ "timed, zero frames first and between", 4, { 0, 100, 0, 100 }, 200.0 },
		{ "timed, a zero last frame", 4, { 50, 50, 50, 0 }, 200.0 },
		{ "timed, below the cycle time", 4, { 50, 50, 50, 10 }, 200.0 },
		{ "timed, above the cycle time", 4, { 100, 100, 100, 100 }, 200.0 },
		{ "timed, uneven", 5, { 13, 170, 1, 29, 87 }, 300.0 },
		{ "fewer durations than frames: equal", 4, { 100, 50, 50 }, 200.0 },
		{ "more durations than frames: equal", 4, { 100, 50, 50, 50, 50 }, 200.0 },
		{ "no cycle time: equal", 4, { 100, 50, -1, 50 }, 0.0 },
		{ "a negative cycle time: equal", 2, { 150, 50 }, -200.0 },
	};
	host::HostObject *body = host::instantiate("BodyStep");
	ASSERT_NE(body, nullptr);
	std::vector<std::string> wrong;
	for (const WalkShape &shape : shapes) {
		// With 73.52, 149.74 and 305.14 px over ten, eleven and twelve frames,
		// a border taken in float32 lies more than a ten-millionth of the
		// cycle off the exact one: a narrower margin would reach over it.
		for (const double cycle_px : { 200.0, 33.3, 73.52, 149.74, 305.14 }) {
			call_ok(body, "set_walk_shape", { Variant(shape.count), Variant(host::PackedInt32Array(shape.durations)), Variant(shape.cycle_ms), Variant(std::int64_t{ -1 }) });
			call_ok(body, "start_walk", { Variant(cycle_px) });
			for (const float at : walked_distances(shape, cycle_px)) {
				call_ok(body, "clear_walk", {});
				call_ok(body, "sample", { Variant(host::Vector2{ 0.0f, 0.0f }) });
				call_ok(body, "sample", { Variant(host::Vector2{ at, 0.0f }) });
				const Variant frame = call_ok(body, "stride", {});
				const float moved = std::sqrt(at * at + 0.0f * 0.0f);
				const double walked = std::fmod(static_cast<double>(moved), cycle_px);
				const std::int64_t expected = reference_frame(shape, walked / cycle_px);
				if (frame.type() != GDEXTENSION_VARIANT_TYPE_INT || frame.as<std::int64_t>() != expected) {
					std::ostringstream text;
					text.precision(9);
					text << shape.name << ", cycle " << cycle_px << " px, walked " << at << " px: frame "
						 << (frame.type() == GDEXTENSION_VARIANT_TYPE_INT ? frame.as<std::int64_t>() : -99) << ", expected " << expected;
					wrong.push_back(text.str());
				}
			}
		}
	}
	host::release_object(body);
	EXPECT_TRUE(wrong.empty()) << wrong.size() << " distances, the first: " << wrong.front();
}

} // namespace
} // namespace qm::test
