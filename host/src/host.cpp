/*
 * Takes an extension library through its whole life: load it or use a linked-in entry point, call
 * that entry, bring the initialization levels up, take them down again and report what was left
 * behind. The entry fills in the callbacks that the level functions then call. Classes, objects,
 * settings and counters are shared by the whole process, and constructing a Host resets them, so a
 * second Host wipes the state of one still running.
 */
#include "qm_host/host.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/platform.hpp"
#include "qm_host/scene.hpp"
#include "qm_host/transcript.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qm::host {

std::string ShutdownReport::text() const {
	std::string out;
	for (const std::string &problem : problems) {
		out += problem + "\n";
	}
	return out;
}

// Objects go before classes because they hold plain pointers to the class records.
void reset_engine_state() {
	reset_objects();
	reset_object_names(); // after the objects: the names release nothing then
	reset_scene_tree();
	reset_classes();
	clear_messages();
	reset_call_counts();
	live_values() = LiveValues{};
	interface_settings() = InterfaceSettings{};
}

Host::Host(HostOptions p_options) :
		options_(std::move(p_options)) {
	// The reset comes first because it puts the interface settings back to their defaults, which
	// would undo the two lines below.
	reset_engine_state();
	interface_settings().version = options_.version;
	interface_settings().withheld = options_.withheld;
}

Host::~Host() {
	if (!stopped_ && is_open()) {
		stop();
	}
}

// A linked-in entry needs no library handle, so linked_in_ marks it as open instead. On the other
// path, each failure after loading closes the library and clears handle_.
bool Host::open() {
	if (options_.entry != nullptr) {
		entry_ = options_.entry;
		linked_in_ = call_entry();
		if (!linked_in_) {
			load_error_ = "GDExtension initialization function 'quillmere_native_init' returned an error.";
		}
		return linked_in_;
	}
	record_load(options_);
	std::string reason;
	handle_ = open_library(options_.library_path, reason);
	if (handle_ == nullptr) {
		load_error_ = "Cannot open library " + options_.library_path + ": " + reason;
		return false;
	}
	entry_ = reinterpret_cast<Entry>(find_library_symbol(handle_, "quillmere_native_init"));
	if (entry_ == nullptr) {
		load_error_ = "GDExtension entry point 'quillmere_native_init' not found in library " + options_.library_path + ".";
		close_library(handle_);
		handle_ = nullptr;
		return false;
	}
	if (!call_entry()) {
		load_error_ = "GDExtension initialization function 'quillmere_native_init' returned an error.";
		close_library(handle_);
		handle_ = nullptr;
		return false;
	}
	return true;
}

namespace {

// Runs a function with standard output going to a temporary file, and
// returns what was written there.
template <class F>
std::string capture_stdout(F p_function) {
	// Sends out text printed earlier, which would otherwise end up in the captured output.
	std::fflush(stdout);
	FILE *sink = open_scratch_file();
	const int saved = sink ? dup(STDOUT_FILENO) : -1;
	if (saved < 0 || dup2(fileno(sink), STDOUT_FILENO) < 0) {
		if (sink) {
			std::fclose(sink);
		}
		// Without a redirection the function still has to run; its output then goes to the usual
		// place and the captured text is empty.
		p_function();
		return {};
	}
	p_function();
	// Must come before standard output is restored, or text still in the buffer would miss the
	// file.
	std::fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	std::string text;
	std::rewind(sink);
	char buffer[512];
	size_t read = 0;
	while ((read = std::fread(buffer, 1, sizeof(buffer), sink)) > 0) {
		text.append(buffer, read);
	}
	std::fclose(sink);
	return text;
}

} // namespace

// In legacy mode the library receives the address of the interface data in place of a lookup
// function, and has to tell the two apart before calling it.
bool Host::call_entry() {
	GDExtensionInterfaceGetProcAddress lookup = options_.legacy_interface
			? reinterpret_cast<GDExtensionInterfaceGetProcAddress>(&legacy_interface())
			: &get_proc_address;
	bool accepted = false;
	entry_output_ += capture_stdout([&] { accepted = entry_(lookup, library_token(), &initialization_) != 0; });
	return accepted;
}

bool Host::start() {
	if (!open()) {
		return false;
	}
	for (GDExtensionInitializationLevel level : {GDEXTENSION_INITIALIZATION_CORE, GDEXTENSION_INITIALIZATION_SERVERS, GDEXTENSION_INITIALIZATION_SCENE}) {
		initialize_level(level);
	}
	return true;
}

// The level counts as up even without a callback, so stop takes it down like the others.
void Host::initialize_level(GDExtensionInitializationLevel p_level) {
	if (initialization_.initialize != nullptr) {
		initialization_.initialize(initialization_.userdata, p_level);
	}
	levels_up_.push_back(p_level);
}

void Host::deinitialize_level(GDExtensionInitializationLevel p_level) {
	if (initialization_.deinitialize != nullptr) {
		initialization_.deinitialize(initialization_.userdata, p_level);
	}
	levels_up_.erase(std::remove(levels_up_.begin(), levels_up_.end(), p_level), levels_up_.end());
}

ShutdownReport Host::stop() {
	ShutdownReport report;
	// Set before any work, so the destructor won't stop the host a second time.
	stopped_ = true;
	if (!is_open()) {
		return report;
	}
	// A copy, because deinitialize_level removes entries from levels_up_ during the loop. Sorting
	// in descending order takes scene down first, then servers, then core.
	std::vector<GDExtensionInitializationLevel> down = levels_up_;
	std::sort(down.rbegin(), down.rend());
	for (GDExtensionInitializationLevel level : down) {
		deinitialize_level(level);
	}
	for (const ExtensionClass *cls : registered_classes()) {
		report.problems.push_back("class '" + cls->name + "' was not unregistered");
	}
	// Objects still alive are freed by the engine at exit; their free
	// callbacks must run while the library is loaded.
	std::vector<HostObject *> objects = live_objects();
	// All objects are described before any is destroyed, so the refcounts reported are not altered
	// by the clean-up.
	for (HostObject *object : objects) {
		report.problems.push_back("leaked object " + object_to_string(*object) + " (refcount " + std::to_string(object->refcount) + ")");
	}
	for (HostObject *object : objects) {
		destroy_object(object);
	}
	// Linked-in code can't be unloaded, so its exit-time destructors haven't run and counting live
	// values now would report ones still in use.
	if (linked_in_) {
		linked_in_ = false;
		return report;
	}
	close_library(handle_);
	handle_ = nullptr;
	if (library_still_loaded(options_.library_path)) {
		report.problems.push_back("the library stayed loaded after it was closed (its exit-time destructors have not run)");
	}
	// Counted after closing, when the library's own static values have had their chance to be
	// released.
	for (const std::string &leak : describe_live_values()) {
		report.problems.push_back("leaked " + leak);
	}
	return report;
}

} // namespace qm::host
