// qmhost: loads the library into the stand-in engine and answers JSON-line
// requests on standard input, one JSON line per request on standard output.
#include "qm_host/host.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/requests.hpp"

#include <cstring>
#include <iostream>
#include <string>

#ifndef QM_DEFAULT_LIBRARY
#define QM_DEFAULT_LIBRARY ""
#endif

namespace {

int usage(const char *p_problem) {
	std::cerr << "qmhost: " << p_problem << "\n"
			  << "usage: qmhost [--library PATH] [--engine-version X.Y.Z] [--withhold NAME]... [--legacy-interface] [--print-api]\n";
	return 2;
}

} // namespace

// The registered script API as text: each class with its parent, its
// methods with their argument names, and its constants.
void print_script_api() {
	for (const qm::host::Json &cls : qm::host::describe_classes()) {
		std::cout << cls["name"].get<std::string>() << " (" << cls["parent"].get<std::string>() << (cls["abstract"].get<bool>() ? ", abstract" : "") << ")\n";
		for (const qm::host::Json &method : cls["methods"]) {
			std::string args;
			for (const qm::host::Json &arg : method["args"]) {
				args += (args.empty() ? "" : ", ") + arg.get<std::string>();
			}
			std::cout << "  " << (method["static"].get<bool>() ? "static " : "") << method["name"].get<std::string>() << "(" << args << ")"
					  << (method["const"].get<bool>() ? " const" : "") << "\n";
		}
		for (const qm::host::Json &constant : cls["constants"]) {
			const std::string enum_name = constant["enum"].get<std::string>();
			std::cout << "  const " << (enum_name.empty() ? "" : enum_name + ".") << constant["name"].get<std::string>() << " = " << constant["value"].get<int64_t>() << "\n";
		}
	}
}

int main(int argc, char **argv) {
	bool print_api = false;
	qm::host::HostOptions options;
	options.library_path = QM_DEFAULT_LIBRARY;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		const bool has_value = i + 1 < argc;
		if (arg == "--library" && has_value) {
			options.library_path = argv[++i];
		} else if (arg == "--engine-version" && has_value) {
			if (!qm::host::parse_engine_version(argv[++i], options.version)) {
				return usage("--engine-version needs X.Y.Z");
			}
		} else if (arg == "--withhold" && has_value) {
			options.withheld.insert(argv[++i]);
		} else if (arg == "--print-api") {
			print_api = true;
		} else if (arg == "--legacy-interface") {
			options.legacy_interface = true;
		} else {
			return usage(("unknown or incomplete option " + arg).c_str());
		}
	}
	if (options.library_path.empty()) {
		return usage("no library given (--library PATH)");
	}

	qm::host::Host host(options);
	if (!host.start()) {
		std::cerr << host.entry_output();
		for (const std::string &error : qm::host::messages().errors) {
			std::cerr << error << "\n";
		}
		std::cerr << host.load_error() << "\n";
		return 1;
	}
	if (print_api) {
		print_script_api();
	}
	std::string line;
	while (std::getline(std::cin, line)) {
		if (line.find_first_not_of(" \t\r") == std::string::npos) {
			continue;
		}
		qm::host::Json answer;
		try {
			answer = qm::host::answer_request(qm::host::Json::parse(line));
		} catch (const qm::host::Json::parse_error &error) {
			answer = qm::host::Json{{"error", std::string("not JSON: ") + error.what()}};
		}
		std::cout << answer.dump() << std::endl;
	}
	// The scene the requests built is torn down before the library unloads,
	// so that the shutdown check finds only what the library leaked.
	qm::host::release_named_objects();
	const qm::host::ShutdownReport report = host.stop();
	if (!report.clean()) {
		std::cerr << "qmhost: shutdown check failed:\n" << report.text();
		return 1;
	}
	return 0;
}
