#include "library_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qm_host/host.hpp"
#include "qm_host/json_values.hpp"

namespace qm::bench {

void ensure_library() {
	static std::unique_ptr<host::Host> library = [] {
		host::HostOptions options;
		options.library_path = QM_LIBRARY_PATH;
		auto started = std::make_unique<host::Host>(options);
		if (!started->start()) {
			std::fprintf(stderr, "the library did not start: %s\n", started->load_error().c_str());
			std::abort();
		}
		return started;
	}();
}

host::Variant bytes_value(std::span<const std::uint8_t> bytes) {
	return host::Variant(host::PackedByteArray(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

host::Variant call_typed(const std::string &class_name, const std::string &method, const std::vector<host::Variant> &args) {
	host::CallOutcome outcome = host::call_static(class_name, method, args, host::CallPath::Ptr);
	if (outcome.refused) {
		std::fprintf(stderr, "%s.%s refused: %s\n", class_name.c_str(), method.c_str(), outcome.call_error.c_str());
		std::abort();
	}
	return outcome.result;
}

void expect_decodes_ok(const char *codec, const host::Variant &payload) {
	const host::Json result = host::json_from_variant(call_typed(codec, "decode", { payload }));
	if (!result.value("ok", false)) {
		std::fprintf(stderr, "%s.decode failed: %s\n", codec, result.dump().c_str());
		std::abort();
	}
}

} // namespace qm::bench
