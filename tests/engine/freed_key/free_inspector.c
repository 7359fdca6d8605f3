// Loaded into a program with LD_PRELOAD: looks into every block the program
// frees for the key of the file that QM_FREED_KEY_FILE names, whose first 64
// characters are the key's hex digits. A block holds the key when it holds
// that text as the file writes it, in lower case or in upper case, or the
// key's 32 bytes.
//
// Every freed block passes through free or realloc here: the C++ runtime's
// operator delete and the C library's own frees (a FILE's buffer at fclose)
// call free through the dynamic linker, and reallocarray is taken over as
// well, since the C library's reallocates without calling realloc.
//
// The report goes to the file QM_FREED_REPORT: a line for each block that
// held the key, "found <text|lowercase|uppercase|bytes> in a block of <n>
// bytes by <free|realloc>", and at exit "inspected <count>", the number of
// blocks looked into. The key itself is never written. The programs it
// inspects are single-threaded.

#define _GNU_SOURCE
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// glibc's own allocator, under the names it exports beside the public ones.
void __libc_free(void *ptr);
void *__libc_realloc(void *ptr, size_t size);

enum { KEY_TEXT_LENGTH = 64, KEY_LENGTH = 32 };

static const char *const form_names[] = { "text", "lowercase", "uppercase" };
static char forms[3][KEY_TEXT_LENGTH];
static unsigned char key_bytes[KEY_LENGTH];
static int key_bytes_known;
static int ready;
static int report_fd = -1;
static unsigned long inspected;

static void report(const char *line, size_t length) {
	while (length > 0) {
		const ssize_t n = write(report_fd, line, length);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			return;
		}
		line += n;
		length -= (size_t)n;
	}
}

__attribute__((constructor)) static void start(void) {
	const char *key_path = getenv("QM_FREED_KEY_FILE");
	const char *report_path = getenv("QM_FREED_REPORT");
	if (!key_path || !report_path) {
		return;
	}
	const int fd = open(key_path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return;
	}
	size_t got = 0;
	while (got < KEY_TEXT_LENGTH) {
		const ssize_t n = read(fd, forms[0] + got, KEY_TEXT_LENGTH - got);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break;
		}
		got += (size_t)n;
	}
	close(fd);
	if (got != KEY_TEXT_LENGTH) {
		return;
	}

	key_bytes_known = 1;
	for (int i = 0; i < KEY_TEXT_LENGTH; i++) {
		const char c = forms[0][i];
		forms[1][i] = (char)tolower((unsigned char)c);
		forms[2][i] = (char)toupper((unsigned char)c);
		if (!isxdigit((unsigned char)c)) {
			key_bytes_known = 0;
		}
	}
	for (int i = 0; key_bytes_known && i < KEY_LENGTH; i++) {
		const char digits[3] = {forms[0][2 * i], forms[0][2 * i + 1], '\0'};
		key_bytes[i] = (unsigned char)strtoul(digits, NULL, 16);
	}

	report_fd = open(report_path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
	ready = report_fd >= 0;
}

__attribute__((destructor)) static void finish(void) {
	if (!ready) {
		return;
	}
	char line[64];
	const int n = snprintf(line, sizeof(line), "inspected %lu\n", inspected);
	report(line, (size_t)n);
}

static void inspect(void *ptr, const char *route) {
	if (!ready || !ptr) {
		return;
	}
	inspected++;
	const size_t size = malloc_usable_size(ptr);
	const char *found = NULL;
	for (int i = 0; !found && i < 3; i++) {
		if (memmem(ptr, size, forms[i], KEY_TEXT_LENGTH)) {
			found = form_names[i];
		}
	}
	if (!found && key_bytes_known && memmem(ptr, size, key_bytes, KEY_LENGTH)) {
		found = "bytes";
	}
	if (found) {
		char line[128];
		const int n = snprintf(line, sizeof(line), "found %s in a block of %zu bytes by %s\n", found, size, route);
		report(line, (size_t)n);
	}
}

void free(void *ptr) {
	inspect(ptr, "free");
	__libc_free(ptr);
}

void *realloc(void *ptr, size_t size) {
	inspect(ptr, "realloc");
	return __libc_realloc(ptr, size);
}

void *reallocarray(void *ptr, size_t count, size_t size) {
	size_t total;
	if (__builtin_mul_overflow(count, size, &total)) {
		errno = ENOMEM;
		return NULL;
	}
	return realloc(ptr, total);
}
