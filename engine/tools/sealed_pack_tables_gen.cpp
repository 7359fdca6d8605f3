// Build-time generator for the pack key's tables.
//
//   sealed_pack_tables_gen KEY_FILE OUTPUT_CPP
//
// KEY_FILE holds the key as 64 hex digits (line ends and spaces may follow).
// The output defines three random 32-byte tables, a multiplier and two index
// maps from which the start-up initialiser reassembles the key; no table holds
// the key itself. The key is never written anywhere else and never printed,
// and every copy of it in this program's memory is wiped before that memory
// is freed.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace {

using Bytes32 = std::array<uint8_t, 32>;

struct Tables {
	Bytes32 a{};
	Bytes32 b{};
	Bytes32 c{};
	uint8_t multiplier = 0;
	uint8_t map_b[2] = {};
	uint8_t map_c[2] = {};
};

uint8_t rotate_left(uint8_t v, unsigned n) {
	n &= 7;
	return n ? uint8_t((v << n) | (v >> (8 - n))) : v;
}

uint8_t rotate_right(uint8_t v, unsigned n) {
	n &= 7;
	return n ? uint8_t((v >> n) | (v << (8 - n))) : v;
}

unsigned map(const uint8_t p[2], unsigned i) {
	return (p[0] * i + p[1]) % 32;
}

// Same steps as the runtime's initialiser.
void assemble(const Tables &t, Bytes32 &key) {
	for (unsigned i = 0; i < 32; i++) {
		const uint8_t s = uint8_t(t.a[i] * t.multiplier + t.b[map(t.map_b, i)]);
		key[i] = uint8_t(s ^ rotate_left(t.c[map(t.map_c, i)], i % 8));
	}
}

// Zeroes n bytes at p through a volatile pointer: the compiler must keep
// every store, even into memory that is freed or goes out of scope right
// after (a plain memset there may be dropped as a dead store).
void wipe(void *p, size_t n) {
	volatile unsigned char *bytes = static_cast<volatile unsigned char *>(p);
	for (size_t i = 0; i < n; i++) {
		bytes[i] = 0;
	}
}

// Every copy of the key this program makes, in one block of its own that is
// wiped before it is freed: the key file is read straight into it (no stream
// buffer ever holds the text), and the key is assembled into it again from
// the tables to check them.
struct KeyMaterial {
	char text[64]; // the file's first 64 characters: the key's hex digits
	char rest[256]; // what follows them, a piece at a time
	Bytes32 key;
	Bytes32 check;

	~KeyMaterial() {
		wipe(this, sizeof(*this));
	}
};

bool read_random(uint8_t *dst, size_t n) {
	FILE *f = fopen("/dev/urandom", "rb");
	if (!f) {
		return false;
	}
	const bool ok = fread(dst, 1, n, f) == n;
	fclose(f);
	return ok;
}

// Reads until n bytes are in or the file ends; the count read, or -1 on an
// error.
ssize_t read_fully(int fd, char *dst, size_t n) {
	size_t got = 0;
	while (got < n) {
		const ssize_t r = read(fd, dst + got, n - got);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r < 0) {
			return -1;
		}
		if (r == 0) {
			break;
		}
		got += size_t(r);
	}
	return ssize_t(got);
}

// The key file holds 64 hex digits, then nothing but line ends and spaces.
bool read_key(const char *path, KeyMaterial &m) {
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return false;
	}
	bool ok = read_fully(fd, m.text, sizeof(m.text)) == ssize_t(sizeof(m.text));
	for (size_t i = 0; ok && i < 32; i++) {
		// Each byte straight into the wiped block: no text copy is made.
		const char *digits = m.text + 2 * i;
		const std::from_chars_result read = std::from_chars(digits, digits + 2, m.key[i], 16);
		ok = read.ec == std::errc() && read.ptr == digits + 2;
	}
	while (ok) {
		const ssize_t n = read_fully(fd, m.rest, sizeof(m.rest));
		ok = n >= 0;
		for (ssize_t i = 0; ok && i < n; i++) {
			ok = m.rest[i] == '\n' || m.rest[i] == '\r' || m.rest[i] == ' ';
		}
		if (n < ssize_t(sizeof(m.rest))) {
			break;
		}
	}
	close(fd);
	return ok;
}

