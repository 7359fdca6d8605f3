/*
 * Converts feedback and refusal notices between the wire and script values, in both directions.
 * NoticeMethods selects decode_feedback or decode_refusal by the kind in kMembers, and the two
 * encoders build the matching tables in the same state envelope. Each encoder narrows its numbers
 * first and starts a builder only once they all fit. No state is kept between calls.
 */
#include "codecs/player/notice_state_codec.hpp"

#include "core/first_failure.hpp"
#include "core/range_checks.hpp"
#include "core/state_codec_methods.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_values.hpp"
#include "notice_state_generated.h"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {

namespace {

namespace key {
const bind::StaticKey text{ "text" };
const bind::StaticKey answers_channel{ "answers_channel" };
const bind::StaticKey moment{ "moment" };
const bind::StaticKey refused_channel{ "refused_channel" };
const bind::StaticKey member{ "member" };
const bind::StaticKey error_code{ "error_code" };
const bind::StaticKey reason{ "reason" };
} // namespace key

// The moment is passed on as the number from the wire, without a check against the Moment values,
// so scripts should expect numbers they do not know.
WireStatus decode_feedback(const void *message, bind::Dictionary &result) {
	const auto &feedback = *static_cast<const wire::NoticeFeedback *>(message);
	put_wire_string(result, key::text, feedback.text());
	bind::put_new(result, key::answers_channel, feedback.answers_channel());
	bind::put_new(result, key::moment, feedback.moment());
	return WireStatus::success({});
}

// All three numbers and the reason are copied as they arrive; nothing here checks that
// refused_channel names a known channel.
WireStatus decode_refusal(const void *message, bind::Dictionary &result) {
	const auto &refusal = *static_cast<const wire::NoticeRefusal *>(message);
	bind::put_new(result, key::refused_channel, refusal.refused_channel());
	bind::put_new(result, key::member, refusal.member());
	bind::put_new(result, key::error_code, refusal.error_code());
	put_wire_string(result, key::reason, refusal.reason());
	return WireStatus::success({});
}

constexpr StateChannel kNoticeChannel{ NoticeStateCodec::kChannel, "notice state envelope with message_type NONE", "unknown NoticeStateMessage kind " };

// A new notice kind needs a row here as well as its enum value and constant, and the row's decoder
// must cast to that kind's table.
constexpr MemberDecoder kMembers[] = {
	{ NoticeStateCodec::FEEDBACK, "NoticeFeedback envelope with no payload", &decode_feedback },
	{ NoticeStateCodec::REFUSAL, "NoticeRefusal envelope with no payload", &decode_refusal },
};

using NoticeMethods = StateCodecMethods<wire::NoticeStateEnvelope, kNoticeChannel, kMembers>;

} // namespace

// An answers_channel of 65535 is encoded, while -1 or 65536 returns the refusal before any
// building starts.
bind::PackedByteArray NoticeStateCodec::encode_feedback_state(const bind::String &text, std::int64_t answers_channel) {
	const WireResult<std::uint16_t> channel = narrow_u16(answers_channel, "answers_channel");
	if (!channel.ok()) {
		return refuse_encode(channel.error());
	}
	WireBuilder builder;
	// FlatBuffers needs the string written before the table that refers to it is started, so this
	// line cannot move into or below the table's creation.
	const auto wire_text = create_wire_string(builder, text);
	// No moment is passed, so the creator's default applies; a feedback with another moment would
	// need a further parameter.
	const auto feedback = wire::CreateNoticeFeedback(builder, wire_text, channel.value());
	return finish_envelope(builder, wire::NoticeStateMessage::NoticeFeedback, feedback.Union(), &wire::CreateNoticeStateEnvelope);
}

// Only the first failure is reported, in parameter order. With refused_channel 5, member 65536 and
// error_code -1, the error is the one for member.
bind::PackedByteArray NoticeStateCodec::encode_refusal_state(std::int64_t refused_channel, std::int64_t member, std::int64_t error_code, const bind::String &reason) {
	const WireResult<std::uint16_t> channel = narrow_u16(refused_channel, "refused_channel");
	const WireResult<std::uint16_t> wire_member = narrow_u16(member, "member");
	const WireResult<std::uint16_t> code = narrow_u16(error_code, "error_code");
	if (const std::string *error = first_failure(channel, wire_member, code)) {
		return refuse_encode(*error);
	}
	WireBuilder builder;
	// The reason is written ahead of the refusal table for the same FlatBuffers rule on nesting.
	const auto wire_reason = create_wire_string(builder, reason);
	const auto refusal = wire::CreateNoticeRefusal(builder, channel.value(), wire_member.value(), code.value(), wire_reason);
	return finish_envelope(builder, wire::NoticeStateMessage::NoticeRefusal, refusal.Union(), &wire::CreateNoticeStateEnvelope);
}

void NoticeStateCodec::bind_methods(bind::ClassBinder<NoticeStateCodec> &binder) {
	NoticeMethods::bind(binder);
	binder.static_method<&NoticeStateCodec::encode_feedback_state>("encode_feedback_state", { "text", "answers_channel" });
	binder.static_method<&NoticeStateCodec::encode_refusal_state>("encode_refusal_state", { "refused_channel", "member", "error_code", "reason" });
	binder.constant("NONE", NONE);
	binder.constant("FEEDBACK", FEEDBACK);
	binder.constant("REFUSAL", REFUSAL);
	binder.constant("MOMENT_NONE", MOMENT_NONE);
	binder.constant("MOMENT_BLACKOUT", MOMENT_BLACKOUT);
}

} // namespace qm::client_native
