// What scripts see of a class's API: its bound methods with their argument
// names and engine types, then its integer constants, in binding order,
// checked in the test host's class table and in what `qmhost --print-api`
// prints for the class.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qm_host/ledger.hpp"

namespace qm::test {

struct ApiMethod {
	std::string name;
	std::vector<std::pair<std::string, host::VariantType>> arguments;
	host::VariantType result;
};

struct ApiConstant {
	std::string enumeration;
	std::string name;
	std::int64_t value;
};

// An abstract class on RefCounted whose methods are all static.
struct StaticClassApi {
	std::string name;
	std::vector<ApiMethod> methods;
	std::vector<ApiConstant> constants;
};

// Expects the registered class to bind exactly these methods (static, no
// default arguments) and then these constants (not bit fields), in order.
void expect_registered_api(const StaticClassApi &api);

// The lines that `qmhost --print-api` prints for the class, from its header
// line to the line before the next class; empty when it is not printed.
std::vector<std::string> printed_api(const std::string &class_name);
// The lines that the class's API must print as.
std::vector<std::string> expected_printed_api(const StaticClassApi &api);

} // namespace qm::test
