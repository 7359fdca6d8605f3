/*
 * Wraps each format argument in a small tagged value, so that a variadic call reaches the
 * non-template formatter as a plain array and a count.
 */
#pragma once

// Stand-in for the part of Variant that vformat needs: integers and text,
// formatted with the engine's %s / %d / %% directives.

#include "core/string/ustring.h"

#include <type_traits>

class Variant {
public:
	enum Type {
		NIL,
		BOOL,
		INT,
		STRING,
	};

private:
	Type type = NIL;
	int64_t _int = 0;
	String _string;

public:
	Type get_type() const { return type; }
	String stringify() const;
	int64_t as_int() const { return _int; }

	Variant() = default;
	Variant(bool p_bool) :
			type(BOOL), _int(p_bool) {}
	template <typename T, typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
	Variant(T p_int) :
			type(INT), _int(int64_t(p_int)) {}
	Variant(const String &p_string) :
			type(STRING), _string(p_string) {}
	Variant(const char *p_string) :
			type(STRING), _string(p_string) {}
};

String _vformat(const String &p_text, const Variant *p_args, int p_count);

template <typename... VarArgs>
String vformat(const String &p_text, const VarArgs... p_args) {
	// The extra empty Variant keeps the array from having zero length when there are no arguments.
	// The count leaves it out: vformat("%d", 5) builds two elements and passes 1.
	const Variant args[sizeof...(p_args) + 1] = { Variant(p_args)..., Variant() };
	return _vformat(p_text, args, int(sizeof...(p_args)));
}
