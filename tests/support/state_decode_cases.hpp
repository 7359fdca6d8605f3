// The decode cases that every state codec shares: the failures of
// verification and of the envelope's tag and message, in the shared decode
// order, each with the codec's own texts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library_fixture.hpp"

namespace qm::test {

struct StateTexts {
	const char *none_text;
	// Each member's tag and the text for its missing message.
	std::vector<std::pair<std::uint8_t, const char *>> no_payload_texts;
	const char *unknown_tag_prefix;
	// The lowest tag that names no member.
	std::uint8_t first_unknown_tag;
};

// The shared failures; `valid` is a payload of the codec that decodes, cut or
// moved to break verification.
std::vector<DecodeCase> shared_state_failures(const StateTexts &texts, const Bytes &valid);

// The cases followed by the shared failures.
std::vector<DecodeCase> with_shared_failures(std::vector<DecodeCase> cases, const StateTexts &texts, const Bytes &valid);

// route_frame cases: on the codec's channel the payload's decode result and
// an empty payload's failure, both marked routed; on channels that are its
// neighbours or agree with it only in their low bits, {routed: false}.
std::vector<RouteCase> shared_route_cases(std::int64_t channel, const Bytes &payload, const Json &decoded);

} // namespace qm::test
