// qmhost: loads the library into the stand-in engine and answers JSON-line
// requests on standard input, one JSON line per request on standard output.
#include "library_session.hpp"
#include "options.hpp"
#include "request_echo.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/platform.hpp"
#include "qm_host/request_lines.hpp"
#include "qm_host/requests.hpp"

#include <iostream>
#include <string>

namespace {

// The registered script API as text: each class with its parent, its
// methods with their argument names, and its constants.
void print_script_api() {
	for (const qm::host::Json &cls : qm::host::describe_classes()) {
		std::cout << cls["name"].get<std::string>() << " (" << cls["parent"].get<std::string>() << (cls["abstract"].get<bool>() ? ", abstract" : "") << ")\n";
		for (const qm::host::Json &method : cls["methods"]) {
			std::string args;
			for (const qm::host::Json &arg : method["args"]) {
				if (!args.empty()) {
					args += ", ";
				}
				args += arg.get<std::string>();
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

} // namespace

int main(int argc, char **argv) {
	qm::host::use_binary_standard_streams();
	qm::cli::DriverOptions options;
	std::string problem;
	if (!qm::cli::parse_driver_options(argc, argv, options, problem)) {
		std::cerr << "qmhost: " << problem << "\n" << qm::cli::usage_text();
		return 2;
	}
	if (options.help) {
		std::cout << qm::cli::usage_text();
		return 0;
	}

	qm::cli::LibrarySession session(options.host);
	if (!session.start()) {
		std::cerr << session.host().entry_output();
		for (const std::string &error : qm::host::messages().errors) {
			std::cerr << error << "\n";
		}
		std::cerr << session.host().load_error() << "\n";
		return 1;
	}
	// Listing the API to someone at a terminal should not then wait for requests.
	const bool read_requests = !(options.print_api && qm::host::standard_input_is_terminal());
	if (options.print_api) {
		print_script_api();
	}
	std::string line;
	while (read_requests && std::getline(std::cin, line)) {
		if (options.echo) {
			std::cout << qm::cli::request_echo(line);
		}
		std::cout << qm::host::answer_line(line, [&](const qm::host::Json &request) { return session.answer(request); }) << std::endl;
	}
	const qm::host::ShutdownReport report = session.stop();
	if (!report.clean()) {
		std::cerr << "qmhost: shutdown check failed:\n" << report.text();
		return 1;
	}
	return 0;
}
