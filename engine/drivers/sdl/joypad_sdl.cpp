#include "drivers/sdl/joypad_sdl.h"

#include "core/error/error_macros.h"
#include "core/input/default_controller_mappings.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/variant/variant.h"

#include <SDL3/SDL.h>

Error JoypadSDL::initialize() {
	SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "1");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

	// Pads are read through XInput/RawInput/HIDAPI only; the DirectInput back
	// end stays off. Set at normal priority so an environment variable of the
	// same name still decides, which is what the verbose line then shows.
	SDL_SetHint(SDL_HINT_JOYSTICK_DIRECTINPUT, "0");
	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line(vformat("Quillmere joypad: SDL_JOYSTICK_DIRECTINPUT=%s", String::utf8(SDL_GetHint(SDL_HINT_JOYSTICK_DIRECTINPUT))));
	}

	ERR_FAIL_COND_V_MSG(!SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMEPAD), FAILED, SDL_GetError());

	// The size passed includes the terminating zero, as SDL accepts.
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		String mapping_string = DefaultControllerMappings::mappings[i];
		CharString data = mapping_string.utf8();
		SDL_IOStream *rw = SDL_IOFromMem((void *)data.ptr(), data.size());
		SDL_AddGamepadMappingsFromIO(rw, 1);
	}

	// Pads already connected at start-up arrive as pending events.
	process_events();

	print_verbose("SDL: Init OK!");
	return OK;
}
