#pragma once

// Stand-in for the engine's SDL joypad driver (drivers/sdl/joypad_sdl.h):
// only the members its start-up touches.

#include "core/error/error_list.h"

class JoypadSDL {
	static JoypadSDL *singleton;

public:
	JoypadSDL();
	~JoypadSDL();

	static JoypadSDL *get_singleton();

	Error initialize();
	void process_events();

private:
	int processed_events = 0;
};
