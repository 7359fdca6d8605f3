// Test support: the built library loaded into the stand-in engine as the
// engine loads it, with helpers that call bound methods the way scripts do.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qm_host/calls.hpp"
#include "qm_host/host.hpp"
#include "qm_host/json_values.hpp"
#include "qm_host/values.hpp"

namespace qm::test {

using host::Json;
using host::Variant;

// The path of the library that this build made.
const char *library_path();

using Bytes = std::vector<std::uint8_t>;

// {ok: false, error: text}, the failure form of every decoder.
Json failure(const std::string &text);
// The result with routed = true appended, as route_frame gives it.
Json routed(Json result);
// The result with the values of `changes` put under their keys: a key that
// the result holds keeps its place.
Json with_values(Json result, const Json &changes);

// A payload and the decode result it must give.
struct DecodeCase {
	const char *name;
	Bytes payload;
	Json expected;
};

// A frame and the route_frame result it must give.
struct RouteCase {
	std::int64_t channel;
	Bytes payload;
	Json expected;
};

// A PackedByteArray Variant holding the given bytes.
Variant bytes_value(std::span<const std::uint8_t> bytes);
Variant bytes_value(std::initializer_list<std::uint8_t> bytes);
// The bytes of a PackedByteArray Variant.
std::vector<std::uint8_t> bytes_of(const Variant &value);
// A Dictionary Variant from a JSON object in the host's value encoding.
Variant value_of(const Json &json);
Json json_of(const Variant &value);

// The library started up to the SCENE level before each test and shut down
// after it; the shut-down must be clean (every class unregistered, no engine
// value or object left alive).
class LibraryTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Calls a static method through both call paths, expects both to succeed
	// and to agree, and returns the Variant path's outcome.
	host::CallOutcome call(const std::string &class_name, const std::string &method, const std::vector<Variant> &args);
	// As call(), as JSON: {"result": R, "warnings": [...], "errors": [...]}.
	Json call_json(const std::string &class_name, const std::string &method, const std::vector<Variant> &args);
	// The warning that an encoder pushed when it refused (the call then gives
	// no bytes and pushes exactly one warning); empty when the call gave bytes
	// and pushed nothing. Either way it prints no error.
	std::string refusal_warning(const std::string &class_name, const std::string &method, const std::vector<Variant> &args);
	// The refusal's reason: its warning without "wire encode refused: "
	// (a warning without that prefix fails the test); empty as above.
	std::string refusal_reason(const std::string &class_name, const std::string &method, const std::vector<Variant> &args);
	// The bytes of an encoder's call that must succeed: bytes given, no
	// warning, no error.
	Bytes encoded(const std::string &class_name, const std::string &method, const std::vector<Variant> &args);
	// The result of the class's decode of the payload.
	Json decoded(const std::string &class_name, const Bytes &payload);
	// Runs each case through the class's decode (both call paths): the result
	// must be the expected one, with nothing printed or pushed.
	void expect_decodes(const std::string &class_name, const std::vector<DecodeCase> &cases);
	// Runs each case through the class's route_frame.
	void expect_routes(const std::string &class_name, const std::vector<RouteCase> &cases);
	// The keys, in order, of the class's route_frame result for the frame.
	std::vector<std::string> routed_keys(const std::string &class_name, std::int64_t channel, std::span<const std::uint8_t> payload);
	// Runs one request as a line of a case table (its "expect", or without
	// one no error and no message); each failure fails the test.
	static void run_case(const std::string &request);

	std::unique_ptr<host::Host> host_;
};

} // namespace qm::test
