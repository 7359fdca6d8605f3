// The interface the stand-in engine hands to the library: lookup by name,
// the reported engine version and functions withheld on purpose.
#pragma once

#include <qm_bind/gdextension_interface.h>

#include <set>
#include <string>

namespace qm::host {

struct EngineVersion {
	uint32_t major = 4;
	uint32_t minor = 7;
	uint32_t patch = 0;
};

// Parses "X.Y.Z" (or "X.Y"); false when the text is not a version.
bool parse_engine_version(const std::string &p_text, EngineVersion &r_version);

struct InterfaceSettings {
	EngineVersion version;
	std::set<std::string> withheld; // get_proc_address answers null for these
};

InterfaceSettings &interface_settings();

// The lookup function handed to the library's entry.
GDExtensionInterfaceFunctionPtr get_proc_address(const char *p_name);

// Typed lookup for tests: get_proc<GDExtensionInterfaceVariantNewNil>("variant_new_nil").
template <class F>
F get_proc(const char *p_name) {
	return reinterpret_cast<F>(get_proc_address(p_name));
}

// The names get_proc_address serves.
std::set<std::string> interface_function_names();

// The 4.0 interface struct's head, as a 4.0 engine passed it in place of
// the lookup function (what follows print_error is never read).
struct alignas(8) LegacyInterface {
	uint32_t version_major = 4;
	uint32_t version_minor = 0;
	uint32_t version_patch = 0;
	const char *version_string = "Godot Engine v4.0.stable.official";
	void *mem_alloc = nullptr;
	void *mem_realloc = nullptr;
	void *mem_free = nullptr;
	GDExtensionInterfacePrintError print_error = nullptr;
	void *rest[64] = {};
};

LegacyInterface &legacy_interface();

} // namespace qm::host
