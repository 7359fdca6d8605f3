// Arbitrary bytes into EffectStateCodec.decode and route_frame, through the
// library's bound methods as a typed script calls them: decode answers with
// a Dictionary and pushes nothing; route_frame on the effect channel answers
// exactly as decode with `routed` added, on another channel {routed: false}.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.hpp"
#include "in_process_library.hpp"

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	const qm::host::Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data, data + size)));
	qm::test::fuzz_decode_and_route({ "EffectStateCodec", 23 }, payload);
}
