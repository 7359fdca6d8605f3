// Decoding an effect frame through the engine boundary, next to a bare
// FlatBuffers verify-and-read of the same payload: the ratio of the two is
// the cost of making engine values.
#include <benchmark/benchmark.h>

#include <vector>

#include "library_support.hpp"
#include "effect_state_generated.h"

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

void BM_BareVerifyAndRead(benchmark::State &state) {
	const std::vector<std::uint8_t> payload = effect_payload();
	for (auto _ : state) {
		flatbuffers::Verifier verifier(payload.data(), payload.size());
		if (!verifier.VerifyBuffer<qm::wire::EffectStateEnvelope>(nullptr)) {
			state.SkipWithError("payload did not verify");
			break;
		}
		const auto *play = flatbuffers::GetRoot<qm::wire::EffectStateEnvelope>(payload.data())->message_as_EffectPlayState();
		PlainPlay plain{ play->effect_id(), play->target()->id(), play->target()->generation() };
		benchmark::DoNotOptimize(plain);
	}
}
BENCHMARK(BM_BareVerifyAndRead);

void BM_DecodeThroughEngine(benchmark::State &state) {
	qm::bench::ensure_library();
	const qm::host::Variant payload = qm::bench::bytes_value(effect_payload());
	for (auto _ : state) {
		qm::host::Variant result = qm::bench::call_typed("EffectStateCodec", "decode", { payload });
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_DecodeThroughEngine);

} // namespace
