// RideStateCodec: the ride messages of the order channel (16). Decodes the
// server's ride state, encodes the player's ride intents, and encodes a ride
// state from a Dictionary of the decoder's shape.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class RideStateCodec : public bind::Wrapped {
	QM_CLASS(RideStateCodec, RefCounted)

public:
	enum IntentKind : std::int64_t {
		INTENT_NONE = 0,
		RIDE = 1,
		REGISTER = 2,
	};

	enum StateKind : std::int64_t {
		NONE = 0,
		RIDE_STATE = 1,
	};

	enum Action : std::int64_t {
		TOGGLE = 0,
		DISMOUNT = 1,
	};

	enum Refusal : std::int64_t {
		REFUSAL_NONE = 0,
		NO_RIDE_CHOSEN = 1,
		INDOORS = 2,
		IN_ENGAGEMENT = 3,
		FAINTED = 4,
		NEEDS_BADGES = 5,
		CARRYING_YOU = 6,
		FISHING = 7,
	};

	static constexpr std::int64_t kChannel = 16;

	// A RIDE intent; refuses an action other than TOGGLE or DISMOUNT.
	static bind::PackedByteArray encode_ride(std::int64_t action);
	// A REGISTER intent; never refuses.
	static bind::PackedByteArray encode_register(const bind::String &kind, std::int64_t instance);
	// A RIDE_STATE message from the keys that decode returns.
	static bind::PackedByteArray encode_ride_state(const bind::Dictionary &fields);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<RideStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::RideStateCodec::IntentKind)
QM_BIND_ENUM(qm::client_native::RideStateCodec::StateKind)
QM_BIND_ENUM(qm::client_native::RideStateCodec::Action)
QM_BIND_ENUM(qm::client_native::RideStateCodec::Refusal)
