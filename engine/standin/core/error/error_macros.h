/*
 * Declares the error entry points, the handler chain and the macros that check a condition and
 * leave the calling function. A failing macro builds its text from the source expression, passes
 * it with the function, file and line to _err_print_error, then returns from the function it
 * stands in. The V forms return a value and the MSG forms add an explanation. Anything the caller
 * must release has to be released before the macro or by a destructor.
 */
#pragma once

// Stand-in for the engine's error reporting: the same entry point, the same
// handler chain and the same macro texts, so messages read as the engine's.

#include "core/typedefs.h"

// A forward declaration is enough for the reference parameters below and avoids including the
// string header here.
class String;

// Only the warning kind is printed as WARNING; the other three print as ERROR. Handlers receive
// the exact kind.
enum ErrorHandlerType {
	ERR_HANDLER_ERROR,
	ERR_HANDLER_WARNING,
	ERR_HANDLER_SCRIPT,
	ERR_HANDLER_SHADER,
};

typedef void (*ErrorHandlerFunc)(void *p_userdata, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_editor_notify, ErrorHandlerType p_type);

// A caller-owned node of an intrusive list. The caller sets errfunc, which is called without a
// null check, and userdata, which is passed back unchanged; add_error_handler overwrites next.
struct ErrorHandlerList {
	ErrorHandlerFunc errfunc = nullptr;
	void *userdata = nullptr;
	ErrorHandlerList *next = nullptr;
};

void add_error_handler(ErrorHandlerList *p_handler);
void remove_error_handler(const ErrorHandlerList *p_handler);

// The only overload that can be called without a message. The printed line then falls back to
// p_error.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message = "", bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// Chosen when the macros pass a literal condition text together with a String message.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_editor_notify = false, ErrorHandlerType p_type = ERR_HANDLER_ERROR);

// The trailing else takes the caller's semicolon and pairs with the inner if, so the macro can
// stand unbraced between an outer if and its else. m_cond runs once; its other use is only as
// text.
#define ERR_FAIL_COND(m_cond)                                                                          \
	if (unlikely(m_cond)) {                                                                            \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true."); \
		return;                                                                                        \
	} else                                                                                             \
		((void)0)

// m_msg is evaluated only after the condition has failed, so a costly message costs nothing on the
// normal path.
#define ERR_FAIL_COND_MSG(m_cond, m_msg)                                                                       \
	if (unlikely(m_cond)) {                                                                                    \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true.", m_msg); \
		return;                                                                                                \
	} else                                                                                                     \
		((void)0)

// m_retval also appears in the text, and is evaluated only when the function returns it.
#define ERR_FAIL_COND_V(m_cond, m_retval)                                                                                            \
	if (unlikely(m_cond)) {                                                                                                          \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval)); \
		return m_retval;                                                                                                             \
	} else                                                                                                                           \
		((void)0)

// JoypadSDL::initialize relies on the order here: SDL_GetError() runs after SDL_Init has failed,
// so it reads the text of that failure. Macros inside the arguments are expanded before they
// become text, so the flags appear there as numbers, while the enumerator FAILED keeps its name.
#define ERR_FAIL_COND_V_MSG(m_cond, m_retval, m_msg)                                                                                        \
	if (unlikely(m_cond)) {                                                                                                                 \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returning: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                                    \
	} else                                                                                                                                  \
		((void)0)

// Returns unconditionally; the if (true) keeps the same shape as the other macros, so it takes a
// semicolon in the same way.
#define ERR_FAIL_V_MSG(m_retval, m_msg)                                                                                  \
	if (true) {                                                                                                          \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/function failed. Returning: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                 \
	} else                                                                                                               \
		((void)0)

// The comparison is pasted directly after m_param, so pass a plain pointer expression.
#define ERR_FAIL_NULL_V(m_param, m_retval)                                                                                  \
	if (unlikely(m_param == nullptr)) {                                                                                     \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" _STR(m_param) "\" is null. Returning: " _STR(m_retval)); \
		return m_retval;                                                                                                    \
	} else                                                                                                                  \
		((void)0)

// Reports and carries on with the next statement. The text goes in as p_error with an empty
// message, which is why it must be a C string.
#define ERR_PRINT(m_msg) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_msg)
