// The notice channel codec as scripts call it: decoding feedback and refusal
// notices, frame routing, and the two encoders, whose bytes must be what the
// generated create functions give.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "notice_state_generated.h"
#include "state_decode_cases.hpp"
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

// Runs the notice codec's static methods through the host and holds them against two independent
// sources: payloads built with the generated FlatBuffers functions, and JSON written out by hand.
// Decoding starts from a generated payload and must give the JSON. Encoding starts from script
// values, must give the generated payload byte for byte, and is then decoded again to close the
// circle. The refusal tests cover numbers that do not fit the 16-bit wire fields.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";

// The expected result of decoding a feedback notice. Numbers are 64-bit because script integers
// are, whatever their width on the wire.
Json feedback(const std::string &text, std::int64_t answers_channel, std::int64_t moment) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "text", text }, { "answers_channel", answers_channel }, { "moment", moment } };
}

// Shares only ok, error and kind with a feedback result; the kind, 2 here and 1 there, tells a
// script which other keys to read.
Json refusal(std::int64_t refused_channel, std::int64_t member, std::int64_t error_code, const std::string &reason) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 2 }, { "refused_channel", refused_channel }, { "member", member }, { "error_code", error_code },
		{ "reason", reason } };
}

// Both notices as the generated create functions write them, on a builder
// with the encoders' settings; a null text is left out.
Bytes feedback_payload(std::optional<std::string> text, std::uint16_t answers_channel, std::uint8_t moment = 0) {
	return wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
		// The text has to be finished before the table is begun, as a FlatBuffers builder cannot
		// write a string while a table is open.
		const auto wire_text = optional_string(builder, text);
		const auto table = wire::CreateNoticeFeedback(builder, wire_text, answers_channel, moment);
		// Union() drops the table's type, so the tag beside it must name the same table, or a
		// reader would take the bytes for another message.
		return wire::CreateNoticeStateEnvelope(builder, wire::NoticeStateMessage::NoticeFeedback, table.Union());
	});
}

Bytes refusal_payload(std::uint16_t refused_channel, std::uint16_t member, std::uint16_t error_code, std::optional<std::string> reason) {
	return wire_builder_bytes([&](flatbuffers::FlatBufferBuilder &builder) {
		const auto wire_reason = optional_string(builder, reason);
		const auto table = wire::CreateNoticeRefusal(builder, refused_channel, member, error_code, wire_reason);
		return wire::CreateNoticeStateEnvelope(builder, wire::NoticeStateMessage::NoticeRefusal, table.Union());
	});
}

// The failure texts that differ from codec to codec, for the shared cases to expect. The 3 at the
// end is one past the two known kinds.
const StateTexts kNoticeTexts{ "notice state envelope with message_type NONE",
	{ { 1, "NoticeFeedback envelope with no payload" }, { 2, "NoticeRefusal envelope with no payload" } }, "unknown NoticeStateMessage kind ", 3 };

std::vector<DecodeCase> decode_cases() {
	const Bytes full = feedback_payload("Saved.", 65535, 1);
	// Points into the bytes of full, so full must stay alive and unchanged while it is used. A
	// FlatBuffers string begins with its 32-bit length, so writing 1000 at this position turns the
	// length 6 of "Saved." into one that runs past the buffer.
	const flatbuffers::String *text = root_message<wire::NoticeFeedback, wire::NoticeStateEnvelope>(full)->text();
	// Missing fields must come back as 0 or an empty text, and an unknown moment such as 200 as
	// the plain number. Trailing bytes do no harm because reading starts from the root offset at
	// the front, while a size prefix takes that place and is read as the offset.
	return with_shared_failures({
		{ "feedback", full, feedback("Saved.", 65535, 1) },
		{ "feedback without fields", feedback_payload(std::nullopt, 0), feedback("", 0, 0) },
		{ "moment outside the enumeration", feedback_payload("x", 2, 200), feedback("x", 2, 200) },
		{ "refusal", refusal_payload(16, 65535, 7, "too far \xE2\x9C\x97"), refusal(16, 65535, 7, "too far \xE2\x9C\x97") },
		{ "refusal without fields", refusal_payload(0, 0, 0, std::nullopt), refusal(0, 0, 0, "") },
		{ "bytes after the buffer", with_trailing_bytes(full), feedback("Saved.", 65535, 1) },
		{ "size prefix", with_size_prefix(full), failure(kUnverified) },
		{ "text running past the end", with_u32_at(full, position_in(full, text), 1000), failure(kUnverified) },
	}, kNoticeTexts, full);
}

class NoticeStateCodecTest : public LibraryTest {};

TEST_F(NoticeStateCodecTest, DecodeGivesTheNoticeOrTheFirstFailure) {
	expect_decodes("NoticeStateCodec", decode_cases());
}

