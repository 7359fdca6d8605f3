// Build-time generator for the pack key's tables.
//
//   sealed_pack_tables_gen KEY_FILE OUTPUT_CPP
//
// KEY_FILE holds the key as 64 hex digits. The output defines three random
// 32-byte tables, a multiplier and two index maps from which the start-up
// initialiser reassembles the key; no table holds the key itself. The key is
// never written anywhere else and never printed.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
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
Bytes32 assemble(const Tables &t) {
	Bytes32 key{};
	for (unsigned i = 0; i < 32; i++) {
		const uint8_t s = uint8_t(t.a[i] * t.multiplier + t.b[map(t.map_b, i)]);
		key[i] = uint8_t(s ^ rotate_left(t.c[map(t.map_c, i)], i % 8));
	}
	return key;
}

bool read_random(uint8_t *dst, size_t n) {
	FILE *f = fopen("/dev/urandom", "rb");
	if (!f) {
		return false;
	}
	const bool ok = fread(dst, 1, n, f) == n;
	fclose(f);
	return ok;
}

int hex_value(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

bool read_key(const char *path, Bytes32 &key) {
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		return false;
	}
	std::stringstream ss;
	ss << in.rdbuf();
	std::string text = ss.str();
	while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
		text.pop_back();
	}
	bool ok = text.size() == 64;
	for (size_t i = 0; ok && i < 32; i++) {
		const int hi = hex_value(text[2 * i]);
		const int lo = hex_value(text[2 * i + 1]);
		ok = hi >= 0 && lo >= 0;
		key[i] = uint8_t(ok ? hi * 16 + lo : 0);
	}
	std::fill(text.begin(), text.end(), '\0');
	return ok;
}

// Index-map coefficients are odd so each map visits every table slot once;
// 1 and trivial addends are avoided so no table lines up with the key.
uint8_t pick_coefficient(uint8_t r) {
	return uint8_t(3 + 2 * (r % 15)); // 3, 5, ..., 31
}

bool make_tables(const Bytes32 &key, Tables &t) {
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

		if (assemble(t) == key && t.a != key && t.b != key && t.c != key) {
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

	Bytes32 key{};
	if (!read_key(argv[1], key)) {
		fprintf(stderr, "%s: the key file must hold exactly 64 hex digits\n", argv[0]);
		return 1;
	}

	Tables t;
	const bool made = make_tables(key, t);
	key.fill(0);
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
