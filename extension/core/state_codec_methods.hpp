// The two script methods that every state codec has in the same form,
// `decode` (bytes) and `route_frame` (channel, payload), made once from the
// codec's envelope, channel texts and member decoders, and bound together.
#pragma once

#include <cstdint>

#include "core/state_decoder.hpp"
#include "qm_bind/class_db.hpp"

namespace qm::client_native {

template <typename Envelope, const StateChannel &Channel, const auto &Members>
struct StateCodecMethods {
	static bind::Dictionary decode(const bind::PackedByteArray &bytes) {
		return decode_state<Envelope>(Channel, Members, bytes);
	}

	static bind::Dictionary route_frame(std::int64_t channel, const bind::PackedByteArray &payload) {
		return route_state<Envelope>(Channel, Members, channel, payload);
	}

	// Binds decode and then route_frame as static methods of the class.
	template <typename Class>
	static void bind(bind::ClassBinder<Class> &binder) {
		bind_decode(binder);
		bind_route_frame(binder);
	}
	// Each alone, for a class that binds a method between the two.
	template <typename Class>
	static void bind_decode(bind::ClassBinder<Class> &binder) {
		binder.template static_method<&decode>("decode", { "bytes" });
	}
	template <typename Class>
	static void bind_route_frame(bind::ClassBinder<Class> &binder) {
		binder.template static_method<&route_frame>("route_frame", { "channel", "payload" });
	}
};

} // namespace qm::client_native
