#include "qm_host/unicode.hpp"

#include <cstdio>
#include <cstring>

namespace qm::host {
namespace {

constexpr char32_t kReplacement = 0xfffd;

std::string hex(uint32_t p_value) {
	char buffer[16];
	std::snprintf(buffer, sizeof(buffer), "%x", p_value);
	return buffer;
}

void report(Utf8Decoding &r_out, const std::string &p_detail, bool p_replaced) {
	if (p_replaced) {
		r_out.problems.push_back("Unicode parsing error, some characters were replaced with \xef\xbf\xbd (U+FFFD): " + p_detail);
	} else {
		r_out.problems.push_back("Unicode parsing error: " + p_detail);
	}
}

// How a well-formed sequence that starts with a given lead byte goes on: the
// number of continuation bytes, and the range the first of them lies in
// (the others lie in 0x80..0xbf).
struct Utf8Lead {
	int continuations = 0;
	uint8_t first_low = 0x80;
	uint8_t first_high = 0xbf;

	// Whether p_byte may stand as continuation byte p_index (from 0).
	bool continues_with(int p_index, uint8_t p_byte) const {
		return p_index == 0 ? p_byte >= first_low && p_byte <= first_high : p_byte >= 0x80 && p_byte <= 0xbf;
	}
};

// The engine's reading of a lead byte: by its high bits alone, except that
// the first continuation byte after e0, ed, f0 and f4 has a narrower range
// (no overlong forms, no surrogates, nothing past U+10FFFF). False for a
// byte that starts no sequence.
bool engine_lead(uint8_t p_lead, Utf8Lead &r_lead) {
	if ((p_lead & 0xe0) == 0xc0) {
		r_lead = { 1 };
	} else if ((p_lead & 0xf0) == 0xe0) {
		r_lead = { 2, uint8_t(p_lead == 0xe0 ? 0xa0 : 0x80), uint8_t(p_lead == 0xed ? 0x9f : 0xbf) };
	} else if ((p_lead & 0xf8) == 0xf0) {
		r_lead = { 3, uint8_t(p_lead == 0xf0 ? 0x90 : 0x80), uint8_t(p_lead == 0xf4 ? 0x8f : 0xbf) };
	} else {
		return false;
	}
	return true;
}

// False for a byte that starts no well-formed sequence: the engine's reading
// without the leads that only start overlong forms (c0, c1) or code points
// past U+10FFFF (f5..f7).
bool utf8_lead(uint8_t p_lead, Utf8Lead &r_lead) {
	if (p_lead <= 0x7f) {
		r_lead = { 0 };
		return true;
	}
	return p_lead != 0xc0 && p_lead != 0xc1 && p_lead <= 0xf4 && engine_lead(p_lead, r_lead);
}

// The bytes as the engine names them in its messages: "e2 82".
std::string hex_list(const uint8_t *p_bytes, size_t p_count) {
	std::string out;
	for (size_t i = 0; i < p_count; ++i) {
		out += (i == 0 ? "" : " ") + hex(p_bytes[i]);
	}
	return out;
}

// Decodes the character that starts at p_at, with p_left bytes of the text
// from there on: its code point, or U+FFFD with the problem reported.
// r_taken is how many bytes it used; after a broken sequence the engine
// goes on at the byte after the lead, or after the bytes that were well
// formed so far when the break is a wrong byte (not the end) past the
// first continuation byte.
char32_t decode_one(const uint8_t *p_at, size_t p_left, size_t &r_taken, Utf8Decoding &r_out) {
	const uint8_t lead = p_at[0];
	r_taken = 1;
	if (lead < 0x80) {
		return lead;
	}
	Utf8Lead form;
	if (!engine_lead(lead, form)) {
		report(r_out, "Invalid UTF-8 leading byte (" + hex(lead) + ")", true);
		return kReplacement;
	}
	if (form.continuations == 1) {
		if (p_left < 2) {
			report(r_out, "Missing " + hex(lead) + " UTF-8 continuation byte", true);
			return kReplacement;
		}
		const uint8_t next = p_at[1];
		if (!form.continues_with(0, next)) {
			report(r_out, "Byte " + hex(next) + " is not a correct continuation byte after " + hex(lead), false);
			return kReplacement;
		}
		const char32_t code = (char32_t(lead & 0x1f) << 6) | (next & 0x3f);
		if (code < 0x80) {
			report(r_out, "Overlong encoding (" + hex(lead) + " " + hex(next) + ")", false);
			return kReplacement;
		}
		r_taken = 2;
		return code;
	}
	// Longer sequences read a byte past the end of the text as a NUL, and a
	// NUL as a missing byte.
	char32_t code = lead & (0x3f >> form.continuations);
	for (int k = 1; k <= form.continuations; ++k) {
		const uint8_t byte = size_t(k) < p_left ? p_at[k] : 0;
		if (byte == 0) {
			report(r_out, "Missing " + hex_list(p_at, size_t(k)) + " UTF-8 continuation byte", true);
			return kReplacement;
		}
		if (!form.continues_with(k - 1, byte)) {
			report(r_out, "Byte " + hex(byte) + " is not a correct continuation byte after " + hex_list(p_at, size_t(k)), false);
			r_taken = size_t(k);
			return kReplacement;
		}
		code = (code << 6) | (byte & 0x3f);
	}
	if (code > 0x10ffff) {
		// The engine names the replacement's code point here, in decimal,
		// rather than the one it read.
		report(r_out, "Invalid unicode codepoint (" + std::to_string(uint32_t(kReplacement)) + ")", true);
		return kReplacement;
	}
	r_taken = size_t(form.continuations) + 1;
	return code;
}

// The characters of p_size bytes, up to the first NUL byte.
void decode_characters(const uint8_t *p_bytes, size_t p_size, Utf8Decoding &r_out) {
	for (size_t i = 0; i < p_size && p_bytes[i] != 0;) {
		size_t taken = 1;
		r_out.text.push_back(decode_one(p_bytes + i, p_size - i, taken, r_out));
		i += taken;
	}
}

} // namespace

Utf8Decoding decode_utf8(const char *p_bytes, int64_t p_size) {
	Utf8Decoding out;
	if (p_bytes == nullptr) {
		out.error = kErrInvalidData;
		return out;
	}
	const auto *bytes = reinterpret_cast<const uint8_t *>(p_bytes);
	if (p_size < 0 || p_size >= 3) {
		if (bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf) {
			bytes += 3;
			if (p_size >= 0) {
				p_size -= 3;
			}
		}
	}
	decode_characters(bytes, p_size < 0 ? std::strlen(reinterpret_cast<const char *>(bytes)) : static_cast<size_t>(p_size), out);
	out.error = out.problems.empty() ? kErrOk : kErrInvalidData;
	return out;
}

std::string encode_utf8(std::u32string_view p_text) {
	std::string out;
	out.reserve(p_text.size());
	for (char32_t ch : p_text) {
		uint32_t c = ch;
		if (c > 0x10ffff || (c & 0xfffff800) == 0xd800) {
			c = kReplacement;
		}
		if (c <= 0x7f) {
			out.push_back(static_cast<char>(c));
		} else if (c <= 0x7ff) {
			out.push_back(static_cast<char>(0xc0 | (c >> 6)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
		} else if (c <= 0xffff) {
			out.push_back(static_cast<char>(0xe0 | (c >> 12)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
		} else {
			out.push_back(static_cast<char>(0xf0 | (c >> 18)));
			out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
			out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
			out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
		}
	}
	return out;
}

std::u32string utf8_to_u32(std::string_view p_text) {
	// A leading U+FEFF stays: these texts are a script's literals, not bytes
	// that the engine decodes.
	Utf8Decoding decoded;
	decode_characters(reinterpret_cast<const uint8_t *>(p_text.data()), p_text.size(), decoded);
	return std::move(decoded.text);
}

bool find_utf8_flaw(std::string_view p_bytes, Utf8Flaw &r_flaw) {
	const auto byte_at = [&](size_t p_index) { return static_cast<uint8_t>(p_bytes[p_index]); };
	size_t start = 0;
	while (start < p_bytes.size()) {
		Utf8Lead lead;
		if (!utf8_lead(byte_at(start), lead)) {
			r_flaw = { start, p_bytes.substr(start, 1) };
			return true;
		}
		size_t end = start + 1;
		for (int k = 0; k < lead.continuations; ++k, ++end) {
			if (end >= p_bytes.size() || !lead.continues_with(k, byte_at(end))) {
				r_flaw = { start, p_bytes.substr(start, end - start) };
				return true;
			}
		}
		start = end;
	}
	return false;
}

} // namespace qm::host
