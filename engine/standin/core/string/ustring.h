#pragma once

// Stand-in for the engine's String (UTF-32 code points) and CharString
// (UTF-8 bytes), with the members the pack and joypad code use.

#include "core/error/error_list.h"
#include "core/typedefs.h"

#include <string>
#include <utility>

class CharString {
	std::string data;

public:
	const char *get_data() const { return data.c_str(); }
	const char *ptr() const { return data.c_str(); }
	int length() const { return int(data.size()); }
	// Like the engine's, the size counts the terminating zero of a non-empty string.
	int size() const { return data.empty() ? 0 : int(data.size()) + 1; }

	CharString() = default;
	explicit CharString(std::string p_data) :
			data(std::move(p_data)) {}
};

// UTF-16 code units with a terminating zero, as the Windows API takes them.
class Char16String {
	std::u16string data;

public:
	const char16_t *get_data() const { return data.c_str(); }
	const char16_t *ptr() const { return data.c_str(); }
	char16_t *ptrw() { return data.data(); }
	int length() const { return int(data.size()); }
	// Like the engine's, the size counts the terminating zero of a non-empty string.
	int size() const { return data.empty() ? 0 : int(data.size()) + 1; }
	// The new size counts the terminating zero.
	Error resize(int p_size);

	Char16String() = default;
	explicit Char16String(std::u16string p_data) :
			data(std::move(p_data)) {}
};

class String {
	std::u32string data;

public:
	int length() const { return int(data.size()); }
	bool is_empty() const { return data.empty(); }
	const char32_t *get_data() const { return data.c_str(); }
	char32_t operator[](int p_index) const { return data[size_t(p_index)]; }

	bool operator==(const String &p_str) const { return data == p_str.data; }
	bool operator!=(const String &p_str) const { return data != p_str.data; }
	bool operator<(const String &p_str) const { return data < p_str.data; }
	bool operator==(const char *p_str) const { return *this == String(p_str); }
	bool operator!=(const char *p_str) const { return *this != String(p_str); }
	String operator+(const String &p_str) const;
	String &operator+=(const String &p_str);
	String &operator+=(char32_t p_char);

	bool begins_with(const String &p_string) const;
	bool ends_with(const String &p_string) const;
	int find(const String &p_str, int p_from = 0) const;
	String substr(int p_from, int p_chars = -1) const;
	String replace(const String &p_key, const String &p_with) const;
	String trim_prefix(const String &p_prefix) const;
	String simplify_path() const;
	String path_join(const String &p_file) const;
	bool is_absolute_path() const;
	bool is_relative_path() const;
	bool is_network_share_path() const;

	CharString utf8() const;
	// Decodes UTF-8; stops at a zero byte and replaces malformed sequences
	// with U+FFFD, reporting them as the engine's decoder does.
	Error parse_utf8(const char *p_utf8, int p_len = -1);
	static String utf8(const char *p_utf8, int p_len = -1);

	Char16String utf16() const;
	// Decodes UTF-16; stops at a zero unit. An unpaired surrogate becomes U+FFFD.
	Error parse_utf16(const char16_t *p_utf16, int p_len = -1);
	static String utf16(const char16_t *p_utf16, int p_len = -1);

	static String num_int64(int64_t p_num);
	static String num_uint64(uint64_t p_num);

	String() = default;
	// As in the engine, a plain char string is taken as Latin-1.
	String(const char *p_str);
	String(const char32_t *p_str);
	explicit String(std::u32string p_data) :
			data(std::move(p_data)) {}
};

String operator+(const char *p_chr, const String &p_str);
String itos(int64_t p_val);
