/*
 * Checks what a class exposes against tables of expected methods and constants, by two routes. One
 * reads the class registry in this process, so the class must be registered before the check runs.
 * The other runs qmhost as a separate process and cuts the class's block out of its output, for
 * comparison with lines built from the same tables.
 */
#include "script_api.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace qm::test {

namespace {

void expect_method(const host::ExtensionMethod &method, const BoundMethod &expected) {
	SCOPED_TRACE(expected.name);
	EXPECT_EQ(method.name, expected.name);
	EXPECT_TRUE(method.is_static());
	EXPECT_TRUE(method.has_return);
	EXPECT_EQ(method.return_info.type, expected.result);
	EXPECT_TRUE(method.default_arguments.empty());
	// A wrong argument count returns here because the loop indexes both lists by the expected
	// count; the mismatches above are reported without stopping.
	ASSERT_EQ(method.arguments.size(), expected.arguments.size());
	for (std::size_t i = 0; i < expected.arguments.size(); ++i) {
		EXPECT_EQ(method.arguments[i].name, expected.arguments[i].name);
		EXPECT_EQ(method.arguments[i].type, expected.arguments[i].type);
		if (expected.arguments[i].type == GDEXTENSION_VARIANT_TYPE_INT) {
			EXPECT_EQ(method.argument_metadata[i], GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64);
		}
	}
}

} // namespace

void expect_static_api(const std::string &class_name, const std::vector<BoundMethod> &methods, const std::vector<BoundConstant> &constants) {
	const host::ExtensionClass *bound = host::find_extension_class(class_name);
	ASSERT_NE(bound, nullptr) << class_name;
	EXPECT_TRUE(bound->is_abstract());
	// Equal sizes are asserted before the loop indexes both lists. A fatal failure inside
	// expect_method leaves only that helper, so later methods are still compared.
	ASSERT_EQ(bound->methods.size(), methods.size());
	for (std::size_t i = 0; i < methods.size(); ++i) {
		expect_method(bound->methods[i], methods[i]);
	}
	ASSERT_EQ(bound->constants.size(), constants.size());
	for (std::size_t i = 0; i < constants.size(); ++i) {
		const host::ExtensionConstant &constant = bound->constants[i];
		SCOPED_TRACE(constants[i].name);
		EXPECT_EQ(constant.enum_name, constants[i].enum_name);
		EXPECT_EQ(constant.name, constants[i].name);
		EXPECT_EQ(constant.value, constants[i].value);
		EXPECT_FALSE(constant.bitfield);
	}
}

std::vector<std::string> printed_api(const std::string &class_name) {
	// The empty stdin gives qmhost end of input at once.
	const std::string command = std::string(QM_QMHOST) + " --print-api < /dev/null";
	const std::unique_ptr<FILE, int (*)(FILE *)> output(popen(command.c_str(), "r"), &pclose);
	if (output == nullptr) {
		ADD_FAILURE() << "cannot run " << command;
		return {};
	}
	std::vector<std::string> lines;
	std::string line;
	bool inside = false;
	for (int c = std::fgetc(output.get()); c != EOF; c = std::fgetc(output.get())) {
		if (c != '\n') {
			line += static_cast<char>(c);
			continue;
		}
		// Class header lines start in the first column, members are indented.
		if (!line.empty() && line[0] != ' ') {
			// The " (" keeps longer names out: "Foo" matches "Foo (RefCounted, abstract)" but not
			// "FooBar (RefCounted, abstract)". The next class's header fails the match and so ends
			// the block.
			inside = line.rfind(class_name + " (", 0) == 0;
		}
		if (inside) {
			lines.push_back(line);
		}
		line.clear();
	}
	return lines;
}

std::vector<std::string> expected_printed_api(const std::string &class_name, const std::vector<BoundMethod> &methods, const std::vector<BoundConstant> &constants) {
	std::vector<std::string> lines{ class_name + " (RefCounted, abstract)" };
	for (const BoundMethod &method : methods) {
		std::string arguments;
		for (const BoundArgument &argument : method.arguments) {
			arguments += (arguments.empty() ? "" : ", ") + argument.name;
		}
		lines.push_back("  static " + method.name + "(" + arguments + ")");
	}
	for (const BoundConstant &constant : constants) {
		// Enumeration "Mode", name "FAST" and value 2 give "  const Mode.FAST = 2"; an empty
		// enum_name gives "  const FAST = 2".
		const std::string enumeration = constant.enum_name.empty() ? "" : constant.enum_name + ".";
		lines.push_back("  const " + enumeration + constant.name + " = " + std::to_string(constant.value));
	}
	return lines;
}

} // namespace qm::test
