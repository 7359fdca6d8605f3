// The pack key assembled at start-up from the generated tables (test key build).

#include "core/io/sealed_pack.h"
#include "core/io/sealed_pack_tables.h"
#include "sealed_pack_writer.h"

#include <gtest/gtest.h>

#include <mbedtls/sha256.h>

using namespace qmtest;

namespace {

const Key kKey = key_from_hex(QM_TEST_PACK_KEY_HEX);

// The initialiser's four steps, written out again independently.
Key assemble_from_tables() {
	Key key{};
	for (unsigned i = 0; i < 32; i++) {
		// Both maps are taken modulo 32; a map of { 5, 3 }, for example, sends index 10 to 53 % 32
		// = 21.
		const unsigned p1 = (sealed_pack_map_b[0] * i + sealed_pack_map_b[1]) % 32;
		const unsigned p2 = (sealed_pack_map_c[0] * i + sealed_pack_map_c[1]) % 32;
		const unsigned s = (sealed_pack_table_a[i] * sealed_pack_multiplier + sealed_pack_table_b[p1]) % 256;
		const unsigned c = sealed_pack_table_c[p2];
		const unsigned n = i % 8;
		// The byte is rotated left by n: 0x81 with n = 3 gives 0x08 | 0x04 = 0x0C. For n = 0 both
		// shifts are 0 and the byte stays as it is.
		const unsigned r = ((c << n) | (c >> ((8 - n) % 8))) & 0xFF;
		key[i] = uint8_t(s ^ r);
	}
	return key;
}

// Nothing here calls the builder, so this passes only if the key was filled before the tests ran.
TEST(PackKey, StartUpAssemblesTheBuildKey) {
	EXPECT_EQ(0, memcmp(pack_encryption_key, kKey.data(), 32));
}

TEST(PackKey, KeyIsTheResultOfTheStepsForEveryIndex) {
	const Key expected = assemble_from_tables();
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(pack_encryption_key[i], expected[size_t(i)]) << "index " << i;
	}
}

// A builder that mixed its result into the bytes already there would fail here.
TEST(PackKey, AssemblingAgainGivesTheSameKey) {
	Key before;
	memcpy(before.data(), pack_encryption_key, 32);
	build_pack_encryption_key();
	EXPECT_EQ(0, memcmp(pack_encryption_key, before.data(), 32));
}

TEST(PackKey, NoTableStoresTheKey) {
	const uint8_t *tables[] = { sealed_pack_table_a, sealed_pack_table_b, sealed_pack_table_c };
	for (const uint8_t *t : tables) {
		EXPECT_NE(0, memcmp(t, kKey.data(), 32));
	}
	// Each index map must be a permutation so that every slot of its table is used.
	for (const uint8_t *m : { sealed_pack_map_b, sealed_pack_map_c }) {
		// An odd coefficient has an inverse modulo 32, so no two indices share a slot; with 2,
		// indices 0 and 16 would meet.
		EXPECT_EQ(m[0] % 2, 1) << "coefficient " << int(m[0]);
		// A coefficient of 1 would only shift the table round.
		EXPECT_NE(m[0], 1);
	}
	EXPECT_GT(sealed_pack_multiplier, 1);
}

TEST(PackKey, SealDigestHashesLabelKeyAndHeader) {
	const char label[] = { 'l', 'a', 'b', 'e', 'l' }; // no terminator
	uint8_t header[24];
	for (int i = 0; i < 24; i++) {
		header[i] = uint8_t(200 - i);
	}

	struct Case {
		const uint8_t *extra;
		size_t extra_len;
	};
	// Without a header the digest covers 5 + 32 = 37 bytes, with it 61. seal_digest gets no header
	// length, so it has to take 24 bytes by itself.
	for (const Case &c : { Case{ nullptr, 0 }, Case{ header, sizeof(header) } }) {
		std::vector<uint8_t> input(label, label + sizeof(label));
		input.insert(input.end(), kKey.begin(), kKey.end());
		if (c.extra) {
			input.insert(input.end(), c.extra, c.extra + c.extra_len);
		}
		uint8_t expected[32];
		// The last argument 0 selects SHA-256 and not SHA-224.
		mbedtls_sha256_ret(input.data(), input.size(), expected, 0);

		uint8_t digest[32];
		seal_digest(label, sizeof(label), c.extra, digest);
		EXPECT_EQ(0, memcmp(digest, expected, 32)) << (c.extra ? "with header" : "label and key only");
	}
}

} // namespace
