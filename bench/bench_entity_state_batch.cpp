// A tick batch of 1000 motion rows and 10 changes, decoded and encoded
// through the engine boundary, next to bare FlatBuffers loops that read the
// same rows into plain vectors and build the same payload from them.
// The argument is the number of changes (10; 0 shows the rows alone).
// Counters: ns_per_item is the time per motion row, floor_ns_per_item the
// bare loop's, x_floor the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "entity_state_generated.h"
#include "library_support.hpp"

namespace {

namespace wire = qm::wire;

// Makes one synthetic batch in plain columns and uses it for both directions. sample_batch fills
// it, build_bare turns it into the wire payload, and that payload feeds both read_bare and the
// codec's decode; the codec's encoder is then fed from its own decode result. The engine
// benchmarks time the matching bare loop and pass it on as their floor, so a change to the sample
// or to a bare loop shifts the reported ratios. Times are divided by the row count alone, even
// when the batch also carries changes.
constexpr std::int64_t kRows = 1000;
// Rows travel as 16-bit distances from this origin. The sample keeps them small, x from -100 to 99
// and y from -75 to 74, and the negative y exercises signed arithmetic.
constexpr std::int32_t kOriginX = 5000;
constexpr std::int32_t kOriginY = -3000;

// The batch's rows as the plain columns that a script receives.
struct PlainColumns {
	// The columns are parallel: index i in each of them belongs to the same row.
	std::vector<std::int64_t> ids;
	std::vector<std::int32_t> generations;
	std::vector<std::uint8_t> has_position;
	std::vector<std::uint8_t> has_facing;
	std::vector<std::int32_t> tile_x;
	std::vector<std::int32_t> tile_y;
	std::vector<std::uint8_t> sub_x;
	std::vector<std::uint8_t> sub_y;
	std::vector<std::int32_t> z;
	std::vector<std::uint8_t> facing;

