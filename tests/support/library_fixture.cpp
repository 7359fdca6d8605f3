/*
 * Runs the built library in a fresh host for each test and compares its answers as JSON or bytes.
 * SetUp loads and starts it, and TearDown stops it and expects a clean shutdown report. Every
 * method call goes through call, which takes both call paths and requires them to agree; the
 * encoding, decoding and routing helpers only differ in what they check on the outcome. The free
 * functions build expected answers and convert between bytes, JSON and Variants.
 */
#include "library_fixture.hpp"

#include "qm_host/requests.hpp"

namespace qm::test {

const char *library_path() {
	return QM_LIBRARY_PATH;
}

Json failure(const std::string &text) {
	return Json{ { "ok", false }, { "error", text } };
}

Json routed(Json result) {
	result["routed"] = true;
	return result;
}

// Changes apply at the top level only: a nested object is replaced whole, not merged. The result
// is taken by value, so the caller's JSON stays as it was.
Json with_values(Json result, const Json &changes) {
	for (const auto &item : changes.items()) {
		result[item.key()] = item.value();
	}
	return result;
}

Variant bytes_value(std::span<const std::uint8_t> bytes) {
	return Variant(host::PackedByteArray(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

Variant bytes_value(std::initializer_list<std::uint8_t> bytes) {
	// The span only borrows the list's storage, which lives until this call ends; the other
	// overload copies the bytes out before that.
	return bytes_value(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

std::vector<std::uint8_t> bytes_of(const Variant &value) {
	// Goes through the host's JSON form, where bytes are a hex text under "$bytes": "0aff" gives
	// 10 and 255. A value without that key makes at throw, so callers that are unsure check the
	// type first.
	const Json json = host::json_from_variant(value);
	const std::string hex = json.at("$bytes").get<std::string>();
	std::vector<std::uint8_t> bytes;
	for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
		bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
	}
	return bytes;
}

Variant value_of(const Json &json) {
	return host::variant_from_json(json);
}

Json json_of(const Variant &value) {
	return host::json_from_variant(value);
}

void LibraryTest::SetUp() {
	host::HostOptions options;
	options.library_path = library_path();
	host_ = std::make_unique<host::Host>(options);
	// A failed start skips the test body, but TearDown still runs and stops the host, which is
	// already set here.
	ASSERT_TRUE(host_->start()) << host_->load_error();
}

void LibraryTest::TearDown() {
	if (host_ == nullptr) {
		return;
	}
	// The report has to be taken before the reset, which destroys the host.
	const host::ShutdownReport report = host_->stop();
	EXPECT_TRUE(report.clean()) << report.text();
	host_.reset();
}

host::CallOutcome LibraryTest::call(const std::string &class_name, const std::string &method, const std::vector<Variant> &args) {
	// The method runs twice, once by each path, so any side effect happens twice as well. A
	// mismatch is recorded as a test failure, and the Variant path's outcome is returned all the
	// same.
	host::BothWays both = host::call_static_both_ways(class_name, method, args);
	EXPECT_FALSE(both.by_variant.refused) << class_name << "." << method << ": " << both.by_variant.call_error;
	EXPECT_FALSE(both.by_ptr.refused) << class_name << "." << method << " (ptrcall): " << both.by_ptr.call_error;
	EXPECT_TRUE(both.agree) << class_name << "." << method << ": the call paths differ: " << both.difference;
	return both.by_variant;
}

Json LibraryTest::call_json(const std::string &class_name, const std::string &method, const std::vector<Variant> &args) {
	const host::CallOutcome outcome = call(class_name, method, args);
	return Json{ { "result", json_of(outcome.result) }, { "warnings", outcome.warnings }, { "errors", outcome.errors } };
}

std::string LibraryTest::refusal_warning(const std::string &class_name, const std::string &method, const std::vector<Variant> &args) {
	const host::CallOutcome outcome = call(class_name, method, args);
	EXPECT_EQ(outcome.result.type(), GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	EXPECT_EQ(outcome.errors, std::vector<std::string>{}) << class_name << "." << method << " printed errors";
	// The type is tested again because the expectation above does not stop the function and
	// bytes_of would throw on another type. An empty return means that the encoder gave a payload.
	if (outcome.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY && !bytes_of(outcome.result).empty()) {
		EXPECT_TRUE(outcome.warnings.empty());
		return "";
	}
	EXPECT_EQ(outcome.warnings.size(), 1u);
	return outcome.warnings.empty() ? std::string("(no refusal warning)") : outcome.warnings.front();
}

std::string LibraryTest::refusal_reason(const std::string &class_name, const std::string &method, const std::vector<Variant> &args) {
	static const std::string prefix = "wire encode refused: ";
	const std::string warning = refusal_warning(class_name, method, args);
	// Empty stands for no refusal and is passed on. Otherwise "wire encode refused: x is not a
	// bool" comes back as "x is not a bool".
	if (warning.empty()) {
		return warning;
	}
	if (warning.rfind(prefix, 0) != 0) {
		ADD_FAILURE() << "no refusal warning: " << warning;
		return "(no refusal warning)";
	}
	return warning.substr(prefix.size());
}

Bytes LibraryTest::encoded(const std::string &class_name, const std::string &method, const std::vector<Variant> &args) {
	const host::CallOutcome outcome = call(class_name, method, args);
	// The message after the macro is evaluated only on failure, so front is not called on an empty
	// list.
	EXPECT_TRUE(outcome.warnings.empty()) << outcome.warnings.front();
	EXPECT_EQ(outcome.errors, std::vector<std::string>{}) << class_name << "." << method << " printed errors";
	EXPECT_EQ(outcome.result.type(), GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	const Bytes bytes = bytes_of(outcome.result);
	EXPECT_FALSE(bytes.empty()) << class_name << "." << method << " gave no bytes";
	return bytes;
}

Json LibraryTest::decoded(const std::string &class_name, const Bytes &payload) {
	// Warnings and errors are dropped here; expect_decodes is the one that requires both to be
	// empty.
	return call_json(class_name, "decode", { bytes_value(payload) })["result"];
}

void LibraryTest::expect_decodes(const std::string &class_name, const std::vector<DecodeCase> &cases) {
	for (const DecodeCase &c : cases) {
		// The trace adds the case's name to failures inside the loop, including those raised
		// within call.
		SCOPED_TRACE(c.name);
		const Json answer = call_json(class_name, "decode", { bytes_value(c.payload) });
		EXPECT_EQ(answer["result"], c.expected);
		EXPECT_EQ(answer["warnings"], Json::array());
		EXPECT_EQ(answer["errors"], Json::array());
	}
}

void LibraryTest::expect_routes(const std::string &class_name, const std::vector<RouteCase> &cases) {
	for (const RouteCase &c : cases) {
		SCOPED_TRACE(c.channel);
		const Json answer = call_json(class_name, "route_frame", { Variant(c.channel), bytes_value(c.payload) });
		// Only the result is compared; warnings and errors play no part in a route case.
		EXPECT_EQ(answer["result"], c.expected);
	}
}

std::vector<std::string> LibraryTest::routed_keys(const std::string &class_name, std::int64_t channel, std::span<const std::uint8_t> payload) {
	const Json answer = call_json(class_name, "route_frame", { Variant(channel), bytes_value(payload) });
	std::vector<std::string> keys;
	for (const auto &item : answer["result"].items()) {
		keys.push_back(item.key());
	}
	return keys;
}

void LibraryTest::run_case(const std::string &request) {
	// Each text returned becomes a failure of its own, so one run shows them all; an empty list
	// passes.
	for (const std::string &failure : host::check_case(Json::parse(request))) {
		ADD_FAILURE() << failure;
	}
}

} // namespace qm::test
