// Arbitrary bytes into EffectStateCodec.decode and route_frame, through the
// library's bound methods as a typed script calls them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "in_process_library.hpp"
#include "qm_host/calls.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
	qm::test::in_process_library();
	const qm::host::Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data, data + size)));
	const qm::host::CallOutcome decoded = qm::host::call_static("EffectStateCodec", "decode", { payload }, qm::host::CallPath::Ptr);
	if (decoded.refused || decoded.result.type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY || !decoded.warnings.empty()) {
		std::abort();
	}
	const qm::host::CallOutcome routed = qm::host::call_static("EffectStateCodec", "route_frame", { qm::host::Variant(std::int64_t(23)), payload }, qm::host::CallPath::Ptr);
	if (routed.refused || routed.result.type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY) {
		std::abort();
	}
	return 0;
}
