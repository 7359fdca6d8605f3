#include "core/state_decoder.hpp"

namespace qm::client_native {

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
		bind::Dictionary result = make_ok_result(tag);
		const WireStatus status = member.decode(message, result);
		if (!status.ok()) {
			return make_error_result(status.error());
		}
		return result;
	}
	return make_error_result(std::string(channel.unknown_tag_prefix) + std::to_string(tag));
}

} // namespace qm::client_native