// Index-map coefficients are odd so each map visits every table slot once;
// 1 and trivial addends are avoided so no table lines up with the key.
uint8_t pick_coefficient(uint8_t r) {
	return uint8_t(3 + 2 * (r % 15)); // 3, 5, ..., 31
}

// check: scratch space for the key assembled from the tables.
bool make_tables(const Bytes32 &key, Tables &t, Bytes32 &check) {
	for (int attempt = 0; attempt < 16; attempt++) {
		uint8_t r[8];
		if (!read_random(t.a.data(), 32) || !read_random(t.b.data(), 32) || !read_random(r, sizeof(r))) {
			return false;
		}
		t.multiplier = uint8_t(2 + r[0] % 253); // 2 .. 254
		t.map_b[0] = pick_coefficient(r[1]);
		t.map_b[1] = uint8_t(1 + r[2] % 31);
		t.map_c[0] = pick_coefficient(r[3]);
		t.map_c[1] = uint8_t(1 + r[4] % 31);

		// Solve table C so the initialiser's steps give the key.
		for (unsigned i = 0; i < 32; i++) {
			const uint8_t s = uint8_t(t.a[i] * t.multiplier + t.b[map(t.map_b, i)]);
			t.c[map(t.map_c, i)] = rotate_right(uint8_t(key[i] ^ s), i % 8);
		}

		assemble(t, check);
		if (check == key && t.a != key && t.b != key && t.c != key) {
			return true;
		}
	}
	return false;
}

void write_array(std::ostream &out, const char *name, const Bytes32 &bytes) {
	out << "const uint8_t " << name << "[32] = {";
	for (size_t i = 0; i < bytes.size(); i++) {
		char buf[8];
		snprintf(buf, sizeof(buf), "0x%02x", bytes[i]);
		out << (i % 8 == 0 ? "\n\t" : " ") << buf << ",";
	}
	out << "\n};\n";
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 3) {
		fprintf(stderr, "usage: %s KEY_FILE OUTPUT_CPP\n", argv[0]);
		return 2;
	}

	// Wiped and freed by its destructor, on every way out.
	std::unique_ptr<KeyMaterial> material = std::make_unique<KeyMaterial>();
	if (!read_key(argv[1], *material)) {
		fprintf(stderr, "%s: the key file must hold exactly 64 hex digits\n", argv[0]);
		return 1;
	}

	Tables t;
	const bool made = make_tables(material->key, t, material->check);
	material.reset();
	if (!made) {
		fprintf(stderr, "%s: could not derive the key tables\n", argv[0]);
		return 1;
	}

	const std::string tmp = std::string(argv[2]) + ".tmp";
	{
		std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
		out << "// Generated at build time from the build's pack key. Not to be edited or committed.\n\n";
		out << "#include \"core/io/sealed_pack_tables.h\"\n\n";
		write_array(out, "sealed_pack_table_a", t.a);
		write_array(out, "sealed_pack_table_b", t.b);
		write_array(out, "sealed_pack_table_c", t.c);
		out << "const uint8_t sealed_pack_multiplier = " << unsigned(t.multiplier) << ";\n";
		out << "const uint8_t sealed_pack_map_b[2] = { " << unsigned(t.map_b[0]) << ", " << unsigned(t.map_b[1]) << " };\n";
		out << "const uint8_t sealed_pack_map_c[2] = { " << unsigned(t.map_c[0]) << ", " << unsigned(t.map_c[1]) << " };\n";
		if (!out.good()) {
			fprintf(stderr, "%s: cannot write %s\n", argv[0], tmp.c_str());
			return 1;
		}
	}
	if (std::rename(tmp.c_str(), argv[2]) != 0) {
		fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
		return 1;
	}
	return 0;
}
