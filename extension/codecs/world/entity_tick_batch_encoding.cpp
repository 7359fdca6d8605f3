// encode_batch: a tick batch from its column form. Each entity becomes one
// 16-byte motion row whose tile is a signed 16-bit offset from the batch's
// origin; the rows go into the buffer as one vector of structs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/world/entity_state_codec.hpp"
#include "codecs/world/entity_state_encoding.hpp"
#include "codecs/world/entity_state_keys.hpp"
#include "codecs/world/motion_columns.hpp"
#include "codecs/world/motion_row_flags.hpp"
#include "core/range_checks.hpp"
#include "core/wire_dict_values.hpp"
#include "qm_bind/array.hpp"

namespace qm::client_native {

namespace {

namespace key = entity_keys;

static_assert(sizeof(wire::MotionRow) == 16 && alignof(wire::MotionRow) == 4, "a motion row is 16 bytes aligned to 4 on the wire");


constexpr const char *kLengthMismatchText = "every motion array must have as many entries as ids";

struct MotionViews {
	std::span<const std::int64_t> ids;
	std::span<const std::int32_t> generations;
	std::span<const std::uint8_t> has_position;
	std::span<const std::uint8_t> has_facing;
	std::span<const std::int32_t> tile_x;
	std::span<const std::int32_t> tile_y;
	std::span<const std::uint8_t> sub_x;
	std::span<const std::uint8_t> sub_y;
	std::span<const std::int32_t> z;
	std::span<const std::uint8_t> facing;

	explicit MotionViews(const MotionColumns &input) :
			ids(input.ids.view()),
			generations(input.generations.view()),
			has_position(input.has_position.view()),
			has_facing(input.has_facing.view()),
			tile_x(input.tile_x.view()),
			tile_y(input.tile_y.view()),
			sub_x(input.sub_x.view()),
			sub_y(input.sub_y.view()),
			z(input.z.view()),
			facing(input.facing.view()) {}

	// Every column has one element per entry of `ids`.
	bool lengths_agree(WireDictReader &reader) const {
		const std::size_t count = ids.size();
		const std::size_t lengths[] = { generations.size(), has_position.size(), has_facing.size(), tile_x.size(), tile_y.size(), sub_x.size(), sub_y.size(), z.size(), facing.size() };
		bool agree = true;
		for (const std::size_t length : lengths) {
			if (length != count) {
				reader.fail(kLengthMismatchText);
				agree = false;
			}
		}
		return agree;
	}
};

// Range names of the row checks, the keys of their columns.
constexpr std::string_view kIdsName = "ids";
constexpr std::string_view kGenerationsName = "generations";
constexpr std::string_view kTileXName = "tile_x";
constexpr std::string_view kTileYName = "tile_y";
constexpr std::string_view kZName = "z";

// Row i of the columns; a value that fails its check records its error and
// is stored as 0. Position values count only when the row has a position,
// the facing only when it has a facing.
wire::MotionRow pack_row(const MotionViews &columns, std::size_t i, std::int64_t origin_x, std::int64_t origin_y, WireDictReader &reader) {
	std::uint8_t flags = 0;
	if (columns.has_facing[i] != 0) {
		std::uint8_t heading = columns.facing[i];
		if (heading > motion_row::kMaxHeading) {
			reader.fail("facing " + std::to_string(heading) + " is not a heading");
			heading = 0;
		}
		flags |= motion_row::kHasFacing | static_cast<std::uint8_t>(heading << motion_row::kFacingShift);
	}
	std::int8_t z = 0;
	std::uint8_t sub_x = 0;
	std::uint8_t sub_y = 0;
	std::int16_t dx = 0;
	std::int16_t dy = 0;
	if (columns.has_position[i] != 0) {
		flags |= motion_row::kHasPosition;
		z = reader.narrow<std::int8_t>(columns.z[i], kZName, 0);
		sub_y = columns.sub_y[i];
		sub_x = columns.sub_x[i];
		dy = reader.narrow<std::int16_t>(columns.tile_y[i] - origin_y, kTileYName, 0);
		dx = reader.narrow<std::int16_t>(columns.tile_x[i] - origin_x, kTileXName, 0);
	}
	const auto generation = reader.narrow<std::uint16_t>(columns.generations[i], kGenerationsName, 0);
	const auto id = reader.narrow<std::uint32_t>(columns.ids[i], kIdsName, 0);
	return wire::MotionRow(id, generation, dx, dy, sub_x, sub_y, z, flags);
}

// The delta tables of `changes`, in order; an entry that is not a Dictionary
// is recorded and left out.
std::vector<flatbuffers::Offset<wire::EntityDeltaState>> build_changes(WireBuilder &builder, const bind::Array &changes, WireDictReader &reader) {
	std::vector<flatbuffers::Offset<wire::EntityDeltaState>> deltas;
	const std::int64_t count = changes.size();
	deltas.reserve(static_cast<std::size_t>(count));
	for (std::int64_t i = 0; i < count; ++i) {
		const bind::Variant &entry = changes[i];
		if (entry.get_type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY) {
			reader.fail("changes: an entry is not a Dictionary");
			continue;
		}
		const bind::Dictionary fields = entry.to<bind::Dictionary>();
		WireDictReader delta_reader(fields);
		deltas.push_back(build_entity_delta(builder, delta_reader));
		reader.absorb(key::changes, delta_reader);
	}
	return deltas;
}

} // namespace

bind::PackedByteArray EntityStateCodec::encode_batch(const bind::Dictionary &batch) {
	WireBuilder builder;
	WireDictReader reader(batch);

	const std::uint32_t server_tick = reader.read_u32(key::server_tick, 0);
	const std::uint32_t realm_id = reader.read_u32(key::realm_id, 0);
	const std::int32_t origin_x = reader.read_i32(key::origin_x, 0);
	const std::int32_t origin_y = reader.read_i32(key::origin_y, 0);
	const std::uint32_t own_client_tick = reader.read_u32(key::own_client_tick, 0);

	// The columns stay held here while the views below read them.
	MotionColumns input;
	input.read_from(reader);
	const bind::Array changes = reader.read_exact<bind::Array>(key::changes);

	const MotionViews columns(input);
	const bool lengths_agree = columns.lengths_agree(reader);

	// A batch that is refused already (a bad value or an unknown key) is not
	// packed; its row errors would never be reported.
	std::vector<wire::MotionRow> rows;
	if (lengths_agree && reader.check_unknown_keys().ok()) {
		const std::size_t count = columns.ids.size();
		rows.reserve(count);
		for (std::size_t i = 0; i < count; ++i) {
			rows.push_back(pack_row(columns, i, origin_x, origin_y, reader));
		}
	}

	const auto deltas = build_changes(builder, changes, reader);
	const auto change_vector = builder.CreateVector(deltas);
	const auto row_vector = builder.CreateVectorOfStructs(rows);
	const auto table = wire::CreateEntityTickBatchState(builder, server_tick, realm_id, origin_x, origin_y, own_client_tick, row_vector, change_vector);
	return finish_state_envelope(builder, reader, BATCH, table.Union());
}

} // namespace qm::client_native
