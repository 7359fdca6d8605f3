/*
 * Checks the JSON written for host loads and static calls, and the file that collects it with one
 * object to a line. The first two tests build single requests in memory and compare their text.
 * The last records a real load and its calls between start_transcript and stop_transcript, then
 * reads the file back. A call is recorded only if its arguments can be restored exactly, so a
 * transcript can hold fewer calls than were made.
 */
#include "engine_fixture.hpp"

#include "qm_host/request_forms.hpp"
#include "qm_host/transcript.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qm::host::testing {
namespace {

Dictionary dictionary_of(const Variant &p_key, const Variant &p_value) {
	Dictionary dict;
	dict.set(p_key, p_value);
	return dict;
}

struct ArgumentCase {
	const char *name;
	Variant value;
	const char *json; // the argument as recorded; null when the call is left out
};

class Transcript : public EngineTest {};

TEST_F(Transcript, CallsAreRecordedOnlyWhenTheirArgumentsReadBackExactly) {
	Array nested;
	nested.push_back(Variant(1.5));
	nested.push_back(Variant(StringName("n")));
	// Builds [[1,2]], the shape that a "$dict" tag carries. Under the text key "$dict" it would
	// read back as a dictionary from 1 to 2, so that call has to be left out.
	Array pair;
	pair.push_back(Variant(1));
	pair.push_back(Variant(2));
	Array pairs;
	pairs.push_back(Variant(pair));
	// Values without an exact plain JSON form are wrapped in an object with a "$" key. The bare
	// text "$bytes" needs no wrapping, because only an object can be mistaken for a tag.
	const std::vector<ArgumentCase> cases = {
		{"an int", Variant(5), "5"},
		{"a float with an integral value stays a float", Variant(5.0), "5.0"},
		{"a negative zero", Variant(-0.0), "-0.0"},
		{"bytes", Variant(PackedByteArray({0, 255})), R"({"$bytes":"00ff"})"},
		{"a name inside an array", Variant(nested), R"([1.5,{"$name":"n"}])"},
		{"a dictionary with an int key", Variant(dictionary_of(Variant(1), Variant("a"))), R"({"$dict":[[1,"a"]]})"},
		{"a text that looks like a tag", Variant("$bytes"), R"("$bytes")"},
		{"a vector", Variant(Vector2{0.5f, -2.0f}), R"({"$vector2":[0.5,-2.0]})"},
		{"not a number", Variant(std::nan("")), R"({"$float":"nan"})"},
		{"an infinity", Variant(INFINITY), R"({"$float":"inf"})"},
		{"the empty Callable", Variant(Callable()), R"({"$callable":null})"},
		{"a null object", Variant(static_cast<HostObject *>(nullptr)), nullptr},
		{"a text-keyed dictionary that reads back as a tag", Variant(dictionary_of(Variant("$bytes"), Variant("00"))), nullptr},
		{"a text-keyed dictionary that reads back as other pairs", Variant(dictionary_of(Variant("$dict"), Variant(pairs))), nullptr},
	};
	for (const ArgumentCase &c : cases) {
		// The plain 1 in front could be recorded by itself, so the null results show that one
		// unsuitable argument drops the whole call.
		const std::optional<Json> request = static_call_request("Codec", "encode", {Variant(1), c.value}, CallPath::Ptr);
		if (c.json == nullptr) {
			// The streamed dump is evaluated only when the expectation fails, which is when the
			// request has a value to dump.
			EXPECT_FALSE(request.has_value()) << c.name << ": " << request->dump();
			continue;
		}
		ASSERT_TRUE(request.has_value()) << c.name;
		EXPECT_EQ(request->dump(), std::string(R"({"call":"Codec.encode","args":[1,)") + c.json + R"(],"path":"ptrcall"})") << c.name;
	}
}

TEST_F(Transcript, LoadsNameOnlyWhatDiffersFromTheStandardEngine) {
	HostOptions options;
	EXPECT_EQ(load_request(options).dump(), R"({"load":{}})");
	options.version = EngineVersion{4, 6, 9};
	// Given out of alphabetical order on purpose of the check: the recorded list has mem_alloc2
	// first.
	options.withheld = {"print_error", "mem_alloc2"};
	options.legacy_interface = true;
	EXPECT_EQ(load_request(options).dump(), R"({"load":{"engine_version":"4.6.9","withhold":["mem_alloc2","print_error"],"legacy_interface":true}})");
}

TEST_F(Transcript, ATranscriptHoldsTheLoadsAndCallsInOrder) {
	// The process id keeps test processes running side by side apart. Nothing here creates the
	// directory, so start_transcript is relied on for that.
	const std::string path = ::testing::TempDir() + "transcript_" + std::to_string(::getpid()) + "/calls.jsonl";
	ASSERT_TRUE(start_transcript(path));
	HostOptions options;
	// The library path is not part of the record: the load line expected below is still empty.
	options.library_path = QM_FAKE_EXTENSION;
	{
		Host host(options);
		ASSERT_TRUE(host.start());
		call_static("FakeCodec", "add", {Variant(1), Variant(2)}, CallPath::Variant);
		// A null object has no recorded form, so this call leaves no line between the two
		// additions.
		call_static("FakeCodec", "echo", {Variant(static_cast<HostObject *>(nullptr))}, CallPath::Variant);
		call_static("FakeCodec", "add", {Variant(3), Variant(4)}, CallPath::Ptr);
		EXPECT_TRUE(host.stop().clean());
	}
	stop_transcript();
	// Made after the transcript was stopped, so 5 and 6 must not show up in the file.
	call_static("FakeCodec", "add", {Variant(5), Variant(6)}, CallPath::Variant);
	std::stringstream text;
	text << std::ifstream(path).rdbuf();
	EXPECT_EQ(text.str(),
			"{\"load\":{}}\n"
			"{\"call\":\"FakeCodec.add\",\"args\":[1,2],\"path\":\"call\"}\n"
			"{\"call\":\"FakeCodec.add\",\"args\":[3,4],\"path\":\"ptrcall\"}\n");
	// A new transcript at the same path replaces the earlier one.
	ASSERT_TRUE(start_transcript(path));
	record_load(HostOptions{});
	stop_transcript();
	std::stringstream again;
	again << std::ifstream(path).rdbuf();
	EXPECT_EQ(again.str(), "{\"load\":{}}\n");
}

} // namespace
} // namespace qm::host::testing
