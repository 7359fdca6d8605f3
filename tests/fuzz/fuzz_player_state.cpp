// Arbitrary bytes into the decoders of the self, notice, quest and interact
// channels, through the library's bound methods as a typed script calls
// them. The first byte chooses the codec, the rest is the payload.
// route_frame on the codec's channel must answer exactly as decode, with
// `routed` added, and on another channel only {routed: false}. A notice or an
// actor card that decodes, handed back to its encoder, must encode without
// refusal to a payload that decodes to the same dictionary (a feedback's
// moment excepted: the encoder never writes one).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

namespace {

using qm::host::CallOutcome;
using qm::host::Json;
using qm::host::Variant;
using qm::test::fuzz_check;

using Channel = qm::test::FuzzChannel;

constexpr Channel kChannels[] = { { "SelfStateCodec", 5 }, { "NoticeStateCodec", 24 }, { "QuestStateCodec", 22 }, { "InteractStateCodec", 17 } };

// A value of the decoded result, as the engine holds it.
Variant value(const Variant &result, const char *key) {
	const Variant *found = result.as<qm::host::Dictionary>().find(Variant(key));
	fuzz_check(found != nullptr);
	return *found;
}

Json decode_json(const char *codec, const Variant &payload) {
	const CallOutcome decoded = qm::test::fuzz_call(codec, "decode", { payload });
	fuzz_check(decoded.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && decoded.warnings.empty());
	return qm::host::json_from_variant(decoded.result);
}

// Encodes with `method` and expects the payload to decode to `expected`.
void expect_round_trip(const char *codec, const char *method, const std::vector<Variant> &args, const Json &expected) {
	const CallOutcome encoded = qm::test::fuzz_call(codec, method, args);
	fuzz_check(encoded.warnings.empty() && encoded.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	fuzz_check(encoded.result.as<qm::host::PackedByteArray>().size() != 0);
	fuzz_check(decode_json(codec, encoded.result) == expected);
}

void check_round_trip(const Channel &channel, const Variant &result, Json answer) {
	const std::int64_t kind = answer.at("kind").get<std::int64_t>();
	if (channel.number == 24 && kind == 1) {
		answer["moment"] = 0;
		expect_round_trip(channel.codec, "encode_feedback_state", { value(result, "text"), value(result, "answers_channel") }, answer);
	} else if (channel.number == 24) {
		expect_round_trip(channel.codec, "encode_refusal_state",
				{ value(result, "refused_channel"), value(result, "member"), value(result, "error_code"), value(result, "reason") }, answer);
	} else if (channel.number == 17) {
		expect_round_trip(channel.codec, "encode_actor_card_state",
				{ value(result, "target"), value(result, "has_vitals"), value(result, "current_hp"), value(result, "max_hp") }, answer);
	}
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	if (size == 0) {
		return;
	}
	const Channel &channel = kChannels[data[0] % std::size(kChannels)];
	const Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data + 1, data + size)));
	const CallOutcome decoded = qm::test::fuzz_decode_and_route(channel, payload);
	const Json answer = qm::host::json_from_variant(decoded.result);
	if (answer.at("ok").get<bool>()) {
		check_round_trip(channel, decoded.result, answer);
	}
}
