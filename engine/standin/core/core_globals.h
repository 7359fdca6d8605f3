#pragma once

// Stand-in for the engine's global output switches.

class CoreGlobals {
public:
	static bool print_line_enabled;
	static bool print_error_enabled;
};
