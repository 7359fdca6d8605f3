// The command line of qmhost.
#pragma once

#include "qm_host/host.hpp"

#include <string>

namespace qm::cli {

struct DriverOptions {
	host::HostOptions host;
	bool print_api = false;
	bool echo = false; // each request's note, or the request, before its answer
	bool help = false;
};

// Reads the arguments after the program name; false, with the problem in
// r_problem, when they are not usable.
bool parse_driver_options(int p_argc, char **p_argv, DriverOptions &r_options, std::string &r_problem);

// The usage text: every option, and the library loaded by default (see
// default_library.hpp).
std::string usage_text();

} // namespace qm::cli
