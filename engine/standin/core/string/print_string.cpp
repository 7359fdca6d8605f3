/*
 * Writes a line to stdout and then passes the same text to a linked list of handlers, newest
 * first. The list links the callers' own nodes, so a node must stay alive until it is removed.
 */
#include "core/string/print_string.h"

#include "core/core_globals.h"
#include "core/os/os.h"

#include <cstdio>

bool CoreGlobals::print_line_enabled = true;

static PrintHandlerList *print_handler_list = nullptr;

void add_print_handler(PrintHandlerList *p_handler) {
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
}

void remove_print_handler(const PrintHandlerList *p_handler) {
	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
}

void print_line(const Variant &p_variant) {
	// The switch silences the handlers as well as stdout.
	if (!CoreGlobals::print_line_enabled) {
		return;
	}
	const String text = p_variant.stringify();
	fprintf(stdout, "%s\n", text.utf8().get_data());
	fflush(stdout);
	// next is read after the callback returns, so a handler must not free its own node while
	// running.
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->printfunc(l->userdata, text, false, false);
	}
}

bool is_print_verbose_enabled() {
	return OS::get_singleton()->is_stdout_verbose();
}
