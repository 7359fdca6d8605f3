// Arbitrary bytes into EffectStateCodec.decode and route_frame, through the
// library's bound methods as a typed script calls them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.hpp"
#include "in_process_library.hpp"

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	using qm::test::fuzz_check;
	const qm::host::Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data, data + size)));
	const qm::host::CallOutcome decoded = qm::test::fuzz_call("EffectStateCodec", "decode", { payload });
	fuzz_check(decoded.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && decoded.warnings.empty());
	const qm::host::CallOutcome routed = qm::test::fuzz_call("EffectStateCodec", "route_frame", { qm::host::Variant(std::int64_t(23)), payload });
	fuzz_check(routed.result.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY);
}
