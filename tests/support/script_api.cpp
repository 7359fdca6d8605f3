#include "script_api.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "qm_host/class_db.hpp"

namespace qm::test {

void expect_registered_api(const StaticClassApi &api) {
	SCOPED_TRACE(api.name);
	const host::ExtensionClass *registered = host::find_extension_class(api.name);
	ASSERT_NE(registered, nullptr);
	EXPECT_TRUE(registered->is_abstract());
	EXPECT_EQ(registered->parent, "RefCounted");
	ASSERT_EQ(registered->methods.size(), api.methods.size());
	for (std::size_t i = 0; i < api.methods.size(); ++i) {
		const host::ExtensionMethod &method = registered->methods[i];
		const ApiMethod &expected = api.methods[i];
		SCOPED_TRACE(expected.name);
		EXPECT_EQ(method.name, expected.name);
		EXPECT_TRUE(method.is_static());
		EXPECT_TRUE(method.default_arguments.empty());
		EXPECT_TRUE(method.has_return);
		EXPECT_EQ(method.return_info.type, expected.result);
		ASSERT_EQ(method.arguments.size(), expected.arguments.size());
		for (std::size_t a = 0; a < method.arguments.size(); ++a) {
			EXPECT_EQ(method.arguments[a].name, expected.arguments[a].first);
			EXPECT_EQ(method.arguments[a].type, expected.arguments[a].second);
		}
	}
	ASSERT_EQ(registered->constants.size(), api.constants.size());
	for (std::size_t i = 0; i < api.constants.size(); ++i) {
		const host::ExtensionConstant &constant = registered->constants[i];
		SCOPED_TRACE(api.constants[i].name);
		EXPECT_EQ(constant.enum_name, api.name + "." + api.constants[i].enumeration);
		EXPECT_EQ(constant.name, api.constants[i].name);
		EXPECT_EQ(constant.value, api.constants[i].value);
		EXPECT_FALSE(constant.bitfield);
	}
}

std::vector<std::string> printed_api(const std::string &class_name) {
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
			inside = line.rfind(class_name + " (", 0) == 0;
		}
		if (inside) {
			lines.push_back(line);
		}
		line.clear();
	}
	return lines;
}

std::vector<std::string> expected_printed_api(const StaticClassApi &api) {
	std::vector<std::string> lines{ api.name + " (RefCounted, abstract)" };
	for (const ApiMethod &method : api.methods) {
		std::string arguments;
		for (const auto &argument : method.arguments) {
			arguments += (arguments.empty() ? "" : ", ") + argument.first;
		}
		lines.push_back("  static " + method.name + "(" + arguments + ")");
	}
	for (const ApiConstant &constant : api.constants) {
		lines.push_back("  const " + api.name + "." + constant.enumeration + "." + constant.name + " = " + std::to_string(constant.value));
	}
	return lines;
}

} // namespace qm::test
