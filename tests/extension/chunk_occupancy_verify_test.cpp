// ChunkOccupancy's verification, its failure results and its script API.
#include <cstdint>
#include <string>
#include <vector>

#include "chunk_payloads.hpp"
#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"
#include "wire_payloads.hpp"

namespace qm::test {
namespace {

// Checks that ChunkOccupancy's verify and build accept and refuse the same payloads, and that the
// class offers scripts the expected methods and constant. A table of named cases pairs payload
// bytes with the failure they should give, or null when they should verify. Bad payloads come from
// altering the bytes of a well-formed one, or from having the payload builder write an offset that
// points outside the buffer. One test sends each case to both methods; the other reads only the
// registered class description.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";

ChunkFields one_object() {
	ChunkFields fields;
	fields.tile_flags = Bytes(1024, 1);
	fields.objects = std::vector<ChunkObjectFields>{ { 1, 1, 0, 0, 8, 1, Bytes{ 0xFF } } };
	return fields;
}

// Starts from a chunk that has an object, because the object vector and mask flags act while an
// object is written and would change nothing without one.
ChunkFields broken(bool ChunkFields::*flag) {
	ChunkFields fields = one_object();
	fields.*flag = true;
	return fields;
}

struct VerifyCase {
	const char *name;
	Bytes payload;
	Json failure; // null: the payload verifies
};

std::vector<VerifyCase> verify_cases() {
	const Bytes plain = chunk_payload(one_object());
	ChunkFields full = one_object();
	full.unread_fields = true;
	// Readers follow offsets from the root at the front, so nothing leads to these three extra
	// bytes and the payload must still verify.
	Bytes trailing = plain;
	trailing.insert(trailing.end(), { 1, 2, 3 });
	return {
		{ "no fields", chunk_payload(ChunkFields{}), nullptr },
		{ "tiles and an object", plain, nullptr },
		{ "every field present", chunk_payload(full), nullptr },
		{ "bytes after the buffer", trailing, nullptr },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(plain.begin(), plain.begin() + 11), failure(kUnverified) },
		{ "garbage", Bytes(64, 0xEE), failure(kUnverified) },
		{ "root offset 0", with_root_offset(plain, 0), failure(kUnverified) },
		{ "root offset past the end", with_root_offset(plain, static_cast<std::uint32_t>(plain.size())), failure(kUnverified) },
		{ "size prefix", with_size_prefix(plain), failure(kUnverified) },
		{ "cut short", Bytes(plain.begin(), plain.end() - 8), failure(kUnverified) },
		{ "unread root string out of bounds", chunk_payload(broken(&ChunkFields::broken_root_string)), failure(kUnverified) },
		{ "unread object vector out of bounds", chunk_payload(broken(&ChunkFields::broken_object_vector)), failure(kUnverified) },
		{ "mask out of bounds", chunk_payload(broken(&ChunkFields::broken_mask)), failure(kUnverified) },
	};
}

class ChunkOccupancyVerifyTest : public LibraryTest {};

TEST_F(ChunkOccupancyVerifyTest, VerifyAndBuildAgreeOnWhatVerifies) {
	const Json verified = Json{ { "ok", true }, { "error", "" } };
	for (const VerifyCase &c : verify_cases()) {
		SCOPED_TRACE(c.name);
		const Json verify = call_json("ChunkOccupancy", "verify", { bytes_value(c.payload) });
		const Json build = call_json("ChunkOccupancy", "build", { bytes_value(c.payload) });
		EXPECT_EQ(verify["warnings"], Json::array());
		EXPECT_EQ(build["warnings"], Json::array());
		if (c.failure.is_null()) {
			EXPECT_EQ(verify["result"], verified);
			EXPECT_EQ(build["result"]["ok"], true);
			// The JSON form spends two characters on each byte, so a grid of 131072 bytes gives a
			// string of 262144.
			EXPECT_EQ(build["result"]["bits"]["$bytes"].get<std::string>().size(), 2u * 131072);
		} else {
			EXPECT_EQ(verify["result"], c.failure);
			// The whole result is compared, so a failed build may not add an entry, such as bits,
			// that the expected failure lacks.
			EXPECT_EQ(build["result"], c.failure);
		}
	}
}

TEST_F(ChunkOccupancyVerifyTest, ScriptApiIsVerifyBuildThenTheGridSize) {
	const host::ExtensionClass *chunk = host::find_extension_class("ChunkOccupancy");
	ASSERT_NE(chunk, nullptr);
	EXPECT_TRUE(chunk->is_abstract());
	EXPECT_EQ(chunk->parent, "RefCounted");
	std::vector<std::string> methods;
	for (const host::ExtensionMethod &method : chunk->methods) {
		methods.push_back(method.name);
		EXPECT_TRUE(method.is_static()) << method.name;
		EXPECT_TRUE(method.default_arguments.empty()) << method.name;
		// Must stop the test on a mismatch, since the next lines index the first argument.
		ASSERT_EQ(method.arguments.size(), 1u);
		EXPECT_EQ(method.arguments[0].name, "chunk_bytes");
		EXPECT_EQ(method.arguments[0].type, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
		EXPECT_EQ(method.return_info.type, GDEXTENSION_VARIANT_TYPE_DICTIONARY);
	}
	// Order counts here: the names were collected in the order the class lists its methods.
	EXPECT_EQ(methods, (std::vector<std::string>{ "verify", "build" }));
	ASSERT_EQ(chunk->constants.size(), 1u);
	EXPECT_EQ(chunk->constants[0].enum_name, "ChunkOccupancy.Shape");
	EXPECT_EQ(chunk->constants[0].name, "OCCUPANCY_BYTES");
	EXPECT_EQ(chunk->constants[0].value, 131072);
}

} // namespace
} // namespace qm::test