	// Keeps the columns equally long, which build_bare relies on: it takes the row count from ids
	// and indexes the others without a check. Resizing to the same length allocates nothing and
	// leaves old values in place, so a reader has to overwrite every column.
	void resize(std::size_t count) {
		ids.resize(count);
		generations.resize(count);
		has_position.resize(count);
		has_facing.resize(count);
		tile_x.resize(count);
		tile_y.resize(count);
		sub_x.resize(count);
		sub_y.resize(count);
		z.resize(count);
		facing.resize(count);
	}
};

// The has_ flags keep a field that was not sent apart from one sent as zero or empty; the value
// beside a cleared flag carries no meaning.
struct PlainDelta {
	std::int64_t id = 0;
	std::uint32_t generation = 0;
	bool has_position = false;
	std::uint32_t realm_id = 0;
	std::int32_t z = 0, tile_x = 0, tile_y = 0, sub_x = 0, sub_y = 0;
	std::uint32_t client_tick = 0;
	bool has_facing = false;
	std::uint8_t facing = 0, emote = 0;
	bool has_title = false;
	std::string title;
	bool has_summon_order = false;
	std::uint8_t summon_order = 0;
	bool order_called = false;
	std::uint8_t fishing = 0, fishing_tiles = 0;
	bool has_ring_count = false;
	std::uint16_t ring_count = 0;
	bool has_ride = false;
	std::uint16_t ride_species = 0;
	std::uint8_t ride_medium = 0;
};

struct PlainBatch {
	std::uint32_t server_tick = 0, realm_id = 0, own_client_tick = 0;
	std::int32_t origin_x = 0, origin_y = 0;
	PlainColumns columns;
	std::vector<PlainDelta> changes;
};

PlainBatch sample_batch(std::int64_t change_count) {
	PlainBatch batch;
	batch.server_tick = 123456;
	batch.realm_id = 3;
	batch.origin_x = kOriginX;
	batch.origin_y = kOriginY;
	batch.own_client_tick = 99;
	batch.columns.resize(kRows);
	for (std::int64_t i = 0; i < kRows; ++i) {
		PlainColumns &c = batch.columns;
		c.ids[i] = 100000 + i;
		// Row 137 as an example: generation 4, tile (5037, -2938), sub-tile (9, 7), z 0 and facing
		// 1. On the wire its distances are 37 and 62.
		c.generations[i] = static_cast<std::int32_t>(i % 7);
		// Every tenth row has no position and every third no facing, so 100 rows lack the first,
		// 334 the second and 34 both. All four flag combinations are thus encoded and decoded.
		c.has_position[i] = i % 10 != 0;
		c.has_facing[i] = i % 3 != 0;
		c.tile_x[i] = c.has_position[i] ? kOriginX + static_cast<std::int32_t>(i % 200) - 100 : 0;
		c.tile_y[i] = c.has_position[i] ? kOriginY + static_cast<std::int32_t>(i % 150) - 75 : 0;
		c.sub_x[i] = c.has_position[i] ? static_cast<std::uint8_t>(i % 16) : 0;
		c.sub_y[i] = c.has_position[i] ? static_cast<std::uint8_t>(i % 13) : 0;
		c.z[i] = c.has_position[i] ? static_cast<std::int32_t>(i % 5) - 2 : 0;
		c.facing[i] = c.has_facing[i] ? static_cast<std::uint8_t>(i % 8) : 0;
	}
	for (std::int64_t i = 0; i < change_count; ++i) {
		PlainDelta delta;
		// The ids step by 50, so ten changes name the entities of rows 0, 50, up to 450. Those
		// rows carry no position of their own, while the change does.
		delta.id = 100000 + i * 50;
		delta.generation = 1;
		delta.has_position = true;
		delta.realm_id = 3;
		delta.tile_x = kOriginX + static_cast<std::int32_t>(i);
		delta.tile_y = kOriginY - static_cast<std::int32_t>(i);
		delta.client_tick = 1000 + static_cast<std::uint32_t>(i);
		delta.has_facing = true;
		delta.facing = static_cast<std::uint8_t>(i % 8);
		delta.emote = static_cast<std::uint8_t>(i % 9);
		// Only even changes have a title, so half of them also pay for a string.
		delta.has_title = i % 2 == 0;
		delta.title = delta.has_title ? "Trainer" : "";
		batch.changes.push_back(delta);
	}
	return batch;
}

// The bare encoder: checks each row's values against its wire width as the
// codec does, packs the rows into one vector of structs and builds the
// deltas with the generated create functions.
bool build_bare(flatbuffers::FlatBufferBuilder &builder, const PlainBatch &batch) {
	const PlainColumns &c = batch.columns;
	const std::size_t count = c.ids.size();
	std::vector<wire::MotionRow> rows;
	rows.reserve(count);
	for (std::size_t i = 0; i < count; ++i) {
		// Whatever a row lacks stays zero on the wire, whatever its columns hold.
		std::uint8_t flags = 0;
		std::int16_t dx = 0, dy = 0;
		std::int8_t z = 0;
		std::uint8_t sub_x = 0, sub_y = 0;
		if (c.has_facing[i] != 0) {
			if (c.facing[i] > 7) {
				return false;
			}
			// Bit 0 marks a position, bit 1 a facing, and bits 2 to 4 hold the facing itself:
			// facing 5 with a position gives 1 + 2 + 20 = 23. A facing of 8 would spill into bit 5
			// and read back as 0, hence the limit of 7.
			flags |= static_cast<std::uint8_t>(2 | (c.facing[i] << 2));
		}
		if (c.has_position[i] != 0) {
			// Widened before subtracting, because the distance between two 32-bit coordinates can
			// overflow 32 bits.
			const std::int64_t x = std::int64_t(c.tile_x[i]) - batch.origin_x;
			const std::int64_t y = std::int64_t(c.tile_y[i]) - batch.origin_y;
			// The checks must precede the casts, which would wrap silently. With origin 5000, x
			// may run from -27768 to 37767.
			if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX || c.z[i] < INT8_MIN || c.z[i] > INT8_MAX) {
				return false;
			}
			flags |= 1;
			dx = static_cast<std::int16_t>(x);
			dy = static_cast<std::int16_t>(y);
			z = static_cast<std::int8_t>(c.z[i]);
			sub_x = c.sub_x[i];
			sub_y = c.sub_y[i];
		}
		// An id must fit 32 unsigned bits and a generation 16; without the check generation 65536
		// would be sent as 0. One bad row refuses the whole batch.
		if (c.generations[i] < 0 || c.generations[i] > 65535 || c.ids[i] < 0 || c.ids[i] > UINT32_MAX) {
			return false;
		}
		rows.emplace_back(static_cast<std::uint32_t>(c.ids[i]), static_cast<std::uint16_t>(c.generations[i]), dx, dy, sub_x, sub_y, z, flags);
	}
	std::vector<flatbuffers::Offset<wire::EntityDeltaState>> deltas;
	deltas.reserve(batch.changes.size());
	for (const PlainDelta &d : batch.changes) {
		const auto entity = wire::CreateEntityRef(builder, d.id, d.generation);
		// The position table is written even if has_position is false; the flag travels separately
		// and decides whether it counts.
		const auto position = wire::CreateTilePosition(builder, d.realm_id, static_cast<std::int8_t>(d.z), d.tile_x, d.tile_y, static_cast<std::uint8_t>(d.sub_x), static_cast<std::uint8_t>(d.sub_y));
		// An empty title becomes a null offset, so the field is left out and the reader restores
		// it as an empty string. Only has_title tells an empty title from none.
		const auto title = d.title.empty() ? flatbuffers::Offset<flatbuffers::String>() : builder.CreateString(d.title);
		deltas.push_back(wire::CreateEntityDeltaState(builder, entity, d.has_position, position, d.client_tick, d.has_facing, d.facing, d.emote, d.has_title, title,
				d.has_summon_order, d.summon_order, d.order_called, d.fishing, d.fishing_tiles, d.has_ring_count, d.ring_count, d.has_ride, d.ride_species, d.ride_medium));
	}
	// Both vectors have to be complete before the batch table is started. The rows are structs
	// without offsets, so they are copied in as one block, while the changes are stored as offsets
	// to tables already built.
	const auto change_vector = builder.CreateVector(deltas);
	const auto row_vector = builder.CreateVectorOfStructs(rows);
	const auto table = wire::CreateEntityTickBatchState(builder, batch.server_tick, batch.realm_id, batch.origin_x, batch.origin_y, batch.own_client_tick, row_vector, change_vector);
	builder.Finish(wire::CreateEntityStateEnvelope(builder, wire::EntityStateMessage::EntityTickBatchState, table.Union()));
	return true;
}

