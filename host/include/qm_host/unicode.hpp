// UTF-8 to and from the engine's 32-bit strings, with the engine's handling
// of malformed input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::host {

inline constexpr int64_t kErrOk = 0;
inline constexpr int64_t kErrInvalidData = 30;

struct Utf8Decoding {
	std::u32string text;
	int64_t error = kErrOk; // kErrOk, or kErrInvalidData when anything was reported
	std::vector<std::string> problems; // the texts the engine prints, in order
};

// Decodes p_size bytes (p_size < 0: up to the first NUL) as the engine's
// String does. A byte-order mark at the start is skipped and a NUL byte ends
// the text even within p_size. Bad sequences become U+FFFD and are reported.
Utf8Decoding decode_utf8(const char *p_bytes, int64_t p_size);

std::string encode_utf8(std::u32string_view p_text);

// For valid input only (host-side literals and the texts of requests):
// decodes without reporting, and keeps a leading U+FEFF.
std::u32string utf8_to_u32(std::string_view p_text);

// The first place where p_bytes are not well-formed UTF-8 (no overlong forms,
// no surrogates, nothing past U+10FFFF): its byte offset and the bytes of
// the broken sequence there (its lead byte and any continuation bytes that
// fitted before it broke off).
struct Utf8Flaw {
	size_t offset = 0;
	std::string_view bytes;
};

// True, with the first flaw in r_flaw, when p_bytes are not well-formed UTF-8.
bool find_utf8_flaw(std::string_view p_bytes, Utf8Flaw &r_flaw);

} // namespace qm::host
