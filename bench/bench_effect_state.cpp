// Decoding an effect frame through the engine boundary, next to a bare
// FlatBuffers verify-and-read of the same payload: the ratio of the two is
// the cost of making engine values.
#include <benchmark/benchmark.h>

#include <vector>

#include "effect_state_generated.h"
#include "library_support.hpp"

namespace {

std::vector<std::uint8_t> effect_payload() {
	flatbuffers::FlatBufferBuilder builder;
	const auto target = qm::wire::CreateEntityRef(builder, 123456789, 42);
	const auto play = qm::wire::CreateEffectPlayState(builder, 310, target);
	builder.Finish(qm::wire::CreateEffectStateEnvelope(builder, qm::wire::EffectStateMessage::EffectPlayState, play.Union()));
	return { builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize() };
}

struct PlainPlay {
	std::uint16_t effect_id;
	std::int64_t id;
	std::uint32_t generation;
};

// Verification and a read of every field into plain C++ values.
PlainPlay bare_decode(const std::vector<std::uint8_t> &payload) {
	flatbuffers::Verifier verifier(payload.data(), payload.size());
	if (!verifier.VerifyBuffer<qm::wire::EffectStateEnvelope>(nullptr)) {
		return {};
	}
	const auto *play = flatbuffers::GetRoot<qm::wire::EffectStateEnvelope>(payload.data())->message_as_EffectPlayState();
	return { play->effect_id(), play->target()->id(), play->target()->generation() };
}

void BM_EffectDecodeBare(benchmark::State &state) {
	const std::vector<std::uint8_t> payload = effect_payload();
	for (auto _ : state) {
		benchmark::DoNotOptimize(bare_decode(payload));
	}
}
BENCHMARK(BM_EffectDecodeBare);

void BM_EffectDecodeThroughEngine(benchmark::State &state) {
	qm::bench::ensure_library();
	const std::vector<std::uint8_t> bytes = effect_payload();
	const qm::host::Variant payload = qm::bench::bytes_value(bytes);
	const double bare_ns = qm::bench::average_ns([&] { benchmark::DoNotOptimize(bare_decode(bytes)); });
	const auto decode = [&] {
		qm::host::Variant result = qm::bench::call_typed("EffectStateCodec", "decode", { payload });
		benchmark::DoNotOptimize(result);
	};
	decode(); // the keys are made on first use
	state.counters["interface_calls"] = static_cast<double>(qm::bench::interface_calls(decode));
	qm::bench::run_against_floor(state, bare_ns, decode);
}
BENCHMARK(BM_EffectDecodeThroughEngine);

} // namespace
