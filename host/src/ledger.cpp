/*
 * Keeps the process-wide tallies: live values by type, memory blocks, calls per interface
 * function, and printed errors and warnings. Each tally sits behind a function that creates it on
 * first use, so other code can count without caring about initialization order. Nothing here takes
 * a lock, so callers on several threads must do their own locking.
 */
#include "qm_host/ledger.hpp"

#include <unordered_map>

namespace qm::host {
namespace {

// Allocated and not deleted, so that counting still works while other statics are being destroyed
// at exit.
std::unordered_map<std::string, int64_t> &call_table() {
	static auto *table = new std::unordered_map<std::string, int64_t>();
	return *table;
}

} // namespace

LiveValues &live_values() {
	static LiveValues values;
	return values;
}

void count_made(VariantType p_type) {
	++live_values().by_type[p_type];
}

void count_gone(VariantType p_type) {
	--live_values().by_type[p_type];
}

std::vector<std::string> describe_live_values() {
	std::vector<std::string> out;
	const LiveValues &values = live_values();
	for (size_t type = 0; type < values.by_type.size(); ++type) {
		// Testing for non-zero rather than positive also reports a type destroyed more often than
		// made, as in "-1 String".
		if (values.by_type[type] != 0) {
			out.push_back(std::to_string(values.by_type[type]) + " " + variant_type_name(static_cast<VariantType>(type)));
		}
	}
	if (values.memory_blocks != 0) {
		out.push_back(std::to_string(values.memory_blocks) + " memory blocks");
	}
	return out;
}

// Creates a zero entry for a new name. The reference stays valid as the table grows, because
// unordered_map doesn't move its elements when it rehashes, so a caller may keep it.
int64_t &call_slot(const char *p_name) {
	return call_table()[p_name];
}

void reset_call_counts() {
	// Zeroed in place rather than cleared, since erasing entries would leave references from
	// call_slot dangling.
	for (auto &entry : call_table()) {
		entry.second = 0;
	}
}

int64_t call_count(const std::string &p_name) {
	auto found = call_table().find(p_name);
	return found == call_table().end() ? 0 : found->second;
}

std::map<std::string, int64_t> call_counts() {
	std::map<std::string, int64_t> out;
	for (const auto &entry : call_table()) {
		if (entry.second != 0) {
			out.insert(entry);
		}
	}
	return out;
}

int64_t total_call_count() {
	int64_t total = 0;
	for (const auto &entry : call_table()) {
		total += entry.second;
	}
	return total;
}

Messages &messages() {
	static Messages all;
	return all;
}

void print_error_text(const std::string &p_text) {
	messages().errors.push_back(p_text);
}

void print_warning_text(const std::string &p_text) {
	messages().warnings.push_back(p_text);
}

void clear_messages() {
	messages() = Messages{};
}

const char *variant_type_name(VariantType p_type) {
	// Indexed by the enum value, so the order must follow GDExtensionVariantType exactly.
	static const char *const names[] = {
		"Nil", "bool", "int", "float", "String", "Vector2", "Vector2i", "Rect2", "Rect2i", "Vector3",
		"Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB", "Basis", "Transform3D", "Projection",
		"Color", "StringName", "NodePath", "RID", "Object", "Callable", "Signal", "Dictionary", "Array", "PackedByteArray",
		"PackedInt32Array", "PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array", "PackedStringArray", "PackedVector2Array", "PackedVector3Array", "PackedColorArray", "PackedVector4Array"
	};
	if (p_type < 0 || p_type >= GDEXTENSION_VARIANT_TYPE_VARIANT_MAX) {
		return "";
	}
	return names[p_type];
}

} // namespace qm::host