std::vector<std::uint8_t> batch_payload(std::int64_t change_count) {
	flatbuffers::FlatBufferBuilder builder(1024);
	// A refusal here means that a sample value no longer fits its wire width, and there would be
	// no payload left to measure.
	if (!build_bare(builder, sample_batch(change_count))) {
		std::abort();
	}
	return { builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize() };
}

// The bare decoder: verifies the payload and reads every row and change into
// plain vectors sized once, with the same tile range check as the codec.
bool read_bare(const std::vector<std::uint8_t> &payload, PlainBatch &out) {
	flatbuffers::Verifier verifier(payload.data(), payload.size());
	if (!verifier.VerifyBuffer<wire::EntityStateEnvelope>(nullptr)) {
		return false;
	}
	// Null if the envelope holds another message. From here on, a false return can leave out
	// partly overwritten, so its contents count only after true.
	const auto *batch = flatbuffers::GetRoot<wire::EntityStateEnvelope>(payload.data())->message_as_EntityTickBatchState();
	if (batch == nullptr) {
		return false;
	}
	out.server_tick = batch->server_tick();
	out.realm_id = batch->realm_id();
	out.origin_x = batch->origin_x();
	out.origin_y = batch->origin_y();
	out.own_client_tick = batch->own_client_tick();
	const auto *rows = batch->rows();
	const std::size_t count = rows != nullptr ? rows->size() : 0;
	PlainColumns &c = out.columns;
	// When the caller reuses out for the same payload, only the first read allocates the columns.
	c.resize(count);
	for (std::size_t i = 0; i < count; ++i) {
		const wire::MotionRow &row = *rows->Get(static_cast<flatbuffers::uoffset_t>(i));
		// Origin and distance are added in 64 bits so that a sum beyond the 32-bit range is
		// detected instead of overflowing.
		const std::int64_t x = std::int64_t(out.origin_x) + row.dx();
		const std::int64_t y = std::int64_t(out.origin_y) + row.dy();
		if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
			return false;
		}
		c.ids[i] = row.id();
		c.generations[i] = row.generation();
		// Undoes the packing of build_bare: flags 23 give position 1, facing 1 and facing value 5.
		c.has_position[i] = row.flags() & 1;
		c.has_facing[i] = (row.flags() >> 1) & 1;
		// A row without a position has distance 0 and so reads as the origin tile, (5000, -3000)
		// in the sample, not as (0, 0). Users of the columns must look at has_position first.
		c.tile_x[i] = static_cast<std::int32_t>(x);
		c.tile_y[i] = static_cast<std::int32_t>(y);
		c.sub_x[i] = row.sub_x();
		c.sub_y[i] = row.sub_y();
		c.z[i] = row.z();
		c.facing[i] = (row.flags() >> 2) & 7;
	}
	// Clearing keeps the vector's capacity for the next read, though the titles are copied anew.
	out.changes.clear();
	if (batch->changes() != nullptr) {
		for (const wire::EntityDeltaState *d : *batch->changes()) {
			PlainDelta delta;
			delta.id = d->entity() != nullptr ? d->entity()->id() : 0;
			delta.generation = d->entity() != nullptr ? d->entity()->generation() : 0;
			delta.has_position = d->has_position();
			// Without a position table the delta keeps the zeros of its initialisers.
			if (const auto *p = d->position()) {
				delta.realm_id = p->realm_id();
				delta.z = p->z();
				delta.tile_x = p->tile_x();
				delta.tile_y = p->tile_y();
				delta.sub_x = p->sub_x();
				delta.sub_y = p->sub_y();
			}
			delta.client_tick = d->client_tick();
			delta.has_facing = d->has_facing();
			delta.facing = d->facing();
			delta.emote = d->emote();
			delta.has_title = d->has_title();
			delta.title = d->title() != nullptr ? d->title()->str() : std::string();
			delta.has_summon_order = d->has_summon_order();
			delta.summon_order = d->summon_order();
			delta.order_called = d->order_called();
			delta.fishing = d->fishing();
			delta.fishing_tiles = d->fishing_tiles();
			delta.has_ring_count = d->has_ring_count();
			delta.ring_count = d->ring_count();
			delta.has_ride = d->has_ride();
			delta.ride_species = d->ride_species();
			delta.ride_medium = d->ride_medium();
			out.changes.push_back(std::move(delta));
		}
	}
	return true;
}

