// The decode order shared by every state codec: verification, the NONE tag,
// an unknown tag, a missing message, then the member's own decoding.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "core/payload_verification.hpp"
#include "core/result_dictionary.hpp"
#include "core/wire_result.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/packed_array.hpp"

namespace qm::client_native {

// How one union member is decoded: its tag, the text for a missing message,
// and the function that appends the member's keys to an ok result (or fails).
struct MemberDecoder {
	std::uint8_t tag;
	const char *no_payload_text;
	WireStatus (*decode)(const void *message, bind::Dictionary &result);
};

// A codec's channel and its decode texts.
struct StateChannel {
	std::int64_t channel;
	const char *none_text;
	const char *unknown_tag_prefix;
};

// Decodes an already verified envelope's tag and message.
bind::Dictionary decode_envelope_message(const StateChannel &channel, std::span<const MemberDecoder> members, std::uint8_t tag, const void *message);

template <typename Envelope>
bind::Dictionary decode_state(const StateChannel &channel, std::span<const MemberDecoder> members, const bind::PackedByteArray &bytes) {
	const WireResult<const Envelope *> verified = verify_payload<Envelope>(bytes.view());
	if (!verified.ok()) {
		return make_error_result(verified.error());
	}
	const Envelope *envelope = verified.value();
	return decode_envelope_message(channel, members, static_cast<std::uint8_t>(envelope->message_type()), envelope->message());
}

// route_frame: the decode result with `routed` on the codec's own channel,
// {routed: false} on any other.
template <typename Envelope>
bind::Dictionary route_state(const StateChannel &channel, std::span<const MemberDecoder> members, std::int64_t frame_channel, const bind::PackedByteArray &payload) {
	// One named result on every path, so that it is built in the caller's
	// storage rather than moved there.
	const bool ours = frame_channel == channel.channel;
	bind::Dictionary result = ours ? decode_state<Envelope>(channel, members, payload) : make_unrouted_result();
	if (ours) {
		mark_routed(result);
	}
	return result;
}

} // namespace qm::client_native
