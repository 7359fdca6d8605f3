// Loads the library into the stand-in engine and runs its life cycle the
// way the engine does: entry, levels up, levels down, unload, leak check.
#pragma once

#include "qm_host/interface.hpp"

#include <qm_bind/gdextension_interface.h>

#include <set>
#include <string>
#include <vector>

namespace qm::host {

struct HostOptions {
	std::string library_path;
	EngineVersion version; // reported through get_godot_version2
	std::set<std::string> withheld; // interface functions get_proc_address refuses
	bool legacy_interface = false; // hand over a 4.0 interface struct instead of get_proc_address
	// The library's entry when its code is linked into this program (fuzz
	// targets, unit tests of its units): used instead of opening library_path.
	// Such a library is never unloaded, so stop() skips the unload and the
	// leak check, which its still-alive statics would fail.
	GDExtensionInitializationFunction entry = nullptr;
};

struct ShutdownReport {
	std::vector<std::string> problems; // classes left registered, values and objects leaked
	bool clean() const { return problems.empty(); }
	std::string text() const;
};

// Clears everything the engine holds (classes, objects, messages, counts).
void reset_engine_state();

// One loaded library. Only one Host may exist at a time: the engine state is
// process-wide, as the interface functions have no context argument.
class Host {
public:
	explicit Host(HostOptions p_options);
	~Host();
	Host(const Host &) = delete;
	Host &operator=(const Host &) = delete;

	// Opens the library and calls its entry; false when either fails (the
	// reason is in load_error() and the captured errors).
	bool open();
	// open() and then the levels CORE, SERVERS, SCENE.
	bool start();
	// Calls the entry once more (the record is refilled).
	bool call_entry();
	// Runs the library's initialise or de-initialise callback for one level.
	void initialize_level(GDExtensionInitializationLevel p_level);
	void deinitialize_level(GDExtensionInitializationLevel p_level);
	// Levels down (SCENE, SERVERS, CORE for those brought up), the
	// unregistration check, unloading, then the leak check.
	ShutdownReport stop();

	bool is_open() const { return handle_ != nullptr || linked_in_; }
	const std::string &load_error() const { return load_error_; }
	// What the library wrote to standard output during its entry calls (the
	// one message it cannot send through the engine's printer goes there).
	const std::string &entry_output() const { return entry_output_; }
	const GDExtensionInitialization &initialization() const { return initialization_; }
	void *library_token() { return &token_; }

private:
	using Entry = GDExtensionBool (*)(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

	HostOptions options_;
	void *handle_ = nullptr;
	Entry entry_ = nullptr;
	GDExtensionInitialization initialization_{};
	std::vector<GDExtensionInitializationLevel> levels_up_;
	std::string load_error_;
	std::string entry_output_;
	char token_ = 0;
	bool stopped_ = false;
	bool linked_in_ = false;
};

} // namespace qm::host
