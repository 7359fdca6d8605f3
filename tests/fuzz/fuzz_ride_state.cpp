// Arbitrary bytes into RideStateCodec.decode and route_frame, through the
// library's bound methods as a typed script calls them. route_frame on the
// ride channel must answer exactly as decode, with `routed` added; every
// state that decodes, handed back to encode_ride_state, must encode without
// refusal to a payload that decodes to the same dictionary.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

namespace {

using qm::host::CallOutcome;
using qm::host::CallPath;
using qm::host::Json;
using qm::host::Variant;

void check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

CallOutcome call(const char *method, const std::vector<Variant> &args) {
	CallOutcome outcome = qm::host::call_static("RideStateCodec", method, args, CallPath::Ptr);
	check(!outcome.refused);
	// The engine's own UTF-8 conversion reports names that are not UTF-8;
	// the codec itself prints nothing.
	for (const std::string &error : outcome.errors) {
		if (error.rfind("Unicode parsing error", 0) != 0) {
			std::fprintf(stderr, "%s printed: %s\n", method, error.c_str());
			std::abort();
		}
	}
	return outcome;
}

Json decode_json(const Variant &payload) {
	const CallOutcome decoded = call("decode", { payload });
	check(decoded.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && decoded.warnings.empty());
	return qm::host::json_from_variant(decoded.result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
	qm::test::in_process_library();
	const Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data, data + size)));
	const CallOutcome decoded = call("decode", { payload });
	check(decoded.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && decoded.warnings.empty());
	const Json answer = qm::host::json_from_variant(decoded.result);

	Json expected_route = answer;
	expected_route["routed"] = true;
	check(qm::host::json_from_variant(call("route_frame", { Variant(std::int64_t(16)), payload }).result) == expected_route);
	check(qm::host::json_from_variant(call("route_frame", { Variant(std::int64_t(17)), payload }).result) == Json{ { "routed", false } });

	if (answer.at("ok").get<bool>()) {
		const CallOutcome encoded = call("encode_ride_state", { decoded.result });
		check(encoded.warnings.empty() && encoded.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
		check(encoded.result.as<qm::host::PackedByteArray>().size() != 0);
		check(decode_json(encoded.result) == answer);
	}
	return 0;
}
