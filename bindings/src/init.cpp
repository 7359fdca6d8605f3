/*
 * Handles the start-up handshake with the engine and the later start and end of each
 * initialization level. InitObject collects the library's callbacks; its init checks the engine
 * version, loads the api and builtins tables and hands the engine the two level functions. Those
 * then run the library's callbacks and keep ClassDB in step with the level. The api table,
 * library_token and callbacks are process-wide, and the expensive part of init runs until it has
 * succeeded once.
 */
#include "qm_bind/init.hpp"

#include <cstdio>
#include <string>

#include "qm_bind/builtins.hpp"
#include "qm_bind/class_db.hpp"
#include "qm_bind/interface.hpp"

namespace qm::bind {

Interface api{};
// Set only after all loading has succeeded; class registration and instance bindings identify the
// library by it.
GDExtensionClassLibraryPtr library_token = nullptr;

namespace {

// The engine version this library is built for.
constexpr uint32_t kBuiltMajor = 4;
constexpr uint32_t kBuiltMinor = 7;
constexpr uint32_t kBuiltPatch = 0;

// The interface table that the 4.0 engine handed to its extensions in place of
// a lookup function; only its leading version and its error printer are read.
struct LegacyInterface {
	uint32_t version_major;
	uint32_t version_minor;
	uint32_t version_patch;
	const char *version_string;
	// The three memory pointers are unused here but keep print_error at its proper offset, since
	// the engine's table is read in place.
	void *mem_alloc;
	void *mem_realloc;
	void *mem_free;
	void (*print_error)(const char *description, const char *function, const char *file, int32_t line, GDExtensionBool editor_notify);
};

struct Callbacks {
	LevelCallback initializer = nullptr;
	LevelCallback terminator = nullptr;
	// True once everything has been loaded. Later calls of init then only replace the callbacks
	// and fill in the engine's structure.
	bool bound = false;
};

Callbacks callbacks;

void initialize_level(void *, GDExtensionInitializationLevel level) {
	// Must precede the initializer, because add_class stamps this level on the classes registered
	// there.
	ClassDB::current_level = level;
	if (callbacks.initializer != nullptr) {
		callbacks.initializer(level);
	}
}

void deinitialize_level(void *, GDExtensionInitializationLevel level) {
	if (callbacks.terminator != nullptr) {
		// The terminator runs while the level's classes are still registered; they are removed
		// only afterwards.
		callbacks.terminator(level);
	}
	ClassDB::unregister_level(level);
}

// Tells whether the argument is really the 4.0 table. A misaligned address cannot be one and is
// taken as a function; otherwise the first two 32-bit values must be 4 and 0.
bool is_legacy_interface(GDExtensionInterfaceGetProcAddress get_proc_address) {
	const auto address = reinterpret_cast<uintptr_t>(get_proc_address);
	if (address % alignof(LegacyInterface) != 0) {
		return false;
	}
	const auto *legacy = reinterpret_cast<const LegacyInterface *>(address);
	return legacy->version_major == 4 && legacy->version_minor == 0;
}

// Looks up one engine function and stores it in target, typed by the target itself. A failure is
// reported through api.print_error, so that pointer has to be loaded before this is used.
template <typename Function>
bool load(GDExtensionInterfaceGetProcAddress get_proc_address, Function &target, const char *name) {
	target = reinterpret_cast<Function>(get_proc_address(name));
	if (target == nullptr) {
		const std::string message = std::string("Unable to load GDExtension interface function ") + name + "()";
		api.print_error(message.c_str(), "load_interface", __FILE__, __LINE__, false);
		return false;
	}
	return true;
}

bool load_interface(GDExtensionInterfaceGetProcAddress p) {
// The member name serves as the lookup string too, so each api member must be spelled exactly like
// the engine function. The hidden return ends load_interface at the first failure.
#define QM_LOAD(m_name) \
	if (!load(p, api.m_name, #m_name)) \
		return false
	QM_LOAD(mem_alloc2);
	QM_LOAD(mem_free2);
	QM_LOAD(variant_new_copy);
	QM_LOAD(variant_new_nil);
	QM_LOAD(variant_destroy);
	QM_LOAD(variant_call);
	QM_LOAD(variant_stringify);
	QM_LOAD(variant_get_type);
	QM_LOAD(variant_can_convert_strict);
	QM_LOAD(get_variant_from_type_constructor);
	QM_LOAD(get_variant_to_type_constructor);
	QM_LOAD(variant_get_ptr_builtin_method);
	QM_LOAD(variant_get_ptr_constructor);
	QM_LOAD(variant_get_ptr_destructor);
	QM_LOAD(variant_get_ptr_utility_function);
	QM_LOAD(variant_get_ptr_operator_evaluator);
	QM_LOAD(string_new_with_latin1_chars);
	QM_LOAD(string_new_with_utf8_chars_and_len2);
	QM_LOAD(string_to_utf8_chars);
	QM_LOAD(string_name_new_with_latin1_chars);
	QM_LOAD(string_name_new_with_utf8_chars_and_len);
	QM_LOAD(packed_byte_array_operator_index);
	QM_LOAD(packed_byte_array_operator_index_const);
	QM_LOAD(packed_int32_array_operator_index);
	QM_LOAD(packed_int32_array_operator_index_const);
	QM_LOAD(packed_int64_array_operator_index);
	QM_LOAD(packed_int64_array_operator_index_const);
	QM_LOAD(packed_string_array_operator_index);
	QM_LOAD(packed_string_array_operator_index_const);
	QM_LOAD(array_operator_index);
	QM_LOAD(array_operator_index_const);
	QM_LOAD(dictionary_operator_index);
	QM_LOAD(dictionary_operator_index_const);
	QM_LOAD(object_method_bind_call);
	QM_LOAD(object_method_bind_ptrcall);
	QM_LOAD(object_destroy);
	QM_LOAD(global_get_singleton);
	QM_LOAD(object_get_instance_binding);
	QM_LOAD(object_set_instance_binding);
	QM_LOAD(object_set_instance);
	QM_LOAD(object_get_instance_from_id);
	QM_LOAD(object_get_instance_id);
	QM_LOAD(object_has_script_method);
	QM_LOAD(object_call_script_method);
	QM_LOAD(ref_get_object);
	QM_LOAD(ref_set_object);
	QM_LOAD(classdb_construct_object3);
	QM_LOAD(classdb_get_method_bind);
	QM_LOAD(classdb_register_extension_class6);
	QM_LOAD(classdb_register_extension_class_method);
	QM_LOAD(classdb_register_extension_class_integer_constant);
	QM_LOAD(classdb_unregister_extension_class);
#undef QM_LOAD
	return true;
}

// Compares major, then minor, then patch. Against 4.7.0, an engine 4.6.3 is older, while 4.7.1 and
// 5.0.0 are not.
bool engine_is_older(const GDExtensionGodotVersion2 &engine) {
	if (engine.major != kBuiltMajor) {
		return engine.major < kBuiltMajor;
	}
	if (engine.minor != kBuiltMinor) {
		return engine.minor < kBuiltMinor;
	}
	// With a built patch of 0 the first test is false, so no 4.7 engine counts as older.
	return kBuiltPatch > 0 && engine.patch < kBuiltPatch;
}

} // namespace

void print_engine_error(const char *description, const char *function, const char *file, int line) {
	api.print_error(description, function, file, line, false);
}

InitObject::InitObject(GDExtensionInterfaceGetProcAddress get_proc_address, GDExtensionClassLibraryPtr library, GDExtensionInitialization *initialization) :
		get_proc_address_(get_proc_address), library_(library), initialization_(initialization) {}

void InitObject::register_initializer(LevelCallback callback) {
	initializer_ = callback;
}

void InitObject::register_terminator(LevelCallback callback) {
	terminator_ = callback;
}

void InitObject::set_minimum_library_initialization_level(GDExtensionInitializationLevel level) {
	minimum_level_ = level;
}

// False means that the library cannot be used, and initialization_ is then left unfilled. The
// steps depend on each other, so their order must stay.
bool InitObject::init() const {
	if (!callbacks.bound) {
		// Has to come before any call of get_proc_address_: on a 4.0 engine that address is data,
		// and calling it would crash.
		if (is_legacy_interface(get_proc_address_)) {
			const auto *legacy = reinterpret_cast<const LegacyInterface *>(get_proc_address_);
			legacy->print_error("Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.", __func__, __FILE__, __LINE__, false);
			return false;
		}
		if (initializer_ == nullptr) {
			return false;
		}
		// Not done through load, which reports failures by means of this very pointer. If it is
		// missing, only standard output is left for the message.
		api.print_error = reinterpret_cast<GDExtensionInterfacePrintError>(get_proc_address_("print_error"));
		if (api.print_error == nullptr) {
			std::printf("ERROR: Unable to load GDExtension interface function print_error().\n");
			std::fflush(stdout);
			return false;
		}
		if (!load(get_proc_address_, api.get_godot_version2, "get_godot_version2")) {
			return false;
		}
		GDExtensionGodotVersion2 version{};
		api.get_godot_version2(&version);
		if (engine_is_older(version)) {
			char message[256];
			std::snprintf(message, sizeof(message), "Cannot load a GDExtension built for Godot %u.%u.%u using an older version of Godot (%u.%u.%u).",
					kBuiltMajor, kBuiltMinor, kBuiltPatch, version.major, version.minor, version.patch);
			print_engine_error(message, __func__, __FILE__, __LINE__);
			return false;
		}
		// load_interface goes first, because load_builtins calls the functions it loads.
		if (!load_interface(get_proc_address_) || !load_builtins()) {
			return false;
		}
		library_token = library_;
		// Set last, so that after a failed attempt the next init repeats every check.
		callbacks.bound = true;
	}
	callbacks.initializer = initializer_;
	callbacks.terminator = terminator_;
	initialization_->minimum_initialization_level = minimum_level_;
	initialization_->userdata = nullptr;
	initialization_->initialize = initialize_level;
	initialization_->deinitialize = deinitialize_level;
	return true;
}

} // namespace qm::bind
