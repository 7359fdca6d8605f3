// CatchStateCodec: the catch channel (11). Decodes the server's catch
// sequences, tells whether a decoded throw was someone else's, and encodes
// the player's throw intent.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class CatchStateCodec : public bind::Wrapped {
	QM_CLASS(CatchStateCodec, RefCounted)

public:
	enum IntentKind : std::int64_t {
		INTENT_NONE = 0,
		THROW_BALL = 1,
	};

	enum StateKind : std::int64_t {
		NONE = 0,
		SEQUENCE = 1,
	};

	enum Destination : std::int64_t {
		DESTINATION_NONE = 0,
		DESTINATION_PARTY = 1,
		DESTINATION_PC = 2,
	};

	static constexpr std::int64_t kChannel = 11;

	// A THROW_BALL intent; refuses a ball outside uint16 (reported first) and
	// a target generation outside uint32.
	static bind::PackedByteArray encode_throw_ball(std::int64_t ball, std::int64_t target_id, std::int64_t target_generation);
	// Whether the thrower of a decoded sequence is an entity other than the
	// local player; reads the Dictionary as scripts may have left it.
	static bool is_others_throw(const bind::Dictionary &decoded, std::int64_t local_entity_id);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<CatchStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::CatchStateCodec::IntentKind)
QM_BIND_ENUM(qm::client_native::CatchStateCodec::StateKind)
QM_BIND_ENUM(qm::client_native::CatchStateCodec::Destination)
