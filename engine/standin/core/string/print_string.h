#pragma once

// Stand-in for the engine's print functions and print handler chain.

#include "core/string/ustring.h"
#include "core/variant/variant.h"

typedef void (*PrintHandlerFunc)(void *p_userdata, const String &p_string, bool p_error, bool p_rich);

struct PrintHandlerList {
	PrintHandlerFunc printfunc = nullptr;
	void *userdata = nullptr;
	PrintHandlerList *next = nullptr;
};

void add_print_handler(PrintHandlerList *p_handler);
void remove_print_handler(const PrintHandlerList *p_handler);

// Prints the value's text as one line, as the engine's single-value form does.
void print_line(const Variant &p_variant);
bool is_print_verbose_enabled();

#define print_verbose(m_text)             \
	{                                     \
		if (is_print_verbose_enabled()) { \
			print_line(m_text);           \
		}                                 \
	}
