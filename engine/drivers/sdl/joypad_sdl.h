#pragma once

// The engine's SDL joypad driver: only the members its start-up touches.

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
	void sdl_process_events();
	int processed_events = 0;
};
