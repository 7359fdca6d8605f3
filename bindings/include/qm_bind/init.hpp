// The library's side of the engine's extension entry: binds the interface,
// fills the engine's initialisation record and forwards each level.
#pragma once

#include "qm_bind/gdextension_interface.h"

namespace qm::bind {

using LevelCallback = void (*)(GDExtensionInitializationLevel level);

class InitObject {
public:
	InitObject(GDExtensionInterfaceGetProcAddress get_proc_address, GDExtensionClassLibraryPtr library, GDExtensionInitialization *initialization);

	void register_initializer(LevelCallback callback);
	void register_terminator(LevelCallback callback);
	void set_minimum_library_initialization_level(GDExtensionInitializationLevel level);

	// Binds the interface and fills the initialisation record; false tells the
	// engine not to load the library.
	bool init() const;

private:
	GDExtensionInterfaceGetProcAddress get_proc_address_;
	GDExtensionClassLibraryPtr library_;
	GDExtensionInitialization *initialization_;
	LevelCallback initializer_ = nullptr;
	LevelCallback terminator_ = nullptr;
	GDExtensionInitializationLevel minimum_level_ = GDEXTENSION_INITIALIZATION_CORE;
};

} // namespace qm::bind
