// Where qmhost finds the library when no --library is given, relative to its
// own executable, so that a build tree or a laid-out addon still works after
// it is moved: first beside the executable (qmhost laid out with the
// libraries, as in the addon's bin/), then where the build puts the library
// relative to qmhost (build/<preset>/host/qmhost loads
// build/<preset>/extension/libquillmere_native.so).
#pragma once

#include <string>
#include <vector>

namespace qm::cli {

struct DefaultLibrary {
	std::vector<std::string> candidates; // the paths tried, in order
	std::string path; // the first of them that exists; empty when none does
};

DefaultLibrary find_default_library();

} // namespace qm::cli
