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

#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

namespace {

using qm::test::fuzz_check;
using qm::host::CallOutcome;
using qm::host::CallPath;
using qm::host::Json;
using qm::host::Variant;

CallOutcome call(const char *method, const std::vector<Variant> &args) {
	return qm::test::fuzz_call("RideStateCodec", method, args);
}

Json decode_json(const Variant &payload) {
	const CallOutcome decoded = call("decode", { payload });
	fuzz_check(decoded.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && decoded.warnings.empty());
	return qm::host::json_from_variant(decoded.result);
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	const Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data, data + size)));
	const CallOutcome decoded = qm::test::fuzz_decode_and_route({ "RideStateCodec", 16 }, payload);
	const Json answer = qm::host::json_from_variant(decoded.result);

	if (answer.at("ok").get<bool>()) {
		const CallOutcome encoded = call("encode_ride_state", { decoded.result });
		fuzz_check(encoded.warnings.empty() && encoded.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
		fuzz_check(encoded.result.as<qm::host::PackedByteArray>().size() != 0);
		fuzz_check(decode_json(encoded.result) == answer);
	}
}
