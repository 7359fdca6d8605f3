// DexStateCodec: the dex channel (12). Decodes the player's creature dex (the
// whole list or one species in detail) and encodes the scan and sight
// intents. The detail request intent has no encoder: its table is the
// server's.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class DexStateCodec : public bind::Wrapped {
	QM_CLASS(DexStateCodec, RefCounted)

public:
	enum IntentKind : std::int64_t {
		INTENT_NONE = 0,
		SCAN = 1,
		DETAIL_REQUEST = 2,
		SIGHT = 3,
	};

	enum StateKind : std::int64_t {
		NONE = 0,
		LIST = 1,
		DETAIL = 2,
	};

	static constexpr std::int64_t kChannel = 12;

	// A SCAN intent at the target; refuses a generation outside uint32.
	static bind::PackedByteArray encode_scan(std::int64_t target_id, std::int64_t target_generation);
	// A SIGHT intent; the same payload as a SCAN but for its tag.
	static bind::PackedByteArray encode_sight(std::int64_t target_id, std::int64_t target_generation);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<DexStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::DexStateCodec::IntentKind)
QM_BIND_ENUM(qm::client_native::DexStateCodec::StateKind)
