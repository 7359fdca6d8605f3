// Self channel payloads for tests, built with the generated builders; unset
// fields are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "self_state_generated.h"
#include "wire_payloads.hpp"

namespace qm::test {

// Writes trainer and identity messages as bytes. A test fills the field structs, the table
// function turns them into FlatBuffers tables from the inside out, and the payload functions add
// the envelope with type 1 or 2. Absent optional values become null offsets, which write no field.
struct BadgeFields {
	std::optional<std::string> slug = std::nullopt;
	std::optional<std::string> display_name = std::nullopt;
};

struct TrainerFields {
	std::uint16_t level = 0;
	std::uint32_t xp = 0;
	// A wrapper without its field when it holds 0.
	std::optional<std::uint32_t> balance = std::nullopt;
	std::uint16_t trials_won = 0;
	// An empty list still writes a vector, of length 0; an absent one writes none.
	std::optional<std::vector<BadgeFields>> badges = std::nullopt;
	std::uint32_t xp_for_level = 0;
	std::int64_t play_seconds = 0;
	std::int64_t created_unix = 0;
	std::uint16_t badge_total = 0;
};

inline flatbuffers::Offset<void> trainer_table(flatbuffers::FlatBufferBuilder &builder, const TrainerFields &fields) {
	flatbuffers::Offset<flatbuffers::Vector<flatbuffers::Offset<wire::SelfBadge>>> badges;
	if (fields.badges) {
		std::vector<flatbuffers::Offset<wire::SelfBadge>> tables;
		for (const BadgeFields &badge : *fields.badges) {
			// Both strings are created before their badge table, and the badge tables before the
			// vector, because FlatBuffers objects cannot be nested while being built.
			const auto slug = optional_string(builder, badge.slug);
			const auto display_name = optional_string(builder, badge.display_name);
			tables.push_back(wire::CreateSelfBadge(builder, slug, display_name));
		}
		badges = builder.CreateVector(tables);
	}
	flatbuffers::Offset<wire::Uint32Wrapper> balance;
	// Tests presence, not the value, so a balance of 0 still produces a wrapper table.
	if (fields.balance) {
		balance = wire::CreateUint32Wrapper(builder, *fields.balance);
	}
	// The arguments are positional and several are plain integers, so two swapped ones would still
	// compile.
	return wire::CreateSelfTrainerStateState(builder, fields.level, fields.xp, balance, fields.trials_won, badges, fields.xp_for_level,
			fields.play_seconds, fields.created_unix, fields.badge_total)
			.Union();
}

inline Bytes trainer_payload(const TrainerFields &fields) {
	return envelope_payload(1, [&](flatbuffers::FlatBufferBuilder &builder) { return trainer_table(builder, fields); });
}

// An identity message; without an entity the table is empty.
inline Bytes identity_payload(std::optional<std::pair<std::int64_t, std::uint32_t>> entity) {
	return envelope_payload(2, [&](flatbuffers::FlatBufferBuilder &builder) {
		flatbuffers::Offset<wire::EntityRef> ref;
		if (entity) {
			ref = wire::CreateEntityRef(builder, entity->first, entity->second);
		}
		return wire::CreateSelfIdentityState(builder, ref).Union();
	});
}

// A trainer with `count` badges named by their number.
inline TrainerFields trainer_with_badges(int count) {
	// Keep `count` from 0 to 65535, or badge_total no longer equals the number of badges. The
	// badge list starts as an empty vector, not as absent, so the loop can append to it.
	TrainerFields fields{ .level = 42, .xp = 123456, .balance = 99999, .trials_won = 17, .badges = std::vector<BadgeFields>{}, .xp_for_level = 200000,
		.play_seconds = 3600 * 120, .created_unix = 1700000000, .badge_total = static_cast<std::uint16_t>(count) };
	for (int i = 0; i < count; ++i) {
		// A count of 2 gives badge_0 and badge_1, so slugs are distinct and in index order.
		fields.badges->push_back({ "badge_" + std::to_string(i), "Badge " + std::to_string(i) });
	}
	return fields;
}

} // namespace qm::test
