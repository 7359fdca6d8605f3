// EntityStateCodec: the entity channel (4), on which the server sends the
// state of the world's entities: one entity in full (snapshot), a change to
// one entity (delta), an entity leaving (despawn) and the motion of one
// server tick (batch). Decodes all four and encodes all four back.
#pragma once

#include <cstdint>

#include "qm_bind/class_db.hpp"

namespace qm::client_native {

class EntityStateCodec : public bind::Wrapped {
	QM_CLASS(EntityStateCodec, RefCounted)

public:
	// The envelope's message types.
	enum StateKind : std::int64_t {
		NONE = 0,
		SNAPSHOT = 1,
		DELTA = 2,
		DESPAWN = 3,
		BATCH = 4,
	};
	// Snapshot `entity_kind`; a snapshot without the field is WILD.
	enum EntityKind : std::int64_t {
		PLAYER = 0,
		NPC = 1,
		WILD = 2,
		SUMMON = 3,
	};
	// Snapshot `spawn_reason`.
	enum SpawnReason : std::int64_t {
		APPEAR = 0,
		SEND_OUT = 1,
	};
	// Snapshot `npc_use`; its none member is 2, the field's default is TALK.
	enum NpcUse : std::int64_t {
		TALK = 0,
		PC = 1,
		NPC_USE_NONE = 2,
		PICKUP = 3,
	};
	// Despawn `despawn_reason`.
	enum DespawnReason : std::int64_t {
		VANISH = 0,
		RECALL = 1,
	};
	// Delta `emote`.
	enum Emote : std::int64_t {
		EMOTE_NONE = 0,
		HAPPY = 1,
		ALERT = 2,
		CURIOUS = 3,
		WAVE = 4,
		CHEER = 5,
		HEART = 6,
		QUESTION = 7,
		EXCLAIM = 8,
	};
	// Snapshot and delta `summon_order`.
	enum SummonOrder : std::int64_t {
		NORMAL = 0,
		HOLD = 1,
		FOCUS = 2,
		MOVE_TO = 3,
	};
	// Snapshot and delta `fishing`.
	enum FishingPhase : std::int64_t {
		FISHING_PHASE_NONE = 0,
		CAST = 1,
		BITE = 2,
		HOOKED = 3,
		MISSED = 4,
	};
	// Snapshot and delta `ride_medium`.
	enum TraversalMedium : std::int64_t {
		LAND = 0,
		WATER = 1,
	};

	static constexpr std::int64_t kChannel = 4;

	static bind::PackedByteArray encode_snapshot(const bind::Dictionary &fields);
	static bind::PackedByteArray encode_delta(const bind::Dictionary &fields);
	static bind::PackedByteArray encode_despawn(const bind::Dictionary &entity, std::int64_t reason);
	static bind::PackedByteArray encode_batch(const bind::Dictionary &batch);

	// Scripts also get decode (bytes) and route_frame (channel, payload): the
	// wire layer's state codec methods over this channel, bound in bind_methods.
	static void bind_methods(bind::ClassBinder<EntityStateCodec> &binder);
};

} // namespace qm::client_native

QM_BIND_ENUM(qm::client_native::EntityStateCodec::StateKind)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::EntityKind)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::SpawnReason)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::NpcUse)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::DespawnReason)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::Emote)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::SummonOrder)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::FishingPhase)
QM_BIND_ENUM(qm::client_native::EntityStateCodec::TraversalMedium)
