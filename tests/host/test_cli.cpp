#include "engine_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <vector>

namespace qm::host::testing {
namespace {

struct QmhostRun {
	int status = -1;
	std::string out;
	std::string err;
};

// Runs qmhost on the fake library with standard input from p_stdin (a
// file holding p_input when empty); a run that waits longer than ten
// seconds is stopped (status 124).
QmhostRun run_qmhost(const std::string &p_options, const std::string &p_input, std::string p_stdin = "") {
	const std::string base = ::testing::TempDir() + "qmhost_" + std::to_string(::getpid());
	if (p_stdin.empty()) {
		std::ofstream(base + ".in", std::ios::binary) << p_input;
		p_stdin = base + ".in";
	}
	const std::string command = "timeout 10 " + std::string(QM_QMHOST) + " --library " + QM_FAKE_EXTENSION + " " + p_options + " < " + p_stdin + " > " + base + ".out 2> " + base + ".err";
	QmhostRun run;
	const int status = std::system(command.c_str());
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	std::stringstream out, err;
	out << std::ifstream(base + ".out").rdbuf();
	err << std::ifstream(base + ".err").rdbuf();
	run.out = out.str();
	run.err = err.str();
	return run;
}

TEST(Qmhost, AnswersOneLinePerRequest) {
	const QmhostRun run = run_qmhost("",
			"{\"call\": \"FakeCodec.add\", \"args\": [20, 22]}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [20, 22], \"path\": \"ptrcall\"}\n"
			"{\"call\": \"FakeCodec.echo\", \"args\": []}\n"
			"{\"call\": \"FakeCodec.warn\"}\n");
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out,
			"{\"result\":42,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"
			"{\"result\":42,\"warnings\":[],\"errors\":[],\"interface_calls\":0}\n"
			"{\"call_error\":\"Invalid call to function 'echo' in base 'FakeCodec'. Expected 1 argument(s).\",\"interface_calls\":0}\n"
			"{\"result\":null,\"warnings\":[\"a1\"],\"errors\":[],\"interface_calls\":14}\n");
}

TEST(Qmhost, ARefusedLoadPrintsTheReasonAndAnswersNothing) {
	const QmhostRun run = run_qmhost("--engine-version 4.6.9", "{\"classes\": true}\n");
	EXPECT_NE(run.status, 0);
	EXPECT_EQ(run.out, "");
	EXPECT_NE(run.err.find("engine too old"), std::string::npos) << run.err;
}

TEST(Qmhost, ALeakFailsTheRunAfterTheAnswers) {
	const QmhostRun run = run_qmhost("", "{\"call\": \"FakeCodec.leak\"}\n");
	EXPECT_NE(run.status, 0);
	EXPECT_EQ(run.out, "{\"result\":null,\"warnings\":[],\"errors\":[],\"interface_calls\":2}\n");
	EXPECT_NE(run.err.find("leaked 1 Callable"), std::string::npos) << run.err;
}

struct LineCase {
	const char *name;
	std::string line;
	std::string answer;
};

TEST(Qmhost, AnswersEveryLineWithOneJsonLineAndGoesOn) {
	const std::string deep = std::string(1100, '[') + std::string(1100, ']');
	const std::vector<LineCase> cases = {
		{"a byte that is not UTF-8 in a text", "{\"call\": \"FakeCodec.add\", \"x\": \"\xff\"}", R"j({"error":"not JSON: unreadable at byte 33 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"bytes that are not UTF-8", std::string("\xfe\xff\x00\x01", 4), R"j({"error":"not JSON: unreadable at byte 1 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a blank line", "", R"j({"error":"blank line: no request"})j"},
		{"a whitespace line", " \t\r", R"j({"error":"blank line: no request"})j"},
		{"not an object", "[1, 2]", R"j({"error":"a request is a JSON object"})j"},
		{"no known request", "{\"what\": 1}", R"j({"error":"unknown request"})j"},
		{"call is a number", "{\"call\": 5}", R"j({"error":"\"call\" needs Class.method"})j"},
		{"args is a number", "{\"call\": \"FakeCodec.add\", \"args\": 5}", R"j({"error":"\"args\" needs an array of values"})j"},
		{"path is a number", "{\"call\": \"FakeCodec.add\", \"args\": [1, 2], \"path\": 7}", R"j({"error":"\"path\" is \"call\" or \"ptrcall\""})j"},
		{"classes is a text", "{\"classes\": \"yes\"}", R"j({"error":"\"classes\" needs true or false"})j"},
		{"bytes given as a number", "{\"call\": \"FakeCodec.add\", \"args\": [{\"$bytes\": 5}]}", R"j({"error":"bad value: $bytes needs a text"})j"},
		{"a name given as a list", "{\"call\": \"FakeCodec.add\", \"args\": [{\"$name\": []}]}", R"j({"error":"bad value: $name needs a text"})j"},
		{"strings holding a number", "{\"call\": \"FakeCodec.add\", \"args\": [{\"$strings\": [\"a\", 1]}]}", R"j({"error":"bad value: $strings item needs a text"})j"},
		{"values nested too deep", "{\"call\": \"FakeCodec.add\", \"args\": [" + deep + "]}", R"j({"error":"bad value: values nest deeper than 1024 levels"})j"},
		{"a number past the range of a double", "{\"call\": \"FakeCodec.add\", \"args\": [1e999, 2]}", R"j({"error":"not JSON: a number is out of the range of a double"})j"},
		{"an integer past 64 bits", "{\"call\": \"FakeCodec.add\", \"args\": [99999999999999999999, 2]}", R"j({"call_error":"Invalid type in function 'add' in base 'FakeCodec'. Cannot convert argument 1 from float to int.","interface_calls":1})j"},
		{"an integer past the signed range", "{\"call\": \"FakeCodec.add\", \"args\": [18446744073709551615, 2]}", R"j({"error":"bad value: integer out of the 64-bit signed range"})j"},
		{"a number id is echoed", "{\"id\": 7, \"call\": \"FakeCodec.add\", \"args\": [1, 2]}", R"j({"id":7,"result":3,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"a text id is echoed with an error", "{\"id\": \"b\", \"call\": 5}", R"j({"id":"b","error":"\"call\" needs Class.method"})j"},
		{"an id that is a list", "{\"id\": [1], \"classes\": true}", R"j({"id":null,"error":"\"id\" needs a number or a text"})j"},
		{"an expectation is not part of the request", "{\"call\": \"FakeCodec.add\", \"args\": [1, 2], \"expect\": {\"result\": 4}}", R"j({"result":3,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"a line ended by CR LF", "{\"call\": \"FakeCodec.add\", \"args\": [2, 2]}\r", R"j({"result":4,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"an end-of-file byte of Windows text files", "\x1a", R"j({"error":"not JSON: unreadable at byte 1 (a request is one JSON object in UTF-8 on one line)"})j"},
	};
	std::string input;
	std::string expected;
	for (const LineCase &c : cases) {
		input += c.line + "\n";
		expected += c.answer + "\n";
	}
	const QmhostRun run = run_qmhost("", input);
	EXPECT_EQ(run.status, 0) << run.err;
	std::istringstream answers(run.out);
	std::string answer;
	for (const LineCase &c : cases) {
		ASSERT_TRUE(std::getline(answers, answer)) << "no answer from " << c.name << " on";
		EXPECT_EQ(answer, c.answer) << c.name;
	}
	EXPECT_FALSE(std::getline(answers, answer)) << "an answer too many: " << answer;
}

