/*
 * Implements a string of 32-bit code points, with searching, path handling and conversion to and
 * from UTF-8 and UTF-16. Most operations return a new string, while +=, parse_utf8 and parse_utf16
 * change the object in place. The static utf8 and utf16 wrap the parsers and drop their error
 * code, so callers that must detect bad input should call the parsers directly. Path functions
 * work on text alone and never consult the file system.
 */
#include "core/string/ustring.h"

#include "core/error/error_macros.h"

#include <vector>

String::String(const char *p_str) {
	if (!p_str) {
		return;
	}
	for (const unsigned char *c = reinterpret_cast<const unsigned char *>(p_str); *c; c++) {
		// Each byte becomes one character with no UTF-8 decoding: the bytes C3 A9 give U+00C3 and
		// U+00A9. Use String::utf8 for encoded text.
		data.push_back(char32_t(*c));
	}
}

String::String(const char32_t *p_str) {
	if (p_str) {
		data = p_str;
	}
}

String String::operator+(const String &p_str) const {
	String res = *this;
	res.data += p_str.data;
	return res;
}

String &String::operator+=(const String &p_str) {
	data += p_str.data;
	return *this;
}

String &String::operator+=(char32_t p_char) {
	data.push_back(p_char);
	return *this;
}

String operator+(const char *p_chr, const String &p_str) {
	return String(p_chr) + p_str;
}

bool String::begins_with(const String &p_string) const {
	// compare() stops at the end of a shorter string, so a prefix longer than the string simply
	// does not match.
	return data.compare(0, p_string.data.size(), p_string.data) == 0;
}

bool String::ends_with(const String &p_string) const {
	// The size test must come first, as the unsigned subtraction would wrap for a suffix longer
	// than the string.
	return data.size() >= p_string.data.size() && data.compare(data.size() - p_string.data.size(), p_string.data.size(), p_string.data) == 0;
}

int String::find(const String &p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	size_t pos = data.find(p_str.data, size_t(p_from));
	return pos == std::u32string::npos ? -1 : int(pos);
}

String String::substr(int p_from, int p_chars) const {
	// A start equal to the length is allowed and gives an empty string. A negative p_chars means
	// everything up to the end.
	if (p_from < 0 || p_from > length()) {
		return String();
	}
	return String(data.substr(size_t(p_from), p_chars < 0 ? std::u32string::npos : size_t(p_chars)));
}

String String::replace(const String &p_key, const String &p_with) const {
	// An empty key would match at every position without advancing, and the loop would never end.
	if (p_key.is_empty()) {
		return *this;
	}
	std::u32string res;
	size_t from = 0;
	while (true) {
		size_t pos = data.find(p_key.data, from);
		if (pos == std::u32string::npos) {
			break;
		}
		res.append(data, from, pos - from);
		res += p_with.data;
		// Continues after the match, so matches do not overlap and inserted text is not searched
		// again: replacing "aa" with "b" in "aaa" gives "ba".
		from = pos + p_key.data.size();
	}
	res.append(data, from, std::u32string::npos);
	return String(res);
}

String String::trim_prefix(const String &p_prefix) const {
	if (begins_with(p_prefix)) {
		return substr(p_prefix.length());
	}
	return *this;
}

