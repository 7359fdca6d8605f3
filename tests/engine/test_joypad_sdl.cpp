// SDL joypad start-up: hint order, the verbose DirectInput line and the
// failure path, against the SDL stand-in.

#include "core/input/default_controller_mappings.h"
#include "core/os/os.h"
#include "drivers/sdl/joypad_sdl.h"
#include "engine_test_support.h"

#include <SDL3/SDL_standin.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qmtest;

namespace {

const char *kDirectInput = "SDL_JOYSTICK_DIRECTINPUT";
// The failed call is reported with its source text, so the flags must be spelled here as the
// driver spells them.
const char *kInitCondition = "Condition \"!SDL_Init(0x00000200u | 0x00002000u)\" is true. Returning: FAILED";

struct JoypadCase {
	const char *name;
	bool verbose;
	const char *environment; // value of SDL_JOYSTICK_DIRECTINPUT in the environment, or unset
	// Null lets SDL_Init succeed; an empty string still makes it fail, because the tests look at
	// the pointer and not at the text.
	const char *init_error; // SDL_Init fails with this text, or succeeds
	Error result;
	std::vector<std::string> lines;
	std::vector<std::string> errors;
};

// An empty lines or errors list asserts silence. The verbose failure prints the DirectInput line
// but no "Init OK!", which pins that line before SDL_Init, and a 1 in the environment shows
// through the driver's own 0.
const JoypadCase kCases[] = {
	{ "quiet start", false, nullptr, nullptr, OK, {}, {} },
	{ "verbose start", true, nullptr, nullptr, OK, { "Quillmere joypad: SDL_JOYSTICK_DIRECTINPUT=0", "SDL: Init OK!" }, {} },
	{ "verbose start, environment says 1", true, "1", nullptr, OK, { "Quillmere joypad: SDL_JOYSTICK_DIRECTINPUT=1", "SDL: Init OK!" }, {} },
	{ "quiet start, environment says 1", false, "1", nullptr, OK, {}, {} },
	{ "init fails", false, nullptr, "No joystick back end available", FAILED, {}, { "No joystick back end available" } },
	{ "init fails, verbose", true, nullptr, "No joystick back end available", FAILED, { "Quillmere joypad: SDL_JOYSTICK_DIRECTINPUT=0" }, { "No joystick back end available" } },
	{ "init fails without an SDL error text", false, nullptr, "", FAILED, {}, { kInitCondition } },
};

std::vector<std::string> expected_calls(const JoypadCase &c) {
	// SDL lets the environment win over a hint of normal priority, and SDL_SetHint then returns
	// false.
	const bool env_set = c.environment != nullptr;
	std::vector<std::string> calls = {
		"SDL_SetHint SDL_JOYSTICK_THREAD=1 -> true",
		"SDL_SetHint SDL_NO_SIGNAL_HANDLERS=1 -> true",
		std::string("SDL_SetHint SDL_JOYSTICK_DIRECTINPUT=0 -> ") + (env_set ? "false" : "true"),
	};
	if (c.verbose) {
		calls.push_back("SDL_GetHint SDL_JOYSTICK_DIRECTINPUT");
	}
	// The log holds decimal text: 0x200 | 0x2000 is logged as 8704.
	calls.push_back("SDL_Init " + std::to_string(0x00000200u | 0x00002000u));
	// A failed start makes no further call, neither for mappings nor for events.
	if (c.init_error) {
		return calls;
	}
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		// The size counts the terminating zero, so a mapping of 100 characters is logged as 101.
		calls.push_back("SDL_IOFromMem " + std::to_string(strlen(DefaultControllerMappings::mappings[i]) + 1));
		calls.push_back("SDL_AddGamepadMappingsFromIO");
	}
	calls.push_back("SDL_PollEvent");
	return calls;
}

class JoypadSDLTest : public ::testing::Test {
protected:
	// The environment variable and the verbose flag outlive a test, so they are put back for
	// whatever runs next in the process.
	void TearDown() override {
		unset_environment(kDirectInput);
		OS::get_singleton()->set_stdout_verbose(false);
		sdl_standin_reset();
	}
};

TEST_F(JoypadSDLTest, InitializeSetsHintsInOrderAndReportsDirectInput) {
	for (const JoypadCase &c : kCases) {
		SCOPED_TRACE(c.name);
		sdl_standin_reset();
		sdl_standin_fail_init(c.init_error);
		if (c.environment) {
			set_environment(kDirectInput, c.environment);
		} else {
			// An earlier row may have set the variable to 1.
			unset_environment(kDirectInput);
		}
		OS::get_singleton()->set_stdout_verbose(c.verbose);

		EngineOutput output;
		Error result;
		std::vector<std::string> calls;
		{
			JoypadSDL joypad;
			result = joypad.initialize();
			calls = sdl_standin_calls(); // before the driver's shutdown adds its own
		}

		EXPECT_EQ(result, c.result);
		EXPECT_EQ(output.lines, c.lines);
		EXPECT_EQ(output.errors, c.errors);
		if (c.init_error) {
			EXPECT_EQ(output.conditions, std::vector<std::string>{ kInitCondition });
		}
		EXPECT_EQ(calls, expected_calls(c));
	}
}

// The call log above shows only the lengths of the mappings; this compares their text and order.
TEST_F(JoypadSDLTest, BuiltInMappingsReachSDL) {
	JoypadSDL joypad;
	ASSERT_EQ(joypad.initialize(), OK);
	std::vector<std::string> expected;
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		expected.emplace_back(DefaultControllerMappings::mappings[i]);
	}
	EXPECT_EQ(sdl_standin_mappings(), expected);
}

} // namespace
