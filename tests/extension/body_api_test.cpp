// The script API of BodyStep and BodyFrames as the engine receives it: each
// method's signature in binding order, the constants with their
// enumerations, and BodyFrames' engine virtual overrides.
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object.hpp"

namespace qm::test {
namespace {

// Appends the class after a slash only when the description names one, so an object argument reads
// "Object/Node2D" while a plain value stays "Vector2".
std::string type_text(const host::PropertyDescription &description) {
	const std::string type = host::variant_type_name(description.type);
	return description.class_name.empty() ? type : type + "/" + description.class_name;
}

// "name(argument: Type, ...) -> Type const", as the class registered it.
std::vector<std::string> signatures(const std::string &class_name) {
	std::vector<std::string> texts;
	// The lookup's result is dereferenced at once, so the class must already be registered when
	// this is called. The texts keep the order of its method list.
	for (const host::ExtensionMethod &method : host::find_extension_class(class_name)->methods) {
		std::string text = method.name + "(";
		for (std::size_t i = 0; i < method.arguments.size(); ++i) {
			text += (i == 0 ? "" : ", ") + method.arguments[i].name + ": " + type_text(method.arguments[i]);
			// Default values have no place in the text, so a method that gained one would still
			// match its expected line; this check catches it instead.
			EXPECT_TRUE(method.default_arguments.empty()) << method.name;
		}
		text += ")";
		// A method without a return value ends at the bracket, as "wake()" does, which keeps it
		// distinct from one that returns something.
		if (method.has_return) {
			text += " -> " + type_text(method.return_info);
		}
		texts.push_back(text + (method.is_const() ? " const" : "") + (method.is_static() ? " static" : ""));
	}
	return texts;
}

class BodyApiTest : public LibraryTest {};

TEST_F(BodyApiTest, BodyStepBindsItsMethodsInOrder) {
	// Comparing whole vectors makes a missing, extra, renamed or reordered method fail, so a
	// change to the bindings must be repeated here in the same position.
	EXPECT_EQ(signatures("BodyStep"), (std::vector<std::string>{
		"attach(view: Object/Node2D)",
		"sample(at: Vector2) -> int",
		"start_walk(cycle_px: float)",
		"stride() -> int",
		"still(delta: float) -> bool",
		"clear_walk()",
		"walk_cycle_px() -> float const",
		"set_walk_shape(count: int, durations: PackedInt32Array, cycle_ms: float, look_facing: int)",
		"forget_kept()",
		"set_frame(frame: int)",
		"set_texture(texture: Object/Object)",
		"set_lift(lift: Vector2)",
		"set_draw_scale(scale: float)",
		"set_gesture_offset(offset: Vector2)",
		"set_plain(plain: bool)",
		"wake()",
		"add_follower(on_look: Callable, on_move: Callable)",
		"drop_follower(follower: Object/Object)",
		"quiet_moves_inside(region: Rect2)",
		"tell()",
		"look_followers() -> Array const",
		"step(delta: float)",
		"timed_step(delta: float) -> int",
		"last_path() -> int const",
		"last_keep() -> int const",
	}));
}

TEST_F(BodyApiTest, BodyStepBindsItsConstantsAfterTheMethodsWithTheirEnumerations) {
	std::vector<std::string> constants;
	for (const host::ExtensionConstant &constant : host::find_extension_class("BodyStep")->constants) {
		// The text built below does not show the bitfield flag, so it is checked separately.
		EXPECT_FALSE(constant.bitfield) << constant.name;
		// Gives, for example, "BodyStep.Frame NO_FRAME = -1": a constant moved to another
		// enumeration fails even if its name and value stay the same.
		constants.push_back(constant.enum_name + " " + constant.name + " = " + std::to_string(constant.value));
	}
	EXPECT_EQ(constants, (std::vector<std::string>{
		"BodyStep.Sample FIRST_SAMPLE = 0",
		"BodyStep.Sample STILL = 1",
		"BodyStep.Sample WALKED = 2",
		"BodyStep.Frame NO_FRAME = -1",
		"BodyStep.Ease STOP_EASE_MS = 180",
		"BodyStep.Path PATH_SCRIPT = 0",
		"BodyStep.Path PATH_STILL = 1",
		"BodyStep.Path PATH_STOPPED = 2",
		"BodyStep.Path PATH_KEPT = 3",
		"BodyStep.Path PATH_SHOWN_UNKEPT = 4",
		"BodyStep.Path PATH_SHOWN_FROM_UNKEPT = 5",
		"BodyStep.Path PATH_SHOWN_WEARING = 6",
		"BodyStep.Keep KEEP_NONE = 0",
		"BodyStep.Keep KEEP_KEPT = 1",
		"BodyStep.Keep KEEP_NO_RECORD = 2",
		"BodyStep.Keep KEEP_MASKED = 3",
		"BodyStep.Keep KEEP_WEARING = 4",
	}));
}

TEST_F(BodyApiTest, BodyFramesBindsItsMethodsAndOverridesReadyAndProcess) {
	EXPECT_EQ(signatures("BodyFrames"), (std::vector<std::string>{
		"add(body: Object/BodyStep)",
		"remove(body: Object/BodyStep)",
		"set_phase(begin: Callable, end: Callable)",
	}));
	EXPECT_TRUE(host::find_extension_class("BodyFrames")->constants.empty());
	// The overrides are absent from the method list above, and looking them up takes an object,
	// hence the instance.
	host::HostObject *frames = host::instantiate("BodyFrames");
	ASSERT_NE(frames, nullptr);
	// Only the presence of each override is checked; neither is called. A failed EXPECT lets the
	// test go on, so the instance is still destroyed below.
	EXPECT_NE(host::find_engine_virtual(*frames, "_process"), nullptr);
	EXPECT_NE(host::find_engine_virtual(*frames, "_ready"), nullptr);
	host::destroy_object(frames);
}

} // namespace
} // namespace qm::test
