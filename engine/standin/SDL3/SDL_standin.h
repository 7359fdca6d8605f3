#pragma once

// Controls and observations of the SDL stand-in, for tests.

#include <string>
#include <vector>

// Forgets hints, mappings, the call log and any planned failure.
void sdl_standin_reset();
// The next SDL_Init calls fail with this error text (nullptr: they succeed).
void sdl_standin_fail_init(const char *p_error);
// Every SDL call made since the last reset, in order, e.g.
// "SDL_SetHint SDL_JOYSTICK_THREAD=1 -> true".
const std::vector<std::string> &sdl_standin_calls();
// The gamepad mappings SDL received, one string per mapping line.
const std::vector<std::string> &sdl_standin_mappings();
