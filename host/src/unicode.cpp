#include "qm_host/unicode.hpp"

#include <cstdio>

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

// Number of continuation bytes announced by a leading byte; -1 when the byte
// cannot start a sequence.
int continuation_count(uint8_t p_lead) {
	if ((p_lead & 0x80) == 0) {
		return 0;
	}
	if ((p_lead & 0xe0) == 0xc0) {
		return 1;
	}
	if ((p_lead & 0xf0) == 0xe0) {
		return 2;
	}
	if ((p_lead & 0xf8) == 0xf0) {
		return 3;
	}
	if ((p_lead & 0xfc) == 0xf8) {
		return 4;
	}
	if ((p_lead & 0xfe) == 0xfc) {
		return 5;
	}
	return -1;
}

bool overlong_second_byte(uint8_t p_lead, int p_remaining, uint8_t p_byte) {
	return (p_lead == 0xe0 && p_remaining == 2 && p_byte < 0xa0) || (p_lead == 0xf0 && p_remaining == 3 && p_byte < 0x90) ||
			(p_lead == 0xf8 && p_remaining == 4 && p_byte < 0x88) || (p_lead == 0xfc && p_remaining == 5 && p_byte < 0x84);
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

	// First pass: validate, report, and find how many bytes take part.
	bool failed = false;
	bool irregular = false;
	size_t used = 0;
	{
		int remaining = 0;
		uint8_t lead = 0;
		for (size_t i = 0; (p_size < 0 || static_cast<int64_t>(i) < p_size) && bytes[i] != 0; ++i) {
			const uint8_t c = bytes[i];
			if (remaining == 0) {
				const int count = continuation_count(c);
				if (count < 0) {
					remaining = 0;
					report(out, "Invalid UTF-8 leading byte (" + hex(c) + ")", true);
					failed = true;
				} else {
					remaining = count;
				}
				lead = c;
				if (remaining == 1 && (c & 0x1e) == 0) {
					report(out, "Overlong encoding (" + hex(c) + " ...)", false);
					irregular = true;
				}
			} else {
				if (overlong_second_byte(lead, remaining, c)) {
					report(out, "Overlong encoding (" + hex(lead) + " " + hex(c) + " ...)", false);
					irregular = true;
				}
				if (c < 0x80 || c > 0xbf) {
					report(out, "Invalid UTF-8 continuation byte (" + hex(lead) + " ... " + hex(c) + " ...)", true);
					failed = true;
					remaining = 0;
				} else {
					--remaining;
				}
			}
			++used;
		}
		if (remaining != 0) {
			report(out, "Missing " + std::to_string(remaining) + " UTF-8 continuation byte(s)", true);
			failed = true;
		}
	}

	// Second pass: build the text.
	int remaining = 0;
	uint32_t code = 0;
	for (size_t i = 0; i < used; ++i) {
		const uint8_t c = bytes[i];
		if (remaining == 0) {
			const int count = continuation_count(c);
			if (count == 0) {
				out.text.push_back(c);
			} else if (count < 0) {
				out.text.push_back(kReplacement);
			} else {
				code = (0xffu >> (count + 2)) & c;
				remaining = count;
			}
		} else if (c < 0x80 || c > 0xbf) {
			out.text.push_back(kReplacement);
			remaining = 0;
		} else {
			code = (code << 6) | (c & 0x3f);
			if (--remaining == 0) {
				if (code == 0) {
					report(out, "NUL character", true);
					failed = true;
					code = kReplacement;
				} else if ((code & 0xfffff800) == 0xd800) {
					report(out, "Unpaired surrogate (" + hex(code) + ")", true);
					failed = true;
					code = kReplacement;
				} else if (code > 0x10ffff) {
					report(out, "Invalid unicode codepoint (" + hex(code) + ")", true);
					failed = true;
					code = kReplacement;
				}
				out.text.push_back(code);
			}
		}
	}
	if (remaining != 0) {
		out.text.push_back(U' ');
	}
	out.error = failed ? kErrInvalidData : (irregular ? kErrParseError : kErrOk);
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
	if (p_text.empty()) {
		return {};
	}
	return decode_utf8(p_text.data(), static_cast<int64_t>(p_text.size())).text;
}

namespace {

// How a well-formed sequence that starts with a given lead byte goes on: the
// number of continuation bytes, and the range the first of them lies in
// (the others lie in 0x80..0xbf).
struct Utf8Lead {
	int continuations = 0;
	uint8_t first_low = 0x80;
	uint8_t first_high = 0xbf;
};

// False for a byte that starts no well-formed sequence.
bool utf8_lead(uint8_t p_lead, Utf8Lead &r_lead) {
	if (p_lead <= 0x7f) {
		r_lead = { 0 };
	} else if (p_lead >= 0xc2 && p_lead <= 0xdf) {
		r_lead = { 1 };
	} else if (p_lead == 0xe0) {
		r_lead = { 2, 0xa0, 0xbf }; // below: overlong forms
	} else if (p_lead == 0xed) {
		r_lead = { 2, 0x80, 0x9f }; // above: surrogates
	} else if (p_lead >= 0xe1 && p_lead <= 0xef) {
		r_lead = { 2 };
	} else if (p_lead == 0xf0) {
		r_lead = { 3, 0x90, 0xbf }; // below: overlong forms
	} else if (p_lead >= 0xf1 && p_lead <= 0xf3) {
		r_lead = { 3 };
	} else if (p_lead == 0xf4) {
		r_lead = { 3, 0x80, 0x8f }; // above: past U+10FFFF
	} else {
		return false;
	}
	return true;
}

} // namespace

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
			const uint8_t low = k == 0 ? lead.first_low : 0x80;
			const uint8_t high = k == 0 ? lead.first_high : 0xbf;
			if (end >= p_bytes.size() || byte_at(end) < low || byte_at(end) > high) {
				r_flaw = { start, p_bytes.substr(start, end - start) };
				return true;
			}
		}
		start = end;
	}
	return false;
}

} // namespace qm::host
