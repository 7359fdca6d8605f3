/*
 * Keeps one host alive at a time and replaces it when a request asks for a load. A request object
 * with a "load" key is handled here, and everything else goes on to the host's own request
 * handling. A reload checks its options, stops the old host, starts a new one and reports on both
 * halves in one answer.
 */
#include "library_session.hpp"

#include "qm_host/ledger.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/requests.hpp"

namespace qm::cli {
namespace {

// Load options from a load request; false with the problem in r_problem.
bool read_load_options(const host::Json &p_json, host::HostOptions &r_options, std::string &r_problem) {
	if (!p_json.is_object()) {
		r_problem = "\"load\" needs an object of options";
		return false;
	}
	for (const auto &[key, value] : p_json.items()) {
		if (key == "engine_version") {
			if (!value.is_string() || !host::parse_engine_version(value.get<std::string>(), r_options.version)) {
				r_problem = "\"engine_version\" needs a text X.Y.Z";
				return false;
			}
		} else if (key == "withhold") {
			if (!value.is_array()) {
				r_problem = "\"withhold\" needs an array of interface function names";
				return false;
			}
			for (const host::Json &name : value) {
				if (!name.is_string()) {
					r_problem = "\"withhold\" needs an array of interface function names";
					return false;
				}
				r_options.withheld.insert(name.get<std::string>());
			}
		} else if (key == "legacy_interface") {
			if (!value.is_boolean()) {
				r_problem = "\"legacy_interface\" needs true or false";
				return false;
			}
			r_options.legacy_interface = value.get<bool>();
		} else {
			// An unknown key is refused, so a misspelt option cannot pass as a load with default
			// settings.
			r_problem = "unknown load option \"" + key + "\"";
			return false;
		}
	}
	return true;
}

} // namespace

// options_ is declared before host_ and so is initialized first, which matters because the host is
// built from options_ after p_options has been moved from.
LibrarySession::LibrarySession(host::HostOptions p_options) :
		options_(std::move(p_options)), host_(std::make_unique<host::Host>(options_)) {}

bool LibrarySession::start() {
	return host_->start();
}

host::ShutdownReport LibrarySession::stop() {
	// The scene the requests built is torn down before the library unloads,
	// so that the shutdown check finds only what the library leaked.
	host::release_named_objects();
	return host_->stop();
}

host::Json LibrarySession::answer(const host::Json &p_request) {
	if (p_request.is_object() && p_request.contains("load")) {
		return answer_load(p_request["load"]);
	}
	return host::answer_request(p_request);
}

host::Json LibrarySession::answer_load(const host::Json &p_options) {
	host::HostOptions options;
	options.library_path = options_.library_path;
	std::string problem;
	// The options are checked before anything is stopped, so a bad load request leaves the current
	// library loaded.
	if (!read_load_options(p_options, options, problem)) {
		return host::error_answer(problem);
	}
	const host::ShutdownReport unloaded = stop();
	// The old host is destroyed first. Assigning directly would construct the new one while the
	// old one still existed.
	host_.reset();
	host_ = std::make_unique<host::Host>(options);
	// A failed start still gives a result, with "loaded" false and the reason in "load_error", and
	// the new host stays in place for later requests.
	const bool loaded = host_->start();
	host::Json result = {
		{"unloaded", unloaded.problems},
		{"loaded", loaded},
		{"load_error", host_->load_error()},
		{"output", host_->entry_output()},
	};
	return host::Json{{"result", std::move(result)}, {"warnings", host::messages().warnings}, {"errors", host::messages().errors}};
}

} // namespace qm::cli
