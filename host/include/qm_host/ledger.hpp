// Book-keeping of the stand-in engine: how many engine values of each type
// are alive, how often each interface function was called, and what was
// printed as an error, a warning or plain output.
#pragma once

#include <qm_bind/gdextension_interface.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qm::host {

using VariantType = GDExtensionVariantType;

// Live engine values, by Variant type. Every constructor of a counted value
// adds one and every destructor takes one away, whoever made the value.
struct LiveValues {
	std::array<int64_t, GDEXTENSION_VARIANT_TYPE_VARIANT_MAX> by_type{};
	int64_t memory_blocks = 0;
};

LiveValues &live_values();
void count_made(VariantType p_type);
void count_gone(VariantType p_type);

// Reads the live counts as "<n> <Type>" lines for the types that are not zero.
std::vector<std::string> describe_live_values();

// Calls per interface function (and per function handed out through the
// interface, e.g. "String.constructor.2" or "utility.push_warning").
int64_t &call_slot(const char *p_name);
void reset_call_counts();
int64_t call_count(const std::string &p_name);
std::map<std::string, int64_t> call_counts();
int64_t total_call_count();

// What the engine printed.
struct Messages {
	std::vector<std::string> errors;
	std::vector<std::string> warnings;
	std::vector<std::string> prints;
};

Messages &messages();
void print_error_text(const std::string &p_text);
void print_warning_text(const std::string &p_text);
void clear_messages();

const char *variant_type_name(VariantType p_type);

} // namespace qm::host
