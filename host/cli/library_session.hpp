// The library that qmhost has loaded, and the driver's own request that
// unloads it and loads it again: {"load": {}} into the standard engine (the
// command line's library; its other options are not carried over), or into
// another ({"engine_version": "4.6.9"}, {"withhold": ["print_error"]},
// {"legacy_interface": true}), so that one run can load, use, unload and load
// again, and see the entry refuse.
#pragma once

#include "qm_host/host.hpp"
#include "qm_host/json_values.hpp"

#include <memory>

namespace qm::cli {

class LibrarySession {
public:
	explicit LibrarySession(host::HostOptions p_options);

	// Loads the library with the command line's options.
	bool start();
	// Answers one request: a load request here, any other through the host.
	host::Json answer(const host::Json &p_request);
	// Unloads the library with the shutdown check.
	host::ShutdownReport stop();

	const host::Host &host() const { return *host_; }

private:
	host::Json answer_load(const host::Json &p_options);

	host::HostOptions options_;
	std::unique_ptr<host::Host> host_;
};

} // namespace qm::cli
