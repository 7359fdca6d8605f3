// The lookup table get_proc_address serves, the engine version, memory and
// the error printer.
#include "counted.hpp"
#include "interface_functions.hpp"
#include "qm_host/interface.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

namespace qm::host {

namespace iface {

// The text lives in a static string that each call rebuilds, so the string pointer handed out
// holds its contents only until the next call, and the caller must not free it.
void get_godot_version2(GDExtensionGodotVersion2 *r_godot_version) {
	static std::string text;
	const EngineVersion &version = interface_settings().version;
	text = "Godot Engine v";
	text += std::to_string(version.major);
	text += ".";
	text += std::to_string(version.minor);
	// A patch of zero is left out of the text: 4.3.0 gives "Godot Engine
	// v4.3.stable.quillmere_host", while 4.3.1 starts with "Godot Engine v4.3.1".
	if (version.patch) {
		text += ".";
		text += std::to_string(version.patch);
	}
	text += ".stable.quillmere_host";
	r_godot_version->major = version.major;
	r_godot_version->minor = version.minor;
	r_godot_version->patch = version.patch;
	// Minor and patch take one byte each, so 4.3.1 becomes 0x040301.
	r_godot_version->hex = (version.major << 16) | (version.minor << 8) | version.patch;
	r_godot_version->status = "stable";
	r_godot_version->build = "quillmere_host";
	r_godot_version->hash = "";
	r_godot_version->timestamp = 0;
	r_godot_version->string = text.c_str();
}

// Padded blocks keep their size in front, as the engine's allocator does.
constexpr size_t kPad = 16;

// With p_pad_align the caller gets a pointer 16 bytes into the block, otherwise the block itself.
// The pointer doesn't show which it was, so mem_free2 has to be given the same flag.
void *mem_alloc2(size_t p_bytes, GDExtensionBool p_pad_align) {
	auto *block = static_cast<unsigned char *>(std::malloc(p_bytes + (p_pad_align ? kPad : 0)));
	if (block == nullptr) {
		return nullptr;
	}
	// Counted only once malloc has succeeded, so a failed request leaves nothing for mem_free2 to
	// balance.
	++live_values().memory_blocks;
	if (!p_pad_align) {
		return block;
	}
	std::memcpy(block, &p_bytes, sizeof(p_bytes));
	return block + kPad;
}

void mem_free2(void *p_ptr, GDExtensionBool p_pad_align) {
	if (p_ptr == nullptr) {
		return;
	}
	--live_values().memory_blocks;
	// Steps back over the pad to the address malloc returned, as free accepts no other.
	std::free(p_pad_align ? static_cast<unsigned char *>(p_ptr) - kPad : p_ptr);
}

// Only the description is kept. A null one is recorded as an empty text, since a std::string can't
// be built from null.
void print_error(const char *p_description, const char *, const char *, int32_t, GDExtensionBool) {
	print_error_text(p_description ? p_description : "");
}

} // namespace iface

namespace {

// One name supplies the map key, the Counted argument and the function, so the three can't drift
// apart. The cast erases the signature: whoever fetches the pointer must cast it back to the right
// type before calling it.
#define QM_ENTRY(m_name) \
	{ #m_name, reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&Counted<#m_name, iface::m_name>::call) }

// Built on the first call and const from then on. A function without a line here is not found by
// get_proc_address, even if it is declared.
const std::map<std::string, GDExtensionInterfaceFunctionPtr> &table() {
	static const std::map<std::string, GDExtensionInterfaceFunctionPtr> entries = {
		QM_ENTRY(get_godot_version2),
		QM_ENTRY(mem_alloc2),
		QM_ENTRY(mem_free2),
		QM_ENTRY(print_error),
		QM_ENTRY(variant_new_copy),
		QM_ENTRY(variant_new_nil),
		QM_ENTRY(variant_destroy),
		QM_ENTRY(variant_call),
		QM_ENTRY(variant_stringify),
		QM_ENTRY(variant_get_type),
		QM_ENTRY(variant_can_convert_strict),
		QM_ENTRY(get_variant_from_type_constructor),
		QM_ENTRY(get_variant_to_type_constructor),
		QM_ENTRY(variant_get_ptr_builtin_method),
		QM_ENTRY(variant_get_ptr_constructor),
		QM_ENTRY(variant_get_ptr_destructor),
		QM_ENTRY(variant_get_ptr_utility_function),
		QM_ENTRY(variant_get_ptr_operator_evaluator),
		QM_ENTRY(string_new_with_latin1_chars),
		QM_ENTRY(string_new_with_utf8_chars_and_len2),
		QM_ENTRY(string_to_utf8_chars),
		QM_ENTRY(string_name_new_with_latin1_chars),
		QM_ENTRY(string_name_new_with_utf8_chars_and_len),
		QM_ENTRY(packed_byte_array_operator_index),
		QM_ENTRY(packed_byte_array_operator_index_const),
		QM_ENTRY(packed_int32_array_operator_index),
		QM_ENTRY(packed_int32_array_operator_index_const),
		QM_ENTRY(packed_int64_array_operator_index),
		QM_ENTRY(packed_int64_array_operator_index_const),
		QM_ENTRY(packed_string_array_operator_index),
		QM_ENTRY(packed_string_array_operator_index_const),
		QM_ENTRY(array_operator_index),
		QM_ENTRY(array_operator_index_const),
		QM_ENTRY(dictionary_operator_index),
		QM_ENTRY(dictionary_operator_index_const),
		QM_ENTRY(object_method_bind_call),
		QM_ENTRY(object_method_bind_ptrcall),
		QM_ENTRY(object_destroy),
		QM_ENTRY(global_get_singleton),
		QM_ENTRY(object_get_instance_binding),
		QM_ENTRY(object_set_instance_binding),
		QM_ENTRY(object_set_instance),
		QM_ENTRY(object_get_instance_from_id),
		QM_ENTRY(object_get_instance_id),
		QM_ENTRY(object_has_script_method),
		QM_ENTRY(object_call_script_method),
		QM_ENTRY(ref_get_object),
		QM_ENTRY(ref_set_object),
		QM_ENTRY(classdb_construct_object3),
		QM_ENTRY(classdb_get_method_bind),
		QM_ENTRY(classdb_register_extension_class6),
		QM_ENTRY(classdb_register_extension_class_method),
		QM_ENTRY(classdb_register_extension_class_integer_constant),
		QM_ENTRY(classdb_unregister_extension_class),
	};
	return entries;
}

#undef QM_ENTRY

void legacy_print_error(const char *p_description, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool p_editor_notify) {
	iface::print_error(p_description, p_function, p_file, p_line, p_editor_notify);
}

} // namespace

bool parse_engine_version(const std::string &p_text, EngineVersion &r_version) {
	// Two or three runs of decimal digits joined by dots, and nothing else:
	// no sign, no space, no suffix such as "-beta".
	uint32_t parts[3] = {};
	size_t count = 0;
	size_t at = 0;
	for (;;) {
		// Runs at the start of each part, and so stops a fourth part, an empty text, a trailing
		// dot and two dots in a row.
		if (count == 3 || at == p_text.size() || p_text[at] < '0' || p_text[at] > '9') {
			return false;
		}
		uint64_t value = 0;
		for (; at < p_text.size() && p_text[at] >= '0' && p_text[at] <= '9'; ++at) {
			value = value * 10 + static_cast<uint64_t>(p_text[at] - '0');
			// Tested after each digit, so value is at most 4294967295 before the next
			// multiplication and the 64-bit sum can't overflow, however long the run is.
			if (value > UINT32_MAX) {
				return false;
			}
		}
		parts[count++] = static_cast<uint32_t>(value);
		if (at == p_text.size()) {
			break;
		}
		if (p_text[at] != '.') {
			return false;
		}
		++at;
	}
	if (count < 2) {
		return false;
	}
	r_version = EngineVersion{parts[0], parts[1], parts[2]};
	return true;
}

InterfaceSettings &interface_settings() {
	static InterfaceSettings settings;
	return settings;
}

// The withheld set is consulted on each lookup, so a change affects later lookups but not pointers
// already given out. The null test must come first, because the table search builds a std::string
// from the name.
GDExtensionInterfaceFunctionPtr get_proc_address(const char *p_name) {
	if (p_name == nullptr || interface_settings().withheld.count(p_name) != 0) {
		return nullptr;
	}
	auto found = table().find(p_name);
	return found == table().end() ? nullptr : found->second;
}

// Lists the whole table, including names that are currently withheld.
std::set<std::string> interface_function_names() {
	std::set<std::string> names;
	for (const auto &entry : table()) {
		names.insert(entry.first);
	}
	return names;
}

LegacyInterface &legacy_interface() {
	static LegacyInterface legacy = [] {
		LegacyInterface value;
		value.print_error = legacy_print_error;
		return value;
	}();
	return legacy;
}

} // namespace qm::host
