/*
 * Expands a format string one character at a time, taking arguments from an array in order and
 * turning each into text by its type tag; a mismatch reports an error and yields an empty string.
 */
#include "core/variant/variant.h"

#include "core/error/error_macros.h"

String Variant::stringify() const {
	switch (type) {
		case NIL:
			return "<null>";
		case BOOL:
			return _int ? "true" : "false";
		case INT:
			return itos(_int);
		case STRING:
			return _string;
	}
	return String();
}

String _vformat(const String &p_text, const Variant *p_args, int p_count) {
	String res;
	int arg = 0;
	for (int i = 0; i < p_text.length(); i++) {
		const char32_t c = p_text[i];
		// A % that ends the text has no directive after it and is copied as it stands, so "50%"
		// stays "50%".
		if (c != '%' || i + 1 >= p_text.length()) {
			res += c;
			continue;
		}
		const char32_t d = p_text[++i];
		if (d == '%') {
			res += '%';
			continue;
		}
		if (d != 's' && d != 'd') {
			ERR_FAIL_V_MSG(String(), "Unsupported format character.");
		}
		ERR_FAIL_COND_V_MSG(arg >= p_count, String(), "Not enough arguments for format string.");
		const Variant &v = p_args[arg++];
		if (d == 'd') {
			ERR_FAIL_COND_V_MSG(v.get_type() != Variant::INT, String(), "%d requires a number.");
			res += itos(v.as_int());
		} else {
			res += v.stringify();
		}
	}
	ERR_FAIL_COND_V_MSG(arg != p_count, String(), "Not all arguments converted during string formatting.");
	return res;
}
