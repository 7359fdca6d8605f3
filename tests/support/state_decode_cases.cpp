/*
 * Builds tables of payloads or frames with their expected results, for the fixture to run through
 * a codec. Broken payloads are derived from one valid payload, while tag and message failures use
 * freshly built envelopes.
 */
#include "state_decode_cases.hpp"

#include <string>

#include "wire_payloads.hpp"

namespace qm::test {

// `valid` needs at least 11 bytes for the cut, and 255 must be an unknown tag. An unknown tag
// expects the same text with or without a message, so the tag must be judged before the message.
std::vector<DecodeCase> shared_state_failures(const StateTexts &texts, const Bytes &valid) {
	constexpr const char *unverified = "payload failed FlatBuffers verification";
	// A std::string, because two char pointers can't be joined with + in the "tag 255" case.
	const std::string unknown = texts.unknown_tag_prefix;
	std::vector<DecodeCase> cases = {
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(valid.begin(), valid.begin() + 11), failure(unverified) },
		{ "eleven zero bytes", Bytes(11, 0), failure(unverified) },
		{ "root offset 0", with_root_offset(valid, 0), failure(unverified) },
		{ "root offset past the end", with_root_offset(valid, static_cast<std::uint32_t>(valid.size())), failure(unverified) },
		{ "misaligned tables", shifted_by_two(valid), failure(unverified) },
		{ "tag absent", envelope_payload(0), failure(texts.none_text) },
		{ "tag absent with a message", envelope_payload(0, empty_table), failure(texts.none_text) },
		{ "unknown tag with a message", envelope_payload(texts.first_unknown_tag, empty_table), failure(unknown + std::to_string(texts.first_unknown_tag)) },
		{ "unknown tag without message", envelope_payload(texts.first_unknown_tag), failure(unknown + std::to_string(texts.first_unknown_tag)) },
		{ "tag 255", envelope_payload(255), failure(unknown + "255") },
	};
	for (const auto &[tag, text] : texts.no_payload_texts) {
		cases.push_back({ "member tag without message", envelope_payload(tag), failure(text) });
	}
	return cases;
}

std::vector<DecodeCase> with_shared_failures(std::vector<DecodeCase> cases, const StateTexts &texts, const Bytes &valid) {
	for (DecodeCase &shared : shared_state_failures(texts, valid)) {
		cases.push_back(std::move(shared));
	}
	return cases;
}

// The channel must be positive: 0 would equal its own negation, and a negative one would overflow
// INT64_MIN + channel. For channel 5, 65541 and 4294967301 catch a comparison narrowed to 16 or 32
// bits.
std::vector<RouteCase> shared_route_cases(std::int64_t channel, const Bytes &payload, const Json &decoded) {
	const Json unrouted = Json{ { "routed", false } };
	return {
		{ channel, payload, routed(decoded) },
		{ channel, {}, routed(failure("empty payload")) },
		{ channel - 1, payload, unrouted },
		{ channel + 1, {}, unrouted },
		{ -channel, payload, unrouted },
		{ channel + (std::int64_t(1) << 16), payload, unrouted },
		{ channel + (std::int64_t(1) << 32), payload, unrouted },
		{ INT64_MIN + channel, payload, unrouted },
	};
}

} // namespace qm::test
