// QuestStateCodec: the quest channel (22). Decodes the server's state of one
// quest and encodes the player's intent to track a quest.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class QuestStateCodec : public bind::Wrapped {
	QM_CLASS(QuestStateCodec, RefCounted)

public:
	enum IntentKind : std::int64_t {
		INTENT_NONE = 0,
		TRACK = 1,
	};

	enum StateKind : std::int64_t {
		NONE = 0,
		QUEST_STATE = 1,
	};

	// A quest's `status`.
	enum Status : std::int64_t {
		ACTIVE = 0,
		COMPLETED = 1,
	};

	// An objective's `kind`.
	enum ObjectiveKind : std::int64_t {
		CATCH = 0,
		TALK = 1,
		REACH = 2,
		FACT = 3,
		DEFEAT = 4,
	};

	static constexpr std::int64_t kChannel = 22;

	// A TRACK intent; never refuses, an empty slug included.
	static bind::PackedByteArray encode_track(const bind::String &quest_slug);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<QuestStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::QuestStateCodec::IntentKind)
QM_BIND_ENUM(qm::client_native::QuestStateCodec::StateKind)
QM_BIND_ENUM(qm::client_native::QuestStateCodec::Status)
QM_BIND_ENUM(qm::client_native::QuestStateCodec::ObjectiveKind)
