// DexStateCodec as scripts call it: decoding and routing the dex list and
// details, and the scan and sight intents.
#include <cstdint>
#include <string>
#include <vector>

#include "dex_state_generated.h"
#include "dex_state_payloads.hpp"
#include "library_fixture.hpp"
#include "script_api.hpp"

namespace qm::test {
namespace {

// Sends dex payloads to DexStateCodec and compares its answers with Json built here. species, list
// and detail give the expected results, decode_cases pairs them with payloads, and the routing
// test wraps the same shapes in routed(). The intents run the other way: the codec encodes, and
// the test verifies the bytes and reads them back through the generated accessors. The last test
// pins the methods and constants that scripts see. This text is shared by the rows whose bytes are
// damaged.
constexpr const char *kUnverified = "payload failed FlatBuffers verification";

// The three keys that a list entry and a detail have in common.
Json species(std::int64_t ordinal, bool seen, bool caught) {
	return Json{ { "species_ordinal", ordinal }, { "seen", seen }, { "caught", caught } };
}

Json list(Json entries) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", 1 }, { "entries", std::move(entries) } };
}

// The species keys are merged into the top level of the result, not nested under a key as the
// entries of a list are.
Json detail(std::int64_t ordinal, bool seen, bool caught) {
	Json result{ { "ok", true }, { "error", "" }, { "kind", 2 } };
	result.update(species(ordinal, seen, caught));
	return result;
}

// Each row is a label, a payload and the expected answer. The failures also fix the order of the
// checks: empty, verification, tag, then message. So tag 3 without a message is reported as an
// unknown kind and not as a missing payload. Absent fields decode as 0 or false, and a non-zero
// byte such as 2, 7 or 255 counts as true.
std::vector<DecodeCase> decode_cases() {
	// Ordinal 25 comes twice and before 1, so a decoder that sorted the entries or merged
	// duplicates would fail the "entries in order" row.
	const std::vector<SpeciesFields> three{ { 25, 1, 1 }, { 1, 1, 0 }, { 25, 0, 0 } };
	// Kept in a variable because two further rows cut it short: one keeps its first 11 bytes, the
	// other drops its last 2.
	const Bytes listed = dex_list_payload(1, true, three);
	return {
		{ "list without entries", dex_list_payload(1, true), list(Json::array()) },
		{ "list of empty entries vector", dex_list_payload(1, true, std::vector<SpeciesFields>{}), list(Json::array()) },
		{ "entries in order", listed, list(Json::array({ species(25, true, true), species(1, true, false), species(25, false, false) })) },
		{ "entry without fields", dex_list_payload(1, true, std::vector<SpeciesFields>{ {} }), list(Json::array({ species(0, false, false) })) },
		{ "entry extremes", dex_list_payload(1, true, std::vector<SpeciesFields>{ { 65535, 2, 255 } }), list(Json::array({ species(65535, true, true) })) },
		{ "detail", dex_detail_payload(2, SpeciesFields{ 151, 1, 0 }), detail(151, true, false) },
		{ "detail without fields", dex_detail_payload(2, SpeciesFields{}), detail(0, false, false) },
		{ "detail extremes", dex_detail_payload(2, SpeciesFields{ 65535, 7, 1 }), detail(65535, true, true) },
		{ "empty", {}, failure("empty payload") },
		{ "eleven bytes", Bytes(listed.begin(), listed.begin() + 11), failure(kUnverified) },
		{ "list cut short", Bytes(listed.begin(), listed.end() - 2), failure(kUnverified) },
		{ "tag absent", dex_detail_payload(0, std::nullopt), failure("dex state envelope with message_type NONE") },
		{ "tag absent with a message", dex_detail_payload(0, SpeciesFields{ 1 }), failure("dex state envelope with message_type NONE") },
		{ "list tag without message", dex_list_payload(1, false), failure("DexListState envelope with no payload") },
		{ "detail tag without message", dex_detail_payload(2, std::nullopt), failure("DexDetailState envelope with no payload") },
		{ "tag 3 with a message", dex_detail_payload(3, SpeciesFields{ 1 }), failure("unknown DexStateMessage kind 3") },
		{ "tag 3 without message", dex_detail_payload(3, std::nullopt), failure("unknown DexStateMessage kind 3") },
		{ "tag 255", dex_detail_payload(255, std::nullopt), failure("unknown DexStateMessage kind 255") },
	};
}

class DexStateCodecTest : public LibraryTest {};

TEST_F(DexStateCodecTest, DecodeGivesTheListOrDetailOrTheFirstFailure) {
	expect_decodes("DexStateCodec", decode_cases());
}

TEST_F(DexStateCodecTest, RouteFrameDecodesOnlyChannel12) {
	// The payload is valid, so when it comes back unrouted only the channel can be the reason.
	const Bytes payload = dex_detail_payload(2, SpeciesFields{ 4, 1, 1 });
	// A foreign channel gives this single key, without "ok" or "error". Channel 13 with an empty
	// payload gives the same, so the channel is tested before the payload is looked at. 12 plus 2
	// to the 32nd, 4294967308, would become 12 if it were cut to 32 bits.
	const Json unrouted = Json{ { "routed", false } };
	expect_routes("DexStateCodec", {
		{ 12, payload, routed(detail(4, true, true)) },
		{ 12, dex_list_payload(1, false), routed(failure("DexListState envelope with no payload")) },
		{ 12, {}, routed(failure("empty payload")) },
		{ 11, payload, unrouted },
		{ 13, {}, unrouted },
		{ 12 + (std::int64_t(1) << 32), payload, unrouted },
		{ -12, payload, unrouted },
	});
}

TEST_F(DexStateCodecTest, RoutedResultsListKeysInOrder) {
	// The keys of the kind stand between "kind" and "routed". Both payloads leave their fields
	// out, which shows that the keys are present even when the wire carries no value.
	EXPECT_EQ(routed_keys("DexStateCodec", 12, dex_list_payload(1, true)), (std::vector<std::string>{ "ok", "error", "kind", "entries", "routed" }));
	EXPECT_EQ(routed_keys("DexStateCodec", 12, dex_detail_payload(2, SpeciesFields{})), (std::vector<std::string>{ "ok", "error", "kind", "species_ordinal", "seen", "caught", "routed" }));
}

TEST_F(DexStateCodecTest, ScanAndSightCarryTheTargetAndDifferOnlyInTheirTag) {
	const struct {
		std::int64_t id, generation;
		// The field offsets expected in the target table: 4 is id and 6 is generation. FlatBuffers
		// leaves out a field that equals its default, so id 0 with generation 0 gives an empty
		// list, and INT64_MIN with generation 0 gives only 4.
		std::vector<int> target_fields;
	} cases[] = {
		{ 77, 3, { 4, 6 } },
		{ 0, 0, {} },
		{ -1, 4294967295, { 4, 6 } },
		{ INT64_MIN, 0, { 4 } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.id);
		const std::vector<Variant> args{ Variant(c.id), Variant(c.generation) };
		const host::CallOutcome scan = call("DexStateCodec", "encode_scan", args);
		const host::CallOutcome sight = call("DexStateCodec", "encode_sight", args);
		EXPECT_TRUE(scan.warnings.empty());
		EXPECT_TRUE(sight.warnings.empty());
		const Bytes scan_bytes = bytes_of(scan.result);
		const Bytes sight_bytes = bytes_of(sight.result);

		// GetRoot and the accessors do not check bounds, so the buffer has to be verified before
		// it is read.
		flatbuffers::Verifier verifier(scan_bytes.data(), scan_bytes.size());
		ASSERT_TRUE(verifier.VerifyBuffer<wire::DexIntentEnvelope>(nullptr));
		const auto *envelope = flatbuffers::GetRoot<wire::DexIntentEnvelope>(scan_bytes.data());
		// This returns null when the tag names another message, so the check below also confirms
		// the scan tag.
		const auto *intent = envelope->message_as_DexScanIntent();
		ASSERT_NE(intent, nullptr);
		ASSERT_NE(intent->target(), nullptr);
		// Reads which fields are really stored. The accessors cannot tell, because they return the
		// default for an absent field.
		EXPECT_EQ(EncodedEnvelope::fields(reinterpret_cast<const flatbuffers::Table *>(intent->target())), c.target_fields);
		EXPECT_EQ(intent->target()->id(), c.id);
		EXPECT_EQ(intent->target()->generation(), c.generation);

		// The sight payload is the scan payload with tag 3 in place of 1.
		ASSERT_EQ(sight_bytes.size(), scan_bytes.size());
		// Positions are collected rather than merely counted, so the differing byte can be read
		// from both buffers. Since the other bytes are equal, the sight payload needs no decoding
		// of its own.
		std::vector<std::size_t> differing;
		for (std::size_t i = 0; i < scan_bytes.size(); ++i) {
			if (scan_bytes[i] != sight_bytes[i]) {
				differing.push_back(i);
			}
		}
		ASSERT_EQ(differing.size(), 1u);
		// 1 and 3 are the values of SCAN and SIGHT in IntentKind.
		EXPECT_EQ(scan_bytes[differing[0]], 1);
		EXPECT_EQ(sight_bytes[differing[0]], 3);
	}
}

TEST_F(DexStateCodecTest, ScanAndSightRefuseAGenerationOutsideUint32) {
	for (const char *method : { "encode_scan", "encode_sight" }) {
		// -1 and 4294967296 are the nearest values on either side of the range 0 to 4294967295.
		// Cut to 32 bits they would become 4294967295 and 0, so they must be refused rather than
		// wrapped.
		for (const std::int64_t generation : { std::int64_t(-1), std::int64_t(4294967296), INT64_MIN }) {
			SCOPED_TRACE(std::string(method) + " " + std::to_string(generation));
			EXPECT_EQ(refusal_reason("DexStateCodec", method, { Variant(std::int64_t(5)), Variant(generation) }), "generation " + std::to_string(generation) + " is out of range");
		}
	}
}

TEST_F(DexStateCodecTest, ScriptApiListsMethodsThenBothEnumerations) {
	constexpr auto kInt = GDEXTENSION_VARIANT_TYPE_INT;
	constexpr auto kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
	constexpr auto kDictionary = GDEXTENSION_VARIANT_TYPE_DICTIONARY;
	// The constants of both enumerations belong to one class, so their zero values need different
	// names: INTENT_NONE and NONE.
	expect_static_api("DexStateCodec",
			{
					{ "encode_scan", { { "target_id", kInt }, { "target_generation", kInt } }, kBytes },
					{ "encode_sight", { { "target_id", kInt }, { "target_generation", kInt } }, kBytes },
					{ "decode", { { "bytes", kBytes } }, kDictionary },
					{ "route_frame", { { "channel", kInt }, { "payload", kBytes } }, kDictionary },
			},
			{
					{ "DexStateCodec.IntentKind", "INTENT_NONE", 0 },
					{ "DexStateCodec.IntentKind", "SCAN", 1 },
					{ "DexStateCodec.IntentKind", "DETAIL_REQUEST", 2 },
					{ "DexStateCodec.IntentKind", "SIGHT", 3 },
					{ "DexStateCodec.StateKind", "NONE", 0 },
					{ "DexStateCodec.StateKind", "LIST", 1 },
					{ "DexStateCodec.StateKind", "DETAIL", 2 },
			});
}

} // namespace
} // namespace qm::test
