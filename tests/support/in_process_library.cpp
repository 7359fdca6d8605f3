/*
 * Starts the linked-in library in one host for the whole process and gives fuzz targets calls that
 * abort on a broken rule. fuzz_call makes the call and screens refusals and printed errors;
 * fuzz_decode_and_route builds on it to compare decode with route_frame. The host has to be
 * started before any call is made.
 */
#include "in_process_library.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" GDExtensionBool quillmere_native_init(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

namespace qm::test {

host::Host &in_process_library() {
	// The static's initializer runs once, even with several threads. The host is never deleted, so
	// its destructor does not run at exit.
	static host::Host *started = [] {
		host::HostOptions options;
		options.entry = &quillmere_native_init;
		auto *library = new host::Host(options);
		if (!library->start()) {
			std::fprintf(stderr, "the library did not start: %s\n", library->load_error().c_str());
			std::abort();
		}
		return library;
	}();
	return *started;
}

} // namespace qm::test

namespace qm::test {

void fuzz_check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

host::CallOutcome fuzz_call(const char *class_name, const char *method, const std::vector<host::Variant> &args) {
	host::CallOutcome outcome = host::call_static(class_name, method, args, host::CallPath::Ptr);
	if (outcome.refused) {
		std::fprintf(stderr, "%s.%s refused the call: %s\n", class_name, method, outcome.call_error.c_str());
		std::abort();
	}
	// Errors are matched by how they begin. Warnings are left to the caller, since a refusing
	// encoder is expected to give one.
	for (const std::string &error : outcome.errors) {
		if (error.rfind("Unicode parsing error", 0) != 0 && error.rfind("Cannot represent ", 0) != 0) {
			std::fprintf(stderr, "%s.%s printed: %s\n", class_name, method, error.c_str());
			std::abort();
		}
	}
	return outcome;
}

host::CallOutcome fuzz_decode_and_route(const FuzzChannel &channel, const host::Variant &payload) {
	host::CallOutcome decoded = fuzz_call(channel.codec, "decode", { payload });
	fuzz_check(decoded.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && decoded.warnings.empty());
	host::Json expected_route = host::json_from_variant(decoded.result);
	expected_route["routed"] = true;
	fuzz_check(host::json_from_variant(fuzz_call(channel.codec, "route_frame", { host::Variant(channel.number), payload }).result) == expected_route);
	// This relies on the codec not also answering on the number after its own channel.
	fuzz_check(host::json_from_variant(fuzz_call(channel.codec, "route_frame", { host::Variant(channel.number + 1), payload }).result) == host::Json{ { "routed", false } });
	return decoded;
}

host::Json json_of(const bind::Variant &value) {
	static_assert(sizeof(bind::Variant) == sizeof(host::Variant));
	// The pointer is only viewed as the host's type; no value is copied or handed over here.
	return host::json_from_variant(*reinterpret_cast<const host::Variant *>(value.ptr()));
}

} // namespace qm::test
