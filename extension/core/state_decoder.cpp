#include "core/state_decoder.hpp"

namespace qm::client_native {

namespace {

// One named result returned on every path, so it is built in the caller's
// storage rather than moved there.
bind::Dictionary decode_member(const MemberDecoder &member, std::uint8_t tag, const void *message) {
	bind::Dictionary result = make_ok_result(tag);
	const WireStatus status = member.decode(message, result);
	if (!status.ok()) {
		result = make_error_result(status.error());
	}
	return result;
}

} // namespace

bind::Dictionary decode_envelope_message(const StateChannel &channel, std::span<const MemberDecoder> members, std::uint8_t tag, const void *message) {
	if (tag == 0) {
		return make_error_result(channel.none_text);
	}
	for (const MemberDecoder &member : members) {
		if (member.tag != tag) {
			continue;
		}
		if (message == nullptr) {
			return make_error_result(member.no_payload_text);
		}
		return decode_member(member, tag, message);
	}
	return make_error_result(std::string(channel.unknown_tag_prefix) + std::to_string(tag));
}

} // namespace qm::client_native
