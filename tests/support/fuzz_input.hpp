// The one libFuzzer entry of the library's fuzz programs. Each program
// defines fuzz_one_input; the entry gives every input a clean slate around it:
// the library started, nothing left of what earlier inputs printed, and no
// engine value, memory block or object made during the input still alive
// when it is done.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm::test {

// One fuzz input. Ends the run through fuzz_check when a property fails.
void fuzz_one_input(const std::uint8_t *data, std::size_t size);

} // namespace qm::test
