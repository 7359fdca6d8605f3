// Leaves the key of a key file in freed memory on purpose, in one way each
// run, so that a test can show that the free inspector finds it there:
//
//   qm_key_left_in_freed_memory KEY_FILE WAY
//
//   stream     read through std::ifstream and std::stringstream (their
//              buffers and the strings go through operator delete)
//   stdio      read through a FILE (the C library frees its buffer at fclose)
//   realloc    a block holding the text, reallocated
//   lowercase  a block holding the text in lower case, freed
//   uppercase  a block holding the text in upper case, freed
//   bytes      a block holding the key's 32 bytes, freed
//
// Apart from the way chosen, the key file is read into memory that is never
// freed, and every other copy is cleared. Built unoptimised, so every
// allocation, copy and clearing written here happens.

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: %s KEY_FILE WAY\n", argv[0]);
		return 2;
	}
	const std::string way = argv[2];

	if (way == "stream") {
		std::ifstream in(argv[1], std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str().size() >= 64 ? 0 : 1;
	}
	if (way == "stdio") {
		FILE *f = fopen(argv[1], "rb");
		char text[64];
		const bool ok = f && fread(text, 1, sizeof(text), f) == sizeof(text);
		if (f) {
			fclose(f);
		}
		memset(text, 0, sizeof(text));
		return ok ? 0 : 1;
	}

	char text[64];
	const int fd = open(argv[1], O_RDONLY);
	const bool ok = fd >= 0 && read(fd, text, sizeof(text)) == ssize_t(sizeof(text));
	if (fd >= 0) {
		close(fd);
	}
	if (!ok) {
		return 1;
	}
	int status = 0;
	if (way == "realloc") {
		char *block = static_cast<char *>(malloc(sizeof(text)));
		memcpy(block, text, sizeof(text));
		block = static_cast<char *>(realloc(block, 1 << 20));
		memset(block, 0, sizeof(text)); // only the block given up holds it
		free(block);
	} else if (way == "lowercase" || way == "uppercase") {
		char *block = static_cast<char *>(malloc(sizeof(text)));
		for (size_t i = 0; i < sizeof(text); i++) {
			block[i] = char(way == "lowercase" ? tolower(text[i]) : toupper(text[i]));
		}
		free(block);
	} else if (way == "bytes") {
		unsigned char *block = static_cast<unsigned char *>(malloc(32));
		for (size_t i = 0; i < 32; i++) {
			const char digits[3] = { text[2 * i], text[2 * i + 1], '\0' };
			block[i] = static_cast<unsigned char>(strtoul(digits, nullptr, 16));
		}
		free(block);
	} else {
		fprintf(stderr, "%s: unknown way %s\n", argv[0], argv[2]);
		status = 2;
	}
	memset(text, 0, sizeof(text));
	return status;
}