static bool is_ascii_alphanumeric(char32_t c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

String String::simplify_path() const {
	String s = *this;
	String drive;

	// Keep a scheme prefix ("res://", "user://") or a root/drive prefix as is.
	int p = s.find("://");
	bool found = false;
	if (p > 0) {
		bool only_chars = true;
		for (int i = 0; i < p; i++) {
			if (!is_ascii_alphanumeric(s[i])) {
				only_chars = false;
				break;
			}
		}
		if (only_chars) {
			found = true;
			drive = s.substr(0, p + 3);
			s = s.substr(p + 3);
		}
	}
	if (!found) {
		if (s.is_network_share_path()) {
			drive = s.substr(0, 2);
			s = s.substr(2);
		} else if (s.begins_with("/") || s.begins_with("\\")) {
			drive = s.substr(0, 1);
			s = s.substr(1);
		} else {
			p = s.find(":/");
			if (p == -1) {
				p = s.find(":\\");
			}
			int slash = s.find("/");
			// The colon must come before the first slash to count as a drive: "C:/a" splits into
			// "C:/" and "a", while "a/b:/c" has no prefix.
			if (p != -1 && (slash == -1 || p < slash)) {
				drive = s.substr(0, p + 2);
				s = s.substr(p + 2);
			}
		}
	}

	// Runs after the prefix is cut off, so backslashes inside the prefix stay as written.
	s = s.replace("\\", "/");

	std::vector<String> dirs;
	int from = 0;
	while (from <= s.length()) {
		int next = s.find("/", from);
		if (next == -1) {
			next = s.length();
		}
		String part = s.substr(from, next - from);
		from = next + 1;
		if (part.is_empty() || part == ".") {
			continue;
		}
		// A ".." cancels the preceding directory. With none to cancel it is kept, so "../a" stays
		// "../a" and "../.." keeps both parts.
		if (part == ".." && !dirs.empty() && dirs.back() != "..") {
			dirs.pop_back();
			continue;
		}
		dirs.push_back(part);
	}

	String res;
	for (size_t i = 0; i < dirs.size(); i++) {
		if (i > 0) {
			res += "/";
		}
		res += dirs[i];
	}
	return drive + res;
}

String String::path_join(const String &p_file) const {
	// An empty base returns the file alone; adding a slash would turn a relative path into an
	// absolute one.
	if (is_empty()) {
		return p_file;
	}
	if (data.back() == '/' || (!p_file.is_empty() && p_file[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

bool String::is_absolute_path() const {
	if (length() > 1) {
		return data[0] == '/' || data[0] == '\\' || find(":/") != -1 || find(":\\") != -1;
	}
	return length() == 1 && (data[0] == '/' || data[0] == '\\');
}

bool String::is_relative_path() const {
	return !is_absolute_path();
}

bool String::is_network_share_path() const {
	return begins_with("//") || begins_with("\\\\");
}

CharString String::utf8() const {
	std::string out;
	out.reserve(data.size());
	for (char32_t c : data) {
		if (c < 0x80) {
			out.push_back(char(c));
		} else if (c < 0x800) {
			out.push_back(char(0xC0 | (c >> 6)));
			out.push_back(char(0x80 | (c & 0x3F)));
		} else if (c < 0x10000) {
			// Three-byte form: U+20AC becomes E2 82 AC, the top 4 bits in the lead byte and 6 in
			// each that follows.
			out.push_back(char(0xE0 | (c >> 12)));
			out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(char(0x80 | (c & 0x3F)));
		} else {
			out.push_back(char(0xF0 | (c >> 18)));
			out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
			out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
			out.push_back(char(0x80 | (c & 0x3F)));
		}
	}
	return CharString(std::move(out));
}

// Replaces the content and keeps going after bad input, putting U+FFFD where decoding failed. Even
// with an explicit p_len, a zero byte ends the text. A null pointer gives an empty string and OK.
Error String::parse_utf8(const char *p_utf8, int p_len) {
	data.clear();
	if (!p_utf8) {
		return OK;
	}
	const unsigned char *src = reinterpret_cast<const unsigned char *>(p_utf8);
	const size_t len = p_len < 0 ? strlen(p_utf8) : size_t(p_len);
	bool decode_error = false;

	size_t i = 0;
	while (i < len && src[i]) {
		const unsigned char c = src[i];
		int extra;
		char32_t cp;
		if (c < 0x80) {
			extra = 0;
			cp = c;
		} else if ((c & 0xE0) == 0xC0) {
			extra = 1;
			cp = c & 0x1F;
		} else if ((c & 0xF0) == 0xE0) {
			extra = 2;
			cp = c & 0x0F;
		} else if ((c & 0xF8) == 0xF0) {
			extra = 3;
			cp = c & 0x07;
		} else {
			data.push_back(0xFFFD);
			decode_error = true;
			i++;
			continue;
		}
		bool ok = true;
		size_t j = 1;
		for (; j <= size_t(extra); j++) {
			if (i + j >= len || (src[i + j] & 0xC0) != 0x80) {
				ok = false;
				break;
			}
			cp = (cp << 6) | (src[i + j] & 0x3F);
		}
		static const char32_t min_for_length[4] = { 0, 0x80, 0x800, 0x10000 };
		// Rejects values encoded in more bytes than needed, such as C0 80 for 0, as well as
		// surrogates and values above U+10FFFF.
		if (ok && (cp < min_for_length[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
			ok = false;
		}
		if (!ok) {
			data.push_back(0xFFFD);
			decode_error = true;
			// Skips only the bytes accepted so far, so the offending byte is examined again as a
			// start. E2 82 41 gives U+FFFD followed by "A".
			i += j;
			continue;
		}
		data.push_back(cp);
		i += size_t(extra) + 1;
	}

	if (decode_error) {
		ERR_PRINT("Unicode parsing error, some characters were replaced with \xEF\xBF\xBD (U+FFFD): invalid UTF-8 sequence.");
		return ERR_INVALID_DATA;
	}
	return OK;
}

String String::utf8(const char *p_utf8, int p_len) {
	String ret;
	ret.parse_utf8(p_utf8, p_len);
	return ret;
}

Error Char16String::resize(int p_size) {
	ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
	// p_size counts the terminator, which is not part of the stored data: 5 leaves room for 4
	// units, and both 0 and 1 give an empty string.
	data.resize(p_size > 0 ? size_t(p_size - 1) : 0);
	return OK;
}

Char16String String::utf16() const {
	std::u16string out;
	out.reserve(data.size());
	for (char32_t c : data) {
		if (c >= 0x10000) {
			// Splits the value minus 0x10000 into two 10-bit halves. U+1F600 leaves 0xF600, giving
			// D83D and DE00.
			out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
			out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
		} else {
			out.push_back(char16_t(c));
		}
	}
	return Char16String(std::move(out));
}

Error String::parse_utf16(const char16_t *p_utf16, int p_len) {
	data.clear();
	if (!p_utf16) {
		return OK;
	}
	size_t len = 0;
	if (p_len < 0) {
		while (p_utf16[len]) {
			len++;
		}
	} else {
		len = size_t(p_len);
	}

	bool decode_error = false;
	for (size_t i = 0; i < len && p_utf16[i]; i++) {
		const char16_t c = p_utf16[i];
		// A high surrogate counts only when a low one follows within len; the pair is joined and
		// the extra i++ skips its second unit. A surrogate without its partner becomes U+FFFD and
		// makes the result ERR_PARSE_ERROR.
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && p_utf16[i + 1] >= 0xDC00 && p_utf16[i + 1] <= 0xDFFF) {
			data.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p_utf16[i + 1]) - 0xDC00));
			i++;
		} else if (c >= 0xD800 && c <= 0xDFFF) {
			data.push_back(0xFFFD);
			decode_error = true;
		} else {
			data.push_back(c);
		}
	}
	return decode_error ? ERR_PARSE_ERROR : OK;
}

String String::utf16(const char16_t *p_utf16, int p_len) {
	String ret;
	ret.parse_utf16(p_utf16, p_len);
	return ret;
}

String String::num_int64(int64_t p_num) {
	return String(std::to_string(p_num).c_str());
}

String String::num_uint64(uint64_t p_num) {
	return String(std::to_string(p_num).c_str());
}

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}