// The bare loops' time per batch, the floor of the engine paths.
double bare_decode_ns(std::int64_t change_count) {
	const std::vector<std::uint8_t> payload = batch_payload(change_count);
	// Kept outside the timed function so that repeated reads reuse its memory; the floor is then
	// the reading itself, with hardly any allocation.
	PlainBatch out;
	return qm::bench::average_ns([&] {
		benchmark::DoNotOptimize(read_bare(payload, out));
		// Makes the compiler treat the columns as observed, so that it cannot drop writes that
		// nothing reads.
		benchmark::ClobberMemory();
	});
}

double bare_encode_ns(std::int64_t change_count) {
	const PlainBatch batch = sample_batch(change_count);
	return qm::bench::average_ns([&] {
		// Created anew in each run, so the floor includes the buffer's allocation and its growth
		// from 1024 bytes. The sample batch is built beforehand and not timed.
		flatbuffers::FlatBufferBuilder builder(1024);
		benchmark::DoNotOptimize(build_bare(builder, batch));
		benchmark::DoNotOptimize(builder.GetBufferPointer());
	});
}

void BM_EntityBatchDecodeBare(benchmark::State &state) {
	const std::vector<std::uint8_t> payload = batch_payload(state.range(0));
	PlainBatch out;
	for (auto _ : state) {
		if (!read_bare(payload, out)) {
			state.SkipWithError("the payload did not read");
			break;
		}
		benchmark::ClobberMemory();
	}
	// Changes are not counted as items, so the rate for ten changes includes their cost but not
	// their number.
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EntityBatchDecodeBare)->Arg(10)->Arg(0);

