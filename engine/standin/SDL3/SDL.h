#pragma once

// Stand-in for the SDL3 calls the joypad driver makes. Hints follow SDL's
// rule: an environment variable of the same name overrides a hint set at
// normal priority, and SDL_GetHint reports the environment's value then.
// SDL_standin.h lets tests make SDL_Init fail and see the calls made.

#include <cstddef>
#include <cstdint>

typedef uint32_t SDL_InitFlags;

#define SDL_INIT_JOYSTICK 0x00000200u
#define SDL_INIT_GAMEPAD 0x00002000u

#define SDL_HINT_JOYSTICK_THREAD "SDL_JOYSTICK_THREAD"
#define SDL_HINT_NO_SIGNAL_HANDLERS "SDL_NO_SIGNAL_HANDLERS"
#define SDL_HINT_JOYSTICK_DIRECTINPUT "SDL_JOYSTICK_DIRECTINPUT"

typedef enum SDL_HintPriority {
	SDL_HINT_DEFAULT,
	SDL_HINT_NORMAL,
	SDL_HINT_OVERRIDE
} SDL_HintPriority;

typedef struct SDL_IOStream SDL_IOStream;

typedef union SDL_Event {
	uint32_t type;
	uint8_t padding[128];
} SDL_Event;

bool SDL_SetHint(const char *name, const char *value);
bool SDL_SetHintWithPriority(const char *name, const char *value, SDL_HintPriority priority);
const char *SDL_GetHint(const char *name);

bool SDL_Init(SDL_InitFlags flags);
void SDL_QuitSubSystem(SDL_InitFlags flags);
SDL_InitFlags SDL_WasInit(SDL_InitFlags flags);
const char *SDL_GetError(void);
bool SDL_SetError(const char *text);

SDL_IOStream *SDL_IOFromMem(void *mem, size_t size);
bool SDL_CloseIO(SDL_IOStream *context);
int SDL_AddGamepadMappingsFromIO(SDL_IOStream *src, bool closeio);

bool SDL_PollEvent(SDL_Event *event);
