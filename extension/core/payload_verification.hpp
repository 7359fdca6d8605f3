// The check that every payload passes before a decoder reads any of it.
#pragma once

#include <cstdint>
#include <span>

#include <flatbuffers/flatbuffers.h>

#include "core/wire_result.hpp"

namespace qm::client_native {

inline constexpr const char *kEmptyPayloadText = "empty payload";
inline constexpr const char *kUnverifiedPayloadText = "payload failed FlatBuffers verification";

// The smallest complete buffer: root offset, vtable offset, a 4-byte vtable.
inline constexpr std::size_t kMinimumPayloadSize = 12;

// Verifies `payload` as a buffer whose root table is Root (no identifier, no
// size prefix, the verifier's default limits) and returns that root, read in
// place; it stays valid while the payload array is unchanged.
template <typename Root>
WireResult<const Root *> verify_payload(std::span<const std::uint8_t> payload) {
	using Result = WireResult<const Root *>;
	if (payload.empty()) {
		return Result::failure(kEmptyPayloadText);
	}
	if (payload.size() < kMinimumPayloadSize || payload.size() >= FLATBUFFERS_MAX_BUFFER_SIZE) {
		return Result::failure(kUnverifiedPayloadText);
	}
	flatbuffers::Verifier verifier(payload.data(), payload.size(), flatbuffers::Verifier::Options{});
	if (!verifier.VerifyBuffer<Root>(nullptr)) {
		return Result::failure(kUnverifiedPayloadText);
	}
	return Result::success(flatbuffers::GetRoot<Root>(payload.data()));
}

} // namespace qm::client_native
