#pragma once

// Stand-in for the engine's built-in gamepad mapping table (null-terminated).

class DefaultControllerMappings {
public:
	static const char *mappings[];
};
