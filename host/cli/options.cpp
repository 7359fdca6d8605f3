#include "options.hpp"

#ifndef QM_DEFAULT_LIBRARY
#define QM_DEFAULT_LIBRARY ""
#endif

namespace qm::cli {

std::string usage_text() {
	const std::string library = QM_DEFAULT_LIBRARY;
	return std::string("usage: qmhost [--library PATH] [--engine-version X.Y.Z] [--withhold NAME]... [--legacy-interface] [--print-api]\n"
					   "\n"
					   "Loads the library into the stand-in engine, then answers one JSON request a line\n"
					   "on standard input with one JSON line on standard output.\n"
					   "\n"
					   "  --library PATH          the library to load (default: ") +
			(library.empty() ? std::string("none, the option is needed") : library) +
			")\n"
			"  --engine-version X.Y.Z  the engine version to claim (default: 4.7.0)\n"
			"  --withhold NAME         answer the interface function NAME with null (repeatable)\n"
			"  --legacy-interface      pass the 4.0 interface struct instead of get_proc_address\n"
			"  --print-api             print the registered classes, methods and constants first;\n"
			"                          when standard input is a terminal, only print them\n"
			"  --help                  print this text\n";
}

bool parse_driver_options(int p_argc, char **p_argv, DriverOptions &r_options, std::string &r_problem) {
	r_options.host.library_path = QM_DEFAULT_LIBRARY;
	for (int i = 1; i < p_argc; ++i) {
		const std::string arg = p_argv[i];
		const bool has_value = i + 1 < p_argc;
		if (arg == "--library" && has_value) {
			r_options.host.library_path = p_argv[++i];
		} else if (arg == "--engine-version" && has_value) {
			if (!host::parse_engine_version(p_argv[++i], r_options.host.version)) {
				r_problem = "--engine-version needs X.Y.Z";
				return false;
			}
		} else if (arg == "--withhold" && has_value) {
			r_options.host.withheld.insert(p_argv[++i]);
		} else if (arg == "--print-api") {
			r_options.print_api = true;
		} else if (arg == "--legacy-interface") {
			r_options.host.legacy_interface = true;
		} else if (arg == "--help" || arg == "-h") {
			r_options.help = true;
		} else {
			r_problem = "unknown or incomplete option " + arg;
			return false;
		}
	}
	if (!r_options.help && r_options.host.library_path.empty()) {
		r_problem = "no library given (--library PATH)";
		return false;
	}
	return true;
}

} // namespace qm::cli