TEST(Qmhost, ALoadRequestUnloadsChecksAndLoadsAgain) {
	const QmhostRun run = run_qmhost("",
			"{\"call\": \"FakeCodec.leak\"}\n"
			"{\"load\": {\"engine_version\": \"4.6.9\"}}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n"
			"{\"load\": {\"withhold\": [\"print_error\"]}}\n"
			"{\"id\": 3, \"load\": {}}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n"
			"{\"load\": {\"engine_version\": 4}}\n"
			"{\"load\": {\"legacy\": true}}\n");
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out,
			"{\"result\":null,\"warnings\":[],\"errors\":[],\"interface_calls\":2}\n"
			"{\"result\":{\"unloaded\":[\"leaked 1 Callable\"],\"loaded\":false,"
			"\"load_error\":\"GDExtension initialization function 'quillmere_native_init' returned an error.\",\"output\":\"\"},"
			"\"warnings\":[],\"errors\":[\"engine too old\"]}\n"
			"{\"call_error\":\"Identifier \\\"FakeCodec\\\" not declared in the current scope.\",\"interface_calls\":0}\n"
			"{\"result\":{\"unloaded\":[],\"loaded\":false,"
			"\"load_error\":\"GDExtension initialization function 'quillmere_native_init' returned an error.\",\"output\":\"ERROR: Unable to load GDExtension interface function print_error().\\n\"},"
			"\"warnings\":[],\"errors\":[]}\n"
			"{\"id\":3,\"result\":{\"unloaded\":[],\"loaded\":true,\"load_error\":\"\",\"output\":\"\"},\"warnings\":[],\"errors\":[]}\n"
			"{\"result\":3,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"
			"{\"error\":\"\\\"engine_version\\\" needs a text X.Y.Z\"}\n"
			"{\"error\":\"unknown load option \\\"legacy\\\"\"}\n");
}

TEST(Qmhost, HelpListsEveryOptionAndTheDefaultLibrary) {
	const QmhostRun run = run_qmhost("--help", "");
	EXPECT_EQ(run.status, 0) << run.err;
	for (const char *option : {"--library PATH", "--engine-version X.Y.Z", "--withhold NAME", "--legacy-interface", "--print-api", "--help", "default: /"}) {
		EXPECT_NE(run.out.find(option), std::string::npos) << option << " missing from:\n" << run.out;
	}
}

TEST(Qmhost, PrintApiAtATerminalDoesNotWaitForRequests) {
	const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(terminal, 0);
	ASSERT_EQ(grantpt(terminal), 0);
	ASSERT_EQ(unlockpt(terminal), 0);
	const QmhostRun run = run_qmhost("--print-api", "", ptsname(terminal));
	close(terminal);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("FakeCodec (RefCounted"), std::string::npos) << run.out;
}

} // namespace
} // namespace qm::host::testing
