// The library's code linked into the test program itself and started in the
// stand-in engine through its entry, as the engine would start the loaded
// library. For fuzz targets and for unit tests of the library's internal
// units, which need a live engine interface.
#pragma once

#include "qm_host/host.hpp"

namespace qm::test {

// Starts the library up to the SCENE level once per process; later calls
// return the same host. It is never unloaded.
host::Host &in_process_library();

} // namespace qm::test

#include <cstdint>
#include <vector>

#include "qm_bind/variant.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

namespace qm::test {

// Ends the fuzz run (as a crash, so the input is kept) unless `condition` holds.
void fuzz_check(bool condition);

// A static method called as a typed script calls it, for fuzz targets: the
// call must not be refused, and nothing may be printed but the engine's own
// reports on values it converts for the library, a string that is not UTF-8
// or a numeric text beyond 64 bits made an int (the library itself prints
// nothing). The outcome keeps what was printed, for a closer check.
host::CallOutcome fuzz_call(const char *class_name, const char *method, const std::vector<host::Variant> &args);

// A codec and its channel, for fuzz targets that choose one by a byte.
struct FuzzChannel {
	const char *codec;
	std::int64_t number;
};

// Decodes the payload with the codec, which must answer with a Dictionary and
// push nothing, and checks route_frame: on the codec's channel the same
// answer with `routed` added, on the next channel only {routed: false}.
// Returns the decode call's outcome.
host::CallOutcome fuzz_decode_and_route(const FuzzChannel &channel, const host::Variant &payload);

// A library value as the host's JSON encoding: the library's values are the
// host's own, seen through the interface's opaque layout.
host::Json json_of(const bind::Variant &value);

} // namespace qm::test
