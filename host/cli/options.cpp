/*
 * Parses the command line into DriverOptions and writes the help text. Both use the same default
 * library search, so --help names the path that a run without --library would load. Parsing stops
 * at the first unusable argument, and the default is looked up only after all arguments have been
 * read.
 */
#include "options.hpp"

#include "default_library.hpp"

namespace qm::cli {
namespace {

// The paths in a list: "A", "A or B".
std::string either(const std::vector<std::string> &p_paths) {
	std::string out;
	for (const std::string &path : p_paths) {
		if (!out.empty()) {
			out += " or ";
		}
		out += path;
	}
	return out;
}

// The --library line's default, as --help shows it.
std::string default_library_text() {
	const DefaultLibrary library = find_default_library();
	// A found path is shown alone. Otherwise an empty candidate list means there was nowhere to
	// look, while a filled one is listed to show where the search went.
	if (!library.path.empty()) {
		return library.path;
	}
	if (library.candidates.empty()) {
		return "none, the option is needed";
	}
	return "none found, the option is needed; looked for " + either(library.candidates);
}

} // namespace

std::string usage_text() {
	return "usage: qmhost [--library PATH] [--engine-version X.Y.Z] [--withhold NAME]... [--legacy-interface] [--print-api] [--echo]\n"
		   "\n"
		   "Loads the library into the stand-in engine, then answers one JSON request a line\n"
		   "on standard input with one JSON line on standard output.\n"
		   "\n"
		   "  --library PATH          the library to load; by default the one beside qmhost,\n"
		   "                          else the one its build tree puts in ../extension/:\n"
		   "                          " +
			default_library_text() +
			"\n"
			"  --engine-version X.Y.Z  the engine version to claim (default: 4.7.0)\n"
			"  --withhold NAME         answer the interface function NAME with null (repeatable)\n"
			"  --legacy-interface      pass the 4.0 interface struct instead of get_proc_address\n"
			"  --print-api             print the registered classes, methods and constants first;\n"
			"                          when standard input is a terminal, only print them\n"
			"  --echo                  for a person reading along: before each answer, print its\n"
			"                          request's note as \"# note\", or the request as \"> request\"\n"
			"  --help                  print this text\n";
}

bool parse_driver_options(int p_argc, char **p_argv, DriverOptions &r_options, std::string &r_problem) {
	bool library_given = false;
	for (int i = 1; i < p_argc; ++i) {
		const std::string arg = p_argv[i];
		// An option that needs a value but comes last matches none of the value branches and ends
		// in the final else, hence "incomplete" in its message.
		const bool has_value = i + 1 < p_argc;
		if (arg == "--library" && has_value) {
			// The increment consumes the value, so it is not read as an option: with --library at
			// index 1, the path is index 2 and the loop goes on at 3. The value is taken as it
			// stands, even if it begins with dashes.
			r_options.host.library_path = p_argv[++i];
			if (r_options.host.library_path.empty()) {
				r_problem = "--library needs a path";
				return false;
			}
			library_given = true;
		} else if (arg == "--engine-version" && has_value) {
			if (!host::parse_engine_version(p_argv[++i], r_options.host.version)) {
				r_problem = "--engine-version needs X.Y.Z";
				return false;
			}
		} else if (arg == "--withhold" && has_value) {
			// Each --withhold adds one more name to those already collected.
			r_options.host.withheld.insert(p_argv[++i]);
		} else if (arg == "--print-api") {
			r_options.print_api = true;
		} else if (arg == "--echo") {
			r_options.echo = true;
		} else if (arg == "--legacy-interface") {
			r_options.host.legacy_interface = true;
		} else if (arg == "--help" || arg == "-h") {
			r_options.help = true;
		} else {
			r_problem = "unknown or incomplete option " + arg;
			return false;
		}
	}
	// Help returns before the search, so it works where no library exists. An explicit path also
	// skips the search and is not checked for existence here.
	if (r_options.help || library_given) {
		return true;
	}
	const DefaultLibrary library = find_default_library();
	if (library.path.empty()) {
		// The message lists the paths tried only when there were some.
		r_problem = library.candidates.empty() ? "no library given (--library PATH)"
											   : "no library given (--library PATH), and none found at " + either(library.candidates);
		return false;
	}
	r_options.host.library_path = library.path;
	return true;
}

} // namespace qm::cli
