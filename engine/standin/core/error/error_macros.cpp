/*
 * Reports errors to stderr and to a linked chain of handlers. The String overloads convert their
 * text to UTF-8 and end in the const char * version, which prints and then notifies.
 */
#include "core/error/error_macros.h"

#include "core/core_globals.h"
#include "core/string/ustring.h"

#include <cstdio>

bool CoreGlobals::print_error_enabled = true;

static ErrorHandlerList *error_handler_list = nullptr;

// The node is linked in, not copied, so it must outlive its registration. The newest handler is
// called first.
void add_error_handler(ErrorHandlerList *p_handler) {
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
}

// Matches by address; a node that is not in the chain changes nothing.
void remove_error_handler(const ErrorHandlerList *p_handler) {
	ErrorHandlerList *prev = nullptr;
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				error_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	if (CoreGlobals::print_error_enabled) {
		// The logger shows the message when there is one, else the condition text.
		const char *details = (p_message && p_message[0]) ? p_message : p_error;
		const char *kind = p_type == ERR_HANDLER_WARNING ? "WARNING" : "ERROR";
		fprintf(stderr, "%s: %s\n   at: %s (%s:%i)\n", kind, details, p_function, p_file, p_line);
	}
	// Handlers run even when printing is switched off. The next pointer is read after the
	// callback, so a node must stay alive until its handler returns.
	for (ErrorHandlerList *l = error_handler_list; l; l = l->next) {
		l->errfunc(l->userdata, p_function, p_file, p_line, p_error, p_message, p_editor_notify, p_type);
	}
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	// The temporary UTF-8 buffers last only until this call returns, so a handler that keeps the
	// text must copy it.
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), p_message.utf8().get_data(), p_editor_notify, p_type);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_editor_notify, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error, p_message.utf8().get_data(), p_editor_notify, p_type);
}