TEST_F(NoticeStateCodecTest, RouteFrameDecodesOnlyChannel24) {
	// Uses a refusal whose fields all differ from 0, so a routed result cannot be mistaken for one
	// filled with defaults.
	expect_routes("NoticeStateCodec", shared_route_cases(24, refusal_payload(4, 1, 2, "no"), refusal(4, 1, 2, "no")));
}

TEST_F(NoticeStateCodecTest, FeedbackIsWhatTheGeneratedCreateFunctionWrites) {
	struct FeedbackCase {
		const char *text;
		std::int64_t answers_channel;
	};
	// An empty text is still written, as a string of length 0.
	const FeedbackCase cases[] = { { "", 0 }, { "Saved.", 24 }, { "\xC3\xA9t\xC3\xA9", 65535 }, { "", 1 } };
	for (const FeedbackCase &c : cases) {
		SCOPED_TRACE(c.text);
		const Bytes bytes = encoded("NoticeStateCodec", "encode_feedback_state", { Variant(c.text), Variant(c.answers_channel) });
		// Passing the C string makes an optional that holds a value even when the text is empty,
		// so the string is written; std::nullopt would leave the field out and give other bytes.
		// The cast loses nothing, since the cases stay within 0 to 65535.
		EXPECT_EQ(bytes, feedback_payload(c.text, static_cast<std::uint16_t>(c.answers_channel)));
		// The encoder takes no moment, so the notice must decode with moment 0.
		EXPECT_EQ(decoded("NoticeStateCodec", bytes), feedback(c.text, c.answers_channel, 0));
	}
}

TEST_F(NoticeStateCodecTest, RefusalIsWhatTheGeneratedCreateFunctionWrites) {
	struct RefusalCase {
		std::int64_t refused_channel, member, error_code;
		const char *reason;
	};
	// Covers both ends of the 16-bit range, a reason of one character in three UTF-8 bytes, and a
	// notice in which only the error code is set.
	const RefusalCase cases[] = { { 0, 0, 0, "" }, { 16, 3, 7, "busy" }, { 65535, 65535, 65535, "\xE6\xA9\x8B" }, { 0, 0, 1, "" } };
	for (const RefusalCase &c : cases) {
		SCOPED_TRACE(c.reason);
		const Bytes bytes = encoded("NoticeStateCodec", "encode_refusal_state", { Variant(c.refused_channel), Variant(c.member), Variant(c.error_code), Variant(c.reason) });
		EXPECT_EQ(bytes, refusal_payload(static_cast<std::uint16_t>(c.refused_channel), static_cast<std::uint16_t>(c.member), static_cast<std::uint16_t>(c.error_code), c.reason));
		EXPECT_EQ(decoded("NoticeStateCodec", bytes), refusal(c.refused_channel, c.member, c.error_code, c.reason));
	}
}

// The numbers are checked in argument order and the first bad one is named: with member 65536 and
// error_code -7 the reason speaks of member. Without the check, a cast to 16 bits would turn 65536
// into 0 and -1 into 65535, both valid channels.
TEST_F(NoticeStateCodecTest, EncodersRefuseTheFirstNumberOutOfRange) {
	struct RefusedCase {
		const char *method;
		std::vector<Variant> args;
		const char *reason;
	};
	// The reason text is the same good one throughout, so only the numbers can cause a refusal.
	const auto refusal_args = [](std::int64_t channel, std::int64_t member, std::int64_t code) {
		return std::vector<Variant>{ Variant(channel), Variant(member), Variant(code), Variant("why") };
	};
	const RefusedCase cases[] = {
		{ "encode_feedback_state", { Variant("hi"), Variant(std::int64_t(65536)) }, "answers_channel 65536 is out of range" },
		{ "encode_feedback_state", { Variant(""), Variant(std::int64_t(-1)) }, "answers_channel -1 is out of range" },
		{ "encode_feedback_state", { Variant(""), Variant(INT64_MIN) }, "answers_channel -9223372036854775808 is out of range" },
		{ "encode_refusal_state", refusal_args(70000, 70000, 70000), "refused_channel 70000 is out of range" },
		{ "encode_refusal_state", refusal_args(1, -1, 2), "member -1 is out of range" },
		{ "encode_refusal_state", refusal_args(1, 2, 70000), "error_code 70000 is out of range" },
		{ "encode_refusal_state", refusal_args(1, 65536, -7), "member 65536 is out of range" },
	};
	for (const RefusedCase &c : cases) {
		SCOPED_TRACE(c.reason);
		EXPECT_EQ(refusal_reason("NoticeStateCodec", c.method, c.args), c.reason);
	}
}

} // namespace
} // namespace qm::test
