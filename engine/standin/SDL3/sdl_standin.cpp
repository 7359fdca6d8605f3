/*
 * Imitates a small part of SDL in memory and records what the caller did. The functions share one
 * State holding hints, received mappings, the last error text and the initialised flags. A test
 * resets it, may plan an init failure, runs the code that uses SDL, then reads back the call log
 * and the mappings.
 */
#include "SDL3/SDL.h"
#include "SDL3/SDL_standin.h"

#include <cstdlib>
#include <map>
#include <string>

struct SDL_IOStream {
	std::string data;
};

namespace {

struct Hint {
	std::string value;
	SDL_HintPriority priority;
};

struct State {
	std::map<std::string, Hint> hints;
	std::vector<std::string> calls;
	std::vector<std::string> mappings;
	std::string error;
	bool fail_init = false;
	std::string fail_init_error;
	SDL_InitFlags initialized = 0;
};

// Built on first use, so a call from another unit's static initialiser still finds it constructed.
State &state() {
	static State s;
	return s;
}

void log_call(const std::string &p_call) {
	state().calls.push_back(p_call);
}

} // namespace

// References handed out earlier stay valid, as the vectors are emptied in place and not replaced.
void sdl_standin_reset() {
	state() = State();
}

// The planned failure applies to each SDL_Init until nullptr is passed or the state is reset.
void sdl_standin_fail_init(const char *p_error) {
	state().fail_init = p_error != nullptr;
	state().fail_init_error = p_error ? p_error : "";
}

const std::vector<std::string> &sdl_standin_calls() {
	return state().calls;
}

const std::vector<std::string> &sdl_standin_mappings() {
	return state().mappings;
}

bool SDL_SetHintWithPriority(const char *name, const char *value, SDL_HintPriority priority) {
	bool ok = true;
	if (!name || !*name) {
		ok = SDL_SetError("Parameter 'name' is invalid");
	} else if (getenv(name) && priority < SDL_HINT_OVERRIDE) {
		// The environment counts as override priority.
		ok = SDL_SetError("An environment variable is taking priority");
	} else {
		auto it = state().hints.find(name);
		// Equal priority replaces the value. A hint stored at override therefore refuses a later
		// SDL_SetHint, and this refusal leaves the error text as it was.
		if (it != state().hints.end() && priority < it->second.priority) {
			ok = false;
		} else {
			state().hints[name] = Hint{ value ? value : "", priority };
		}
	}
	log_call(std::string("SDL_SetHint ") + (name ? name : "") + "=" + (value ? value : "") + (ok ? " -> true" : " -> false"));
	return ok;
}

bool SDL_SetHint(const char *name, const char *value) {
	return SDL_SetHintWithPriority(name, value, SDL_HINT_NORMAL);
}

const char *SDL_GetHint(const char *name) {
	log_call(std::string("SDL_GetHint ") + (name ? name : ""));
	if (!name) {
		return nullptr;
	}
	const char *env = getenv(name);
	auto it = state().hints.find(name);
	// The environment wins unless the hint was stored at override: with "0" set normally and "1"
	// in the environment, the result is "1". With neither, env is null and is returned.
	if (it != state().hints.end() && (!env || it->second.priority == SDL_HINT_OVERRIDE)) {
		return it->second.value.c_str();
	}
	return env;
}

bool SDL_Init(SDL_InitFlags flags) {
	log_call("SDL_Init " + std::to_string(flags));
	if (state().fail_init) {
		// SDL_SetError returns false, so one statement stores the text and reports the failure;
		// the flags stay unchanged.
		return SDL_SetError(state().fail_init_error.c_str());
	}
	state().initialized |= flags;
	return true;
}

void SDL_QuitSubSystem(SDL_InitFlags flags) {
	log_call("SDL_QuitSubSystem " + std::to_string(flags));
	state().initialized &= ~flags;
}

SDL_InitFlags SDL_WasInit(SDL_InitFlags flags) {
	return flags ? (state().initialized & flags) : state().initialized;
}

const char *SDL_GetError(void) {
	return state().error.c_str();
}

bool SDL_SetError(const char *text) {
	state().error = text ? text : "";
	return false;
}

SDL_IOStream *SDL_IOFromMem(void *mem, size_t size) {
	log_call("SDL_IOFromMem " + std::to_string(size));
	if (!mem || size == 0) {
		SDL_SetError("Parameter 'mem' is invalid");
		return nullptr;
	}
	// The bytes are copied, so the caller may release its buffer before the stream is read.
	return new SDL_IOStream{ std::string(static_cast<const char *>(mem), size) };
}

bool SDL_CloseIO(SDL_IOStream *context) {
	delete context;
	return true;
}

int SDL_AddGamepadMappingsFromIO(SDL_IOStream *src, bool closeio) {
	log_call("SDL_AddGamepadMappingsFromIO");
	if (!src) {
		SDL_SetError("Parameter 'src' is invalid");
		return -1;
	}
	// One mapping per line; the buffer may end in a terminating zero.
	int added = 0;
	// Without a zero, find gives npos and substr keeps the whole text.
	std::string text = src->data.substr(0, src->data.find('\0'));
	size_t from = 0;
	while (from < text.size()) {
		// For "a\r\n#b\nc" the lines "a" and "c" are stored and 2 is returned. A last line without
		// a newline ends at text.size(), and from then passes the end and stops the loop.
		size_t eol = text.find('\n', from);
		if (eol == std::string::npos) {
			eol = text.size();
		}
		std::string line = text.substr(from, eol - from);
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		if (!line.empty() && line[0] != '#') {
			state().mappings.push_back(line);
			added++;
		}
		from = eol + 1;
	}
	if (closeio) {
		SDL_CloseIO(src);
	}
	return added;
}

bool SDL_PollEvent(SDL_Event *event) {
	log_call("SDL_PollEvent");
	(void)event;
	// False means an empty queue, so a polling loop ends at once.
	return false;
}