void BM_EntityBatchDecodeThroughEngine(benchmark::State &state) {
	qm::bench::ensure_library();
	const qm::host::Variant payload = qm::bench::bytes_value(batch_payload(state.range(0)));
	const auto decode = [](const qm::host::Variant &bytes) {
		// The inner function holds a reference to the Variant, which therefore has to be a named
		// value that outlives each call, as payload and without_changes do.
		return [&bytes] {
			qm::host::Variant result = qm::bench::call_typed("EntityStateCodec", "decode", { bytes });
			benchmark::DoNotOptimize(result);
		};
	};
	decode(payload)(); // the keys are made on first use
	const std::int64_t changes = state.range(0);
	const std::int64_t calls = qm::bench::interface_calls(decode(payload));
	state.counters["interface_calls"] = static_cast<double>(calls);
	// With no changes there is nothing to divide by, and the counter is left out.
	if (changes > 0) {
		// What each change's complete delta Dictionary costs.
		const qm::host::Variant without_changes = qm::bench::bytes_value(batch_payload(0));
		// Both payloads have the same 1000 rows, so the calls for the rows cancel out and only
		// those caused by the changes are divided.
		state.counters["calls_per_change"] = static_cast<double>(calls - qm::bench::interface_calls(decode(without_changes))) / static_cast<double>(changes);
	}
	// The floor is an argument, so it is measured in full before the engine loop starts.
	qm::bench::run_against_floor(state, bare_decode_ns(state.range(0)), decode(payload), kRows);
}
BENCHMARK(BM_EntityBatchDecodeThroughEngine)->Arg(10)->Arg(0);

void BM_EntityBatchEncodeBare(benchmark::State &state) {
	const PlainBatch batch = sample_batch(state.range(0));
	for (auto _ : state) {
		// A new builder per iteration, as in bare_encode_ns, so that both measure the same work.
		flatbuffers::FlatBufferBuilder builder(1024);
		if (!build_bare(builder, batch)) {
			state.SkipWithError("the batch did not build");
			break;
		}
		benchmark::DoNotOptimize(builder.GetBufferPointer());
	}
	state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EntityBatchEncodeBare)->Arg(10)->Arg(0);

void BM_EntityBatchEncodeThroughEngine(benchmark::State &state) {
	qm::bench::ensure_library();
	// The decode result of the same batch is the encoder's argument, as a
	// script that forwards a batch hands it over.
	const qm::host::Variant fields = qm::bench::call_typed("EntityStateCodec", "decode", { qm::bench::bytes_value(batch_payload(state.range(0))) });
	// A trial encode before timing: the codec answers a refused batch with an empty array, and the
	// loop would otherwise time refusals as if they were encodes.
	const qm::host::Variant first = qm::bench::call_typed("EntityStateCodec", "encode_batch", { fields });
	if (first.as<qm::host::PackedByteArray>().size() == 0) {
		state.SkipWithError("the codec refused the batch");
		return;
	}
	// The same fields are encoded in every run, so the decode that made them stays outside the
	// measured time.
	qm::bench::run_against_floor(state, bare_encode_ns(state.range(0)), [&] {
		qm::host::Variant bytes = qm::bench::call_typed("EntityStateCodec", "encode_batch", { fields });
		benchmark::DoNotOptimize(bytes);
	}, kRows);
}
BENCHMARK(BM_EntityBatchEncodeThroughEngine)->Arg(10)->Arg(0);

} // namespace
