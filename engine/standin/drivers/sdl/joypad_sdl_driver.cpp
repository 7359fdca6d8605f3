// The engine's side of the SDL joypad driver around initialize(): the
// singleton, event pumping and shutdown.

#include "drivers/sdl/joypad_sdl.h"

#include <SDL3/SDL.h>

JoypadSDL *JoypadSDL::singleton = nullptr;

JoypadSDL *JoypadSDL::get_singleton() {
	return singleton;
}

JoypadSDL::JoypadSDL() {
	singleton = this;
}

JoypadSDL::~JoypadSDL() {
	if (SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD)) {
		process_events();
		SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD);
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}

void JoypadSDL::process_events() {
	SDL_Event e;
	while (SDL_PollEvent(&e)) {
		// Device and input events would be turned into the engine's joypad
		// events here; the stand-in SDL delivers none.
		processed_events++;
	}
}
