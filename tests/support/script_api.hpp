// What a registered class shows scripts: its bound methods in binding order,
// then its integer constants in binding order, as registered and as
// `qmhost --print-api` prints them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qm_host/class_db.hpp"

namespace qm::test {

struct BoundArgument {
	std::string name;
	host::VariantType type;
};

struct BoundMethod {
	std::string name;
	std::vector<BoundArgument> arguments;
	host::VariantType result;
};

struct BoundConstant {
	std::string enum_name; // empty for a constant outside any enumeration
	std::string name;
	std::int64_t value;
};

// Expects the class to be registered abstract with exactly these static
// methods (returning a value, no default arguments, int arguments marked as
// 64-bit) and exactly these constants (none a bit field), each in order.
void expect_static_api(const std::string &class_name, const std::vector<BoundMethod> &methods, const std::vector<BoundConstant> &constants);

// The lines that `qmhost --print-api` prints for the class, from its header
// line to the line before the next class; empty when it is not printed.
std::vector<std::string> printed_api(const std::string &class_name);
// The lines that an abstract class on RefCounted with these static methods
// and constants must print as.
std::vector<std::string> expected_printed_api(const std::string &class_name, const std::vector<BoundMethod> &methods, const std::vector<BoundConstant> &constants);

} // namespace qm::test
