// The library's one exported symbol: the engine's extension entry.

#include "core/export.hpp"
#include "core/registration.hpp"
#include "qm_bind/init.hpp"

// C linkage keeps the symbol's name unmangled, so the engine can look it up by name. Callbacks and
// minimum level are set before init() runs, and its result goes straight back to the engine.
extern "C" QM_EXPORT GDExtensionBool quillmere_native_init(GDExtensionInterfaceGetProcAddress get_proc_address, GDExtensionClassLibraryPtr library, GDExtensionInitialization *initialization) {
	qm::bind::InitObject init(get_proc_address, library, initialization);
	init.register_initializer(qm::client_native::initialize_native_module);
	init.register_terminator(qm::client_native::uninitialize_native_module);
	init.set_minimum_library_initialization_level(GDEXTENSION_INITIALIZATION_SCENE);
	return init.init();
}
