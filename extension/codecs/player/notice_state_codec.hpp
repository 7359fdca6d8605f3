// NoticeStateCodec: the notice channel (24). Decodes the server's notices, a
// feedback on something the client sent or the refusal of it, and encodes
// both notices of the same schema from script values.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class NoticeStateCodec : public bind::Wrapped {
	QM_CLASS(NoticeStateCodec, RefCounted)

public:
	enum StateKind : std::int64_t {
		NONE = 0,
		FEEDBACK = 1,
		REFUSAL = 2,
	};

	// A feedback's `moment`.
	enum Moment : std::int64_t {
		MOMENT_NONE = 0,
		MOMENT_BLACKOUT = 1,
	};

	static constexpr std::int64_t kChannel = 24;

	// A FEEDBACK notice whose moment is MOMENT_NONE; refuses a channel
	// outside 0 to 65535.
	static bind::PackedByteArray encode_feedback_state(const bind::String &text, std::int64_t answers_channel);
	// A REFUSAL notice; refuses the first of the three numbers outside 0 to 65535.
	static bind::PackedByteArray encode_refusal_state(std::int64_t refused_channel, std::int64_t member, std::int64_t error_code, const bind::String &reason);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<NoticeStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::NoticeStateCodec::StateKind)
QM_BIND_ENUM(qm::client_native::NoticeStateCodec::Moment)
