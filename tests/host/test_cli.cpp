/*
 * Runs the built qmhost as a separate process and compares its exit status, standard output and
 * standard error with exact texts. Most tests go through run_qmhost, which adds the fake library
 * and passes on to run_program, where a shell redirects the streams to temporary files. The last
 * test talks to the process over pipes instead, because files cannot show when an answer was
 * written. The interface_calls numbers follow from the bodies of the fake library's methods, so
 * changing the calls made there changes the answers expected here.
 */
#include "engine_fixture.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qm::host::testing {
namespace {

struct QmhostRun {
	// Stays -1 when the shell did not exit normally, a value no exit status can have.
	int status = -1;
	std::string out;
	std::string err;
};

// Runs a qmhost program with these arguments and standard input from
// p_stdin (a file holding p_input when empty); a run that waits longer than
// ten seconds is stopped (status 124).
QmhostRun run_program(const std::string &p_program, const std::string &p_arguments, const std::string &p_input, std::string p_stdin = "") {
	// The process id keeps test processes that run side by side apart. Within one process each run
	// overwrites the files of the one before, so two runs must not overlap.
	const std::string base = ::testing::TempDir() + "qmhost_" + std::to_string(::getpid());
	if (p_stdin.empty()) {
		// The temporary stream is destroyed at the end of this statement, which flushes and closes
		// the file before the shell opens it. Binary mode keeps bytes such as CR and NUL as given.
		std::ofstream(base + ".in", std::ios::binary) << p_input;
		p_stdin = base + ".in";
	}
	// The shell splits and unquotes this text, so an argument with spaces needs its own quotes,
	// and '' in p_arguments reaches the program as an empty argument. Paths are inserted without
	// quotes and so must hold no spaces.
	const std::string command = "timeout 10 " + p_program + " " + p_arguments + " < " + p_stdin + " > " + base + ".out 2> " + base + ".err";
	QmhostRun run;
	const int status = std::system(command.c_str());
	// std::system returns a wait status that must be decoded. timeout passes on the program's own
	// exit status, or gives 124 when it had to stop the program.
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	std::stringstream out, err;
	// Copying from an empty file sets the stream's fail bit, but str() still gives the empty text
	// that many tests expect. Each stream is used for one file, so the bit affects nothing else.
	out << std::ifstream(base + ".out").rdbuf();
	err << std::ifstream(base + ".err").rdbuf();
	run.out = out.str();
	run.err = err.str();
	return run;
}

// Runs the built qmhost on the fake library.
QmhostRun run_qmhost(const std::string &p_options, const std::string &p_input, std::string p_stdin = "") {
	// The fake library comes first and p_options after it. A case that passes its own --library
	// therefore relies on the later one winning.
	return run_program(QM_QMHOST, std::string("--library ") + QM_FAKE_EXTENSION + " " + p_options, p_input, std::move(p_stdin));
}

TEST(Qmhost, AnswersOneLinePerRequest) {
	const QmhostRun run = run_qmhost("",
			"{\"call\": \"FakeCodec.add\", \"args\": [20, 22]}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [20, 22], \"path\": \"ptrcall\"}\n"
			"{\"call\": \"FakeCodec.echo\", \"args\": []}\n"
			"{\"call\": \"FakeCodec.warn\"}\n");
	// A failed expectation on the status prints what the program wrote to standard error, which
	// usually names the cause.
	EXPECT_EQ(run.status, 0) << run.err;
	// The ten calls are those of add_call; its ptrcall form makes none. echo without arguments
	// fails on the count, before the first type check, so it shows 0. warn makes 14: one to make
	// the name, one to find the function, two to drop the name, one for the text, two for each
	// Variant, one to push, one for each Variant's destruction and two to destroy the text.
	EXPECT_EQ(run.out,
			"{\"result\":42,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"
			"{\"result\":42,\"warnings\":[],\"errors\":[],\"interface_calls\":0}\n"
			"{\"call_error\":\"Invalid call to function 'echo' in base 'FakeCodec'. Expected 1 argument(s).\",\"interface_calls\":0}\n"
			"{\"result\":null,\"warnings\":[\"a1\"],\"errors\":[],\"interface_calls\":14}\n");
}

TEST(Qmhost, ARefusedLoadPrintsWhatTheEntryPrintedItsErrorsThenTheLoadErrorAndAnswersNothing) {
	struct Case {
		const char *name;
		std::string options;
		std::string printed; // standard error, whole
	};
	// Follows whatever the entry itself printed, in each case where the entry ran and returned
	// false. The last two cases fail before the entry can be called, so their text does not
	// include it.
	const std::string refused = "GDExtension initialization function 'quillmere_native_init' returned an error.\n";
	const std::string no_printer = "ERROR: Unable to load GDExtension interface function print_error().\n";
	// A path that cannot be opened; the loader's own message repeats it, so it appears twice in
	// the text expected below.
	const std::string missing = "/nonexistent/libnothing.so";
	// The versions and withheld names steer the entry down each of its refusals. The text it
	// prints with printf for want of print_error is expected on standard error, since standard
	// output carries answers and must stay empty. libm.so.6 is a library that opens but has no
	// such entry.
	const std::vector<Case> cases = {
		{"an error the entry printed", "--engine-version 4.6.9", "engine too old\n" + refused},
		{"a line the entry wrote for want of the error printer", "--withhold print_error", no_printer + refused},
		// The entry looks up print_error first: it shows only when both are withheld.
		{"two withheld functions, the printer first", "--withhold print_error --withhold get_godot_version2", no_printer + refused},
		{"two withheld functions, the printer last", "--withhold get_godot_version2 --withhold print_error", no_printer + refused},
		{"a withheld function reported through the printer", "--withhold variant_destroy", "Unable to load GDExtension interface function variant_destroy()\n" + refused},
		{"the 4.0 interface", "--legacy-interface", "Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.\n" + refused},
		{"a library that does not open", "--library " + missing, "Cannot open library " + missing + ": " + missing + ": cannot open shared object file: No such file or directory\n"},
		{"a library without the entry", "--library libm.so.6", "GDExtension entry point 'quillmere_native_init' not found in library libm.so.6.\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A valid request is waiting on standard input, so an empty output shows that a refused
		// load answers nothing, rather than that nothing was asked.
		const QmhostRun run = run_qmhost(c.options, "{\"classes\": true}\n");
		EXPECT_EQ(run.status, 1);
		EXPECT_EQ(run.out, "");
		// Compared whole, so an extra line or a different order of the entry's text and the load
		// error fails too.
		EXPECT_EQ(run.err, c.printed);
	}
}

// A value the library leaked, or a reference that a script took and never
// dropped, fails the run with status 1 once every line is answered.
TEST(Qmhost, ALeakFailsTheRunAfterTheAnswers) {
	// The first case leaves an engine value behind, the second an object: init_ref takes a
	// reference that no later request drops. The second text stops at the # so that whatever
	// follows it is not compared.
	const struct {
		const char *input;
		const char *answers;
		const char *reported;
	} cases[] = {
		{"{\"call\": \"FakeCodec.leak\"}\n", "{\"result\":null,\"warnings\":[],\"errors\":[],\"interface_calls\":2}\n", "leaked 1 Callable"},
		{"{\"new\": \"RefCounted\", \"id\": \"r\"}\n{\"on\": \"r\", \"call\": \"init_ref\"}\n",
				"{\"id\":\"r\",\"result\":{\"$object\":\"r\"},\"warnings\":[],\"errors\":[]}\n{\"result\":true,\"warnings\":[],\"errors\":[],\"interface_calls\":0}\n", "leaked object <RefCounted#"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.input);
		const QmhostRun run = run_qmhost("", c.input);
		EXPECT_EQ(run.status, 1);
		// The answers are complete and show no error, because the leak is found only at shutdown.
		EXPECT_EQ(run.out, c.answers);
		// Searching backwards from position 0 can match only at the start, so this checks that the
		// report opens standard error.
		EXPECT_EQ(run.err.rfind("qmhost: shutdown check failed:\n", 0), 0u) << run.err;
		EXPECT_NE(run.err.find(c.reported), std::string::npos) << run.err;
	}
}

struct LineCase {
	const char *name;
	// Given without its line end, which the test adds. A newline inside the text would make two
	// requests out of one and shift every later answer.
	std::string line;
	std::string answer;
};

TEST(Qmhost, AnswersEveryLineWithOneJsonLineAndGoesOn) {
	// Valid JSON of 1100 nested lists, so the refusal must come from the limit on values and not
	// from the JSON reader.
	const std::string deep = std::string(1100, '[') + std::string(1100, ']');
	// {"a": [[...[1]...]]} with the 1 at p_level levels below the argument
	// (the argument's own level is 0, its member's 1), compact as answers are.
	const auto one_at_level = [](size_t p_level, const char *p_space) {
		// Level 1 gives {"a":1} and level 3 gives {"a":[[1]]}: the 1 sits inside p_level - 1
		// lists. p_level must be at least 1, since 0 would wrap around to a huge count. p_space is
		// a space in requests and empty in answers, which are written without spaces.
		return "{\"a\":" + std::string(p_space) + std::string(p_level - 1, '[') + "1" + std::string(p_level - 1, ']') + "}";
	};
	// FakeCodec.echo of {"v": p_value}.
	const auto echo_of = [](const std::string &p_value) { return "{\"call\": \"FakeCodec.echo\", \"args\": [{\"v\": " + p_value + "}]}"; };
	// Two numberings appear here: UTF-8 errors give an offset from 0, JSON errors a byte counted
	// from 1. UTF-8 is checked over the whole line first, so the NUL at byte 30 goes unreported
	// when a bad byte follows at offset 30. Lines holding a NUL give their length to std::string,
	// because a plain literal would end at the NUL. Depth 1024 passes and 1025 fails, which fixes
	// the limit from both sides.
	const std::vector<LineCase> cases = {
		{"a byte that is not UTF-8 in a text", "{\"call\": \"FakeCodec.add\", \"x\": \"\xff\"}", R"j({"error":"not UTF-8: at byte offset 32, ff is not a UTF-8 character"})j"},
		{"bytes that are not UTF-8", std::string("\xfe\xff\x00\x01", 4), R"j({"error":"not UTF-8: at byte offset 0, fe is not a UTF-8 character"})j"},
		{"an overlong lead byte", "\"\xc1\xbf\"", R"j({"error":"not UTF-8: at byte offset 1, c1 is not a UTF-8 character"})j"},
		{"a lead byte past U+10FFFF", "\"\xf5\x80\x80\x80\"", R"j({"error":"not UTF-8: at byte offset 1, f5 is not a UTF-8 character"})j"},
		{"a lead byte where the third byte belongs", "\"\xe2\x82\xc0\x80\"", R"j({"error":"not UTF-8: at byte offset 1, e2 82 is not a UTF-8 character"})j"},
		{"U+10FFFF, well formed", "\"\xf4\x8f\xbf\xbf", R"j({"error":"not JSON: unreadable at byte 6 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a stray continuation byte", "{\"x\": \"a\x80\"}", R"j({"error":"not UTF-8: at byte offset 8, 80 is not a UTF-8 character"})j"},
		{"a sequence cut short by a quote", "{\"x\": \"\xe2\x82\"}", R"j({"error":"not UTF-8: at byte offset 7, e2 82 is not a UTF-8 character"})j"},
		{"a sequence cut short by the end of the line", "{\"x\": 1} \xf0\x9f\x90", R"j({"error":"not UTF-8: at byte offset 9, f0 9f 90 is not a UTF-8 character"})j"},
		{"an overlong form of '/'", "{\"x\": \"\xc0\xaf\"}", R"j({"error":"not UTF-8: at byte offset 7, c0 is not a UTF-8 character"})j"},
		{"an overlong three-byte form", "{\"x\": \"\xe0\x80\xaf\"}", R"j({"error":"not UTF-8: at byte offset 7, e0 is not a UTF-8 character"})j"},
		{"a surrogate", "{\"x\": \"\xed\xa0\x80\"}", R"j({"error":"not UTF-8: at byte offset 7, ed is not a UTF-8 character"})j"},
		{"a code point past U+10FFFF", "{\"x\": \"\xf4\x90\x80\x80\"}", R"j({"error":"not UTF-8: at byte offset 7, f4 is not a UTF-8 character"})j"},
		{"UTF-8 up to the edges of its ranges", "{\"call\": \"FakeCodec.add\", \"args\": [1, 2], \"note\": \"\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf \xf0\x90\x80\x80 \xf4\x8f\xbf\xbf\"}", R"j({"result":3,"warnings":[],"errors":[],"interface_calls":10})j"},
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
		{"an odd number of hex digits", echo_of("{\"$bytes\": \"abc\"}"), R"j({"error":"bad value: $bytes needs an even number of hex digits"})j"},
		{"a character that is not a hex digit", echo_of("{\"$bytes\": \"0g\"}"), R"j({"error":"bad value: $bytes holds a character that is not a hex digit"})j"},
		{"a vector of three numbers", echo_of("{\"$vector2\": [1, 2, 3]}"), R"j({"error":"bad value: $vector2 needs 2 numbers"})j"},
		{"a rectangle of three numbers", echo_of("{\"$rect2\": [0, 0, 1]}"), R"j({"error":"bad value: $rect2 needs 4 numbers"})j"},
		{"a vector holding a text", echo_of("{\"$vector2\": [1, \"x\"]}"), R"j({"error":"bad value: $vector2 needs numbers (or \"nan\", \"inf\", \"-inf\")"})j"},
		{"int32s holding a fraction", echo_of("{\"$int32s\": [1, 2.5]}"), R"j({"error":"bad value: $int32s needs integers"})j"},
		{"int64s holding a fraction", echo_of("{\"$int64s\": [1.5]}"), R"j({"error":"bad value: $int64s needs integers"})j"},
		{"a tag among other keys is a key", echo_of("{\"$bytes\": \"00\", \"a\": 1}"), R"j({"result":{"v":{"$bytes":"00","a":1}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"an unknown tag", echo_of("{\"$nothing\": 1}"), R"j({"error":"bad value: unknown value tag $nothing"})j"},
		{"an object nobody named", echo_of("{\"$object\": \"nobody\"}"), R"j({"error":"bad value: no object named \"nobody\""})j"},
		{"a callable of three texts", echo_of("{\"$callable\": [\"a\", \"b\", \"c\"]}"), R"j({"error":"bad value: $callable needs [object name, method name] or null"})j"},
		{"a callable of an object nobody named", echo_of("{\"$callable\": [\"nobody\", \"b\"]}"), R"j({"error":"bad value: no object named \"nobody\""})j"},
		{"a dictionary pair of three", echo_of("{\"$dict\": [[1, 2, 3]]}"), R"j({"error":"bad value: $dict needs [key, value] pairs"})j"},
		{"values nested too deep", "{\"call\": \"FakeCodec.add\", \"args\": [" + deep + "]}", R"j({"error":"bad value: values nest deeper than 1024 levels"})j"},
		{"a value 1024 levels deep", "{\"call\": \"FakeCodec.echo\", \"args\": [" + one_at_level(1024, " ") + "]}",
				"{\"result\":" + one_at_level(1024, "") + ",\"warnings\":[],\"errors\":[],\"interface_calls\":2}"},
		{"a value 1025 levels deep", "{\"call\": \"FakeCodec.echo\", \"args\": [" + one_at_level(1025, " ") + "]}", R"j({"error":"bad value: values nest deeper than 1024 levels"})j"},
		{"hex digits in either case", "{\"call\": \"FakeCodec.echo\", \"args\": [{\"b\": {\"$bytes\": \"0C00fFaB\"}}]}", R"j({"result":{"b":{"$bytes":"0c00ffab"}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"the ends of the 64-bit signed range", "{\"call\": \"FakeCodec.echo\", \"args\": [{\"max\": 9223372036854775807, \"min\": -9223372036854775808}]}",
				R"j({"result":{"max":9223372036854775807,"min":-9223372036854775808},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"one past the largest int", "{\"call\": \"FakeCodec.echo\", \"args\": [{\"n\": 9223372036854775808}]}", R"j({"error":"bad value: integer out of the 64-bit signed range"})j"},
		{"one below the smallest int is a float", "{\"call\": \"FakeCodec.echo\", \"args\": [{\"n\": -9223372036854775809}]}", R"j({"result":{"n":-9.223372036854776e+18},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"texts keep a leading U+FEFF", "{\"call\": \"FakeCodec.echo\", \"args\": [{\"\xef\xbb\xbfk\": \"\xef\xbb\xbfv\"}]}", "{\"result\":{\"\xef\xbb\xbfk\":\"\xef\xbb\xbfv\"},\"warnings\":[],\"errors\":[],\"interface_calls\":2}"},
		{"a number past the range of a double", "{\"call\": \"FakeCodec.add\", \"args\": [1e999, 2]}", R"j({"error":"not JSON: a number is out of the range of a double"})j"},
		{"an integer past 64 bits", "{\"call\": \"FakeCodec.add\", \"args\": [99999999999999999999, 2]}", R"j({"call_error":"Invalid type in function 'add' in base 'FakeCodec'. Cannot convert argument 1 from float to int.","interface_calls":1})j"},
		{"an integer past the signed range", "{\"call\": \"FakeCodec.add\", \"args\": [18446744073709551615, 2]}", R"j({"error":"bad value: integer out of the 64-bit signed range"})j"},
		{"a number id is echoed", "{\"id\": 7, \"call\": \"FakeCodec.add\", \"args\": [1, 2]}", R"j({"id":7,"result":3,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"a text id is echoed with an error", "{\"id\": \"b\", \"call\": 5}", R"j({"id":"b","error":"\"call\" needs Class.method"})j"},
		{"a fractional id", "{\"id\": 2.5, \"call\": \"FakeCodec.add\", \"args\": [1, 2]}", R"j({"id":2.5,"result":3,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"a negative id", "{\"id\": -7, \"classes\": false}", R"j({"id":-7,"error":"unknown request"})j"},
		{"an id past the signed range", "{\"id\": 18446744073709551615, \"classes\": false}", R"j({"id":18446744073709551615,"error":"unknown request"})j"},
		{"an id with an exponent", "{\"id\": 1e300, \"classes\": false}", R"j({"id":1e+300,"error":"unknown request"})j"},
		{"an empty text id", "{\"id\": \"\", \"classes\": false}", R"j({"id":"","error":"unknown request"})j"},
		{"an id that is a list", "{\"id\": [1], \"classes\": true}", R"j({"id":null,"error":"\"id\" needs a number or a text"})j"},
		{"an id that is null", "{\"id\": null, \"classes\": true}", R"j({"id":null,"error":"\"id\" needs a number or a text"})j"},
		{"an id that is a bool", "{\"id\": true, \"classes\": true}", R"j({"id":null,"error":"\"id\" needs a number or a text"})j"},
		{"an expectation is not part of the request", "{\"call\": \"FakeCodec.add\", \"args\": [1, 2], \"expect\": {\"result\": 4}}", R"j({"result":3,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"a line ended by CR LF", "{\"call\": \"FakeCodec.add\", \"args\": [2, 2]}\r", R"j({"result":4,"warnings":[],"errors":[],"interface_calls":10})j"},
		{"an end-of-file byte of Windows text files", "\x1a", R"j({"error":"not JSON: unreadable at byte 1 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a control character after a request", "{\"classes\": true}\x01", R"j({"error":"not JSON: unreadable at byte 18 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a NUL byte after a request", std::string("{\"id\": \"a\", \"classes\": false}\0garbage", 37), R"j({"error":"not JSON: unreadable at byte 30 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a NUL byte at the end of a request", std::string("{\"classes\": true}\0", 18), R"j({"error":"not JSON: unreadable at byte 18 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a NUL byte in a text", std::string("{\"x\": \"a\0b\"}", 13), R"j({"error":"not JSON: unreadable at byte 9 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a NUL byte alone", std::string(1, '\0'), R"j({"error":"not JSON: unreadable at byte 1 (a request is one JSON object in UTF-8 on one line)"})j"},
		{"a NUL byte before bytes that are not UTF-8", std::string("{\"id\": \"a\", \"classes\": false}\0\xe8", 31), R"j({"error":"not UTF-8: at byte offset 30, e8 is not a UTF-8 character"})j"},
		{"a field of the wrong type", "{\"new\": 5}", R"j({"error":"malformed request: a field holds the wrong type of value"})j"},
		{"a field missing", "{\"frames\": 1}", R"j({"error":"malformed request: a field it needs is missing"})j"},
		{"an int key before a String key", echo_of("{\"$dict\": [[1, 2], [\"a\", 3]]}"), R"j({"result":{"v":{"$dict":[[1,2],["a",3]]}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"a float key after a String key", echo_of("{\"$dict\": [[\"a\", 3], [2.5, 4]]}"), R"j({"result":{"v":{"$dict":[["a",3],[2.5,4]]}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"a bool key between String keys", echo_of("{\"$dict\": [[\"a\", 1], [true, 2], [\"b\", 3]]}"), R"j({"result":{"v":{"$dict":[["a",1],[true,2],["b",3]]}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"a vector key between String keys", echo_of("{\"$dict\": [[\"a\", 1], [{\"$vector2\": [1, 2]}, 2], [\"b\", 3]]}"), R"j({"result":{"v":{"$dict":[["a",1],[{"$vector2":[1.0,2.0]},2],["b",3]]}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"a name key is kept as the String of its text", echo_of("{\"$dict\": [[{\"$name\": \"n\"}, 1], [\"a\", 2]]}"), R"j({"result":{"v":{"n":1,"a":2}},"warnings":[],"errors":[],"interface_calls":2})j"},
		{"minus infinity, read and written", "{\"call\": \"FakeCodec.echo\", \"args\": [{\"v\": {\"$float\": \"-inf\"}, \"w\": {\"$vector2\": [\"-inf\", \"inf\"]}}]}", R"j({"result":{"v":{"$float":"-inf"},"w":{"$vector2":["-inf","inf"]}},"warnings":[],"errors":[],"interface_calls":2})j"},
	};
	// The lines go to one process in one run, so a line that upset the program would also show in
	// the answers to the lines after it.
	std::string input;
	std::string expected;
	for (const LineCase &c : cases) {
		input += c.line + "\n";
		expected += c.answer + "\n";
	}
	const QmhostRun run = run_qmhost("", input);
	// Refused requests do not fail the run; only a failed load, a leak or an unreadable command
	// line does in these tests.
	EXPECT_EQ(run.status, 0) << run.err;
	// Answers are compared one by one, so a mismatch names its case instead of printing two long
	// texts.
	std::istringstream answers(run.out);
	std::string answer;
	for (const LineCase &c : cases) {
		// Stops at the first missing answer; going on would compare the remaining cases with a
		// stale line.
		ASSERT_TRUE(std::getline(answers, answer)) << "no answer from " << c.name << " on";
		EXPECT_EQ(answer, c.answer) << c.name;
	}
	// The output must end here, so a request that was answered twice is caught even if the earlier
	// lines matched.
	EXPECT_FALSE(std::getline(answers, answer)) << "an answer too many: " << answer;
}

TEST(Qmhost, ALoadRequestUnloadsChecksAndLoadsAgain) {
	// The order of requests matters, as each load starts from what the one before left. After a
	// refused load no library is present and FakeCodec is unknown. After a load with bad options
	// the old library is still there, which add of 2 and 3 giving 5 confirms. A version of two
	// parts is accepted: 4.6 reaches the entry and is too old, 4.7 loads. Suffixes such as -beta
	// are refused.
	const QmhostRun run = run_qmhost("",
			"{\"call\": \"FakeCodec.leak\"}\n"
			"{\"load\": {\"engine_version\": \"4.6.9\"}}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n"
			"{\"load\": {\"withhold\": [\"print_error\"]}}\n"
			"{\"id\": 3, \"load\": {}}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n"
			"{\"load\": {\"engine_version\": 4}}\n"
			"{\"load\": {\"legacy\": true}}\n"
			"{\"load\": 5}\n"
			"{\"load\": {\"withhold\": [5]}}\n"
			"{\"load\": {\"withhold\": \"print_error\"}}\n"
			"{\"load\": {\"legacy_interface\": 1}}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [2, 3]}\n"
			"{\"new\": \"FakeNode\", \"id\": \"node\"}\n"
			"{\"new\": \"FakeThing\", \"id\": \"thing\"}\n"
			"{\"load\": {}}\n"
			"{\"load\": {\"engine_version\": \"4.7.0-beta\"}}\n"
			"{\"load\": {\"engine_version\": \"4.7x\"}}\n"
			"{\"load\": {\"engine_version\": \"4.6\"}}\n"
			"{\"load\": {\"engine_version\": \"4.7\"}}\n"
			"{\"load\": {\"withhold\": [\"get_godot_version2\", \"print_error\", \"variant_destroy\"]}}\n"
			"{\"load\": {}}\n"
			"{\"new\": \"FakeNode\", \"id\": \"left\"}\n");
	// The leak made by the first request does not fail the run: it was reported by the load that
	// unloaded that library, and the final check covers the last load.
	EXPECT_EQ(run.status, 0) << run.err;
	// Text sent through print_error appears under "errors", while text the entry printed itself
	// appears under "output". "unloaded" lists what the previous library leaked, so it is empty
	// again after the first load.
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
			"{\"error\":\"unknown load option \\\"legacy\\\"\"}\n"
			"{\"error\":\"\\\"load\\\" needs an object of options\"}\n"
			"{\"error\":\"\\\"withhold\\\" needs an array of interface function names\"}\n"
			"{\"error\":\"\\\"withhold\\\" needs an array of interface function names\"}\n"
			"{\"error\":\"\\\"legacy_interface\\\" needs true or false\"}\n"
			"{\"result\":5,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"
			"{\"id\":\"node\",\"result\":{\"$object\":\"node\"},\"warnings\":[],\"errors\":[]}\n"
			"{\"id\":\"thing\",\"result\":{\"$object\":\"thing\"},\"warnings\":[],\"errors\":[]}\n"
			// The named objects are the scene's, released before the check.
			"{\"result\":{\"unloaded\":[],\"loaded\":true,\"load_error\":\"\",\"output\":\"\"},\"warnings\":[],\"errors\":[]}\n"
			"{\"error\":\"\\\"engine_version\\\" needs a text X.Y.Z\"}\n"
			"{\"error\":\"\\\"engine_version\\\" needs a text X.Y.Z\"}\n"
			"{\"result\":{\"unloaded\":[],\"loaded\":false,"
			"\"load_error\":\"GDExtension initialization function 'quillmere_native_init' returned an error.\",\"output\":\"\"},"
			"\"warnings\":[],\"errors\":[\"engine too old\"]}\n"
			"{\"result\":{\"unloaded\":[],\"loaded\":true,\"load_error\":\"\",\"output\":\"\"},\"warnings\":[],\"errors\":[]}\n"
			// Every name withheld: the entry looks up print_error first.
			"{\"result\":{\"unloaded\":[],\"loaded\":false,"
			"\"load_error\":\"GDExtension initialization function 'quillmere_native_init' returned an error.\",\"output\":\"ERROR: Unable to load GDExtension interface function print_error().\\n\"},"
			"\"warnings\":[],\"errors\":[]}\n"
			"{\"result\":{\"unloaded\":[],\"loaded\":true,\"load_error\":\"\",\"output\":\"\"},\"warnings\":[],\"errors\":[]}\n"
			// Left named at the end: released before the final check too.
			"{\"id\":\"left\",\"result\":{\"$object\":\"left\"},\"warnings\":[],\"errors\":[]}\n");
}

TEST(Qmhost, HelpListsEveryOption) {
	for (const char *help : {"--help", "-h"}) {
		SCOPED_TRACE(help);
		// Help is asked for after a usable --library, with no input, and must still end with
		// status 0.
		const QmhostRun run = run_qmhost(help, "");
		EXPECT_EQ(run.status, 0) << run.err;
		// Options that take a value are looked up together with its placeholder, so a help text
		// that lost the placeholder fails as well.
		for (const char *option : {"--library PATH", "--engine-version X.Y.Z", "--withhold NAME", "--legacy-interface", "--print-api", "--echo", "--help"}) {
			EXPECT_NE(run.out.find(option), std::string::npos) << option << " missing from:\n" << run.out;
		}
	}
}

TEST(Qmhost, ACommandLineItCannotReadStopsItBeforeLoading) {
	struct Case {
		const char *name;
		std::string options;
		std::string problem;
	};
	// These are complete option texts for the shell. The missing value works only because nothing
	// follows --engine-version on the command line, and the quoted empty path reaches qmhost as an
	// argument of no characters.
	const std::vector<Case> cases = {
		{"an unknown option", "--verbose", "qmhost: unknown or incomplete option --verbose\n"},
		{"a value missing at the end", "--engine-version", "qmhost: unknown or incomplete option --engine-version\n"},
		{"an empty library path", "--library ''", "qmhost: --library needs a path\n"},
		{"an engine version that is not X.Y.Z", "--engine-version 4.x", "qmhost: --engine-version needs X.Y.Z\n"},
		{"an engine version with a suffix", "--engine-version 4.7.0rc", "qmhost: --engine-version needs X.Y.Z\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const QmhostRun run = run_qmhost(c.options, "{\"classes\": true}\n");
		// Status 2 marks a command line that cannot be used, apart from the 1 of a refused load or
		// a leak.
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(run.out, "");
		// Only the start is compared, because the usage text follows the problem on standard
		// error.
		EXPECT_EQ(run.err.substr(0, c.problem.size()), c.problem);
		EXPECT_NE(run.err.find("usage: qmhost"), std::string::npos) << run.err;
	}
	// run_qmhost puts a complete --library first, so an incomplete one on its own needs
	// run_program.
	const QmhostRun run = run_program(QM_QMHOST, "--library", "");
	EXPECT_EQ(run.status, 2);
	// 47 is the length of the expected line with its newline.
	EXPECT_EQ(run.err.substr(0, 47), "qmhost: unknown or incomplete option --library\n");
}

TEST(Qmhost, PrintApiWithRequestsPipedInPrintsTheApiThenAnswers) {
	// Standard input is a file here, not a terminal, so the program goes on to answer requests
	// after printing the API.
	const QmhostRun run = run_qmhost("--print-api", "{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n");
	EXPECT_EQ(run.status, 0) << run.err;
	// Classes, methods and constants appear in the order register_classes registers them, so
	// reordering the registrations there changes this text.
	EXPECT_EQ(run.out,
			"FakeCodec (RefCounted, abstract)\n"
			"  static add(a, b)\n"
			"  static echo(value)\n"
			"  static half(value)\n"
			"  static warn()\n"
			"  static mute()\n"
			"  static leak()\n"
			"  const FakeCodec.Mode.NONE = 0\n"
			"  const FakeCodec.Mode.PLAY = 1\n"
			"FakeThing (RefCounted)\n"
			"FakeNode (Node)\n"
			"{\"result\":3,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n");
}

TEST(Qmhost, EchoPutsEachNoteOrRequestBeforeItsAnswer) {
	// The explicit length 20 counts the 18 characters of the object, the NUL and the newline;
	// without it the literal would end at the NUL. The two lines after it are a bare CR LF and a
	// bare newline, both blank requests.
	const QmhostRun run = run_qmhost("--echo",
			"{\"note\": \"Two and two.\", \"call\": \"FakeCodec.add\", \"args\": [2, 2]}\n"
			"{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\r\n"
			"{\"note\": \"A note\\nof two lines.\", \"classes\": 5}\n"
			"{\"note\": 7, \"call\": 5}\n"
			"not json\n" +
			std::string("{\"note\": \"unread\"}\0\n", 20) +
			"\r\n"
			"\n");
	EXPECT_EQ(run.status, 0) << run.err;
	// A note that is a text prints a blank line and then "# " before each of its lines, in place
	// of the request. Otherwise the request follows "> ", without the CR that ended it, and a
	// blank line gives a lone ">". The note in the line with the NUL is not used, since that line
	// is not readable JSON. "not json" fails at byte 2: the n could begin null, the o cannot.
	EXPECT_EQ(run.out,
			"\n"
			"# Two and two.\n"
			"{\"result\":4,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"
			"> {\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n"
			"{\"result\":3,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"
			"\n"
			"# A note\n"
			"# of two lines.\n"
			"{\"error\":\"\\\"classes\\\" needs true or false\"}\n"
			"> {\"note\": 7, \"call\": 5}\n"
			"{\"error\":\"\\\"call\\\" needs Class.method\"}\n"
			"> not json\n"
			"{\"error\":\"not JSON: unreadable at byte 2 (a request is one JSON object in UTF-8 on one line)\"}\n" +
			std::string("> {\"note\": \"unread\"}\0\n", 22) +
			"{\"error\":\"not JSON: unreadable at byte 19 (a request is one JSON object in UTF-8 on one line)\"}\n"
			">\n"
			"{\"error\":\"blank line: no request\"}\n"
			">\n"
			"{\"error\":\"blank line: no request\"}\n");
}

// qmhost copied, with the fake library under the real library's name, into
// the places where it looks without --library: a build tree and an addon's
// bin/ moved somewhere else.
struct LayoutCase {
	const char *name;
	std::vector<std::string> libraries; // where copies of the library are put
	std::string expected; // the one qmhost loads; empty: none is found
	std::vector<std::string> directories = {}; // directories made besides
	bool deep = false; // the layout lies deeper than 256 bytes of path
};

TEST(Qmhost, FindsItsLibraryRelativeToItselfWhenMoved) {
	namespace fs = std::filesystem;
	// The fake library is copied under this name, so qmhost finds it when it looks for the real
	// one.
	const std::string library = QM_LIBRARY_FILE_NAME;
	// Two rules are fixed here: the library beside qmhost wins over the one in extension/, and a
	// directory that merely bears the library's name does not count as found. In the fifth case
	// the search must pass over host/ and go on to extension/.
	const std::vector<LayoutCase> cases = {
		{"a moved build tree", {"extension/" + library}, "extension/" + library},
		{"a moved addon's bin/", {"host/" + library}, "host/" + library},
		{"beside qmhost before the build's", {"host/" + library, "extension/" + library}, "host/" + library},
		{"nowhere", {}, ""},
		{"a directory of the library's name beside qmhost", {"extension/" + library}, "extension/" + library, {"host/" + library}},
		{"a path longer than 256 bytes", {"extension/" + library}, "extension/" + library, {}, true},
	};
	for (const LayoutCase &c : cases) {
		SCOPED_TRACE(c.name);
		// One directory per test process, rebuilt for each case.
		const fs::path base = fs::path(::testing::TempDir()) / ("qmhost_moved_" + std::to_string(::getpid()));
		// Clears what an interrupted earlier run may have left; copy_file reports an error when
		// its target already exists.
		fs::remove_all(base);
		fs::path root = base;
		// Five directories of 60 characters, each with its separator, add 305 bytes to the path,
		// past 256 whatever the temporary directory is called.
		for (int level = 0; c.deep && level < 5; ++level) {
			root /= std::string(60, 'd');
		}
		fs::create_directories(root / "host");
		fs::create_directories(root / "extension");
		// Made before the copies, so the directory already occupies the library's place beside
		// qmhost when the program starts.
		for (const std::string &directory : c.directories) {
			fs::create_directories(root / directory);
		}
		// copy_file carries over the file's permissions as well, so the copy can be executed.
		fs::copy_file(QM_QMHOST, root / "host" / "qmhost");
		for (const std::string &copy : c.libraries) {
			fs::copy_file(QM_FAKE_EXTENSION, root / copy);
		}
		const std::string qmhost = (root / "host" / "qmhost").string();

		// Neither run is given --library: the first shows the path that the search settles on, the
		// second shows that this path is really loaded.
		const QmhostRun help = run_program(qmhost, "--help", "");
		const QmhostRun run = run_program(qmhost, "", "{\"call\": \"FakeCodec.add\", \"args\": [20, 22]}\n");
		if (c.expected.empty()) {
			// Names both places in the order they are tried, beside qmhost first. Help and the
			// error must agree on this text.
			const std::string looked = (root / "host" / library).string() + " or " + (root / "extension" / library).string();
			// Help still succeeds without a library and says that the option is needed. The spaces
			// match the indent of its description column.
			EXPECT_NE(help.out.find("\n                          none found, the option is needed; looked for " + looked + "\n"), std::string::npos) << help.out;
			// A library that cannot be found is a command line problem, so the status is 2 and not
			// the 1 of a failed load.
			EXPECT_EQ(run.status, 2);
			const std::string problem = "qmhost: no library given (--library PATH), and none found at " + looked + "\n";
			EXPECT_EQ(run.err.substr(0, problem.size()), problem);
		} else {
			const std::string expected = (root / c.expected).string();
			// The newline on each side makes the path stand alone on its line, so a longer path
			// that merely contains it does not match.
			EXPECT_NE(help.out.find("\n                          " + expected + "\n"), std::string::npos) << help.out;
			EXPECT_EQ(run.status, 0) << run.err;
			EXPECT_EQ(run.out, "{\"result\":42,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n");
		}
		// Reached even when an expectation failed, since those do not leave the loop.
		fs::remove_all(base);
	}
}

TEST(Qmhost, PrintApiAtATerminalDoesNotWaitForRequests) {
	// Opens the master side of a pseudo-terminal, whose other side becomes qmhost's standard
	// input. O_NOCTTY keeps it from becoming this process's controlling terminal.
	const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(terminal, 0);
	ASSERT_EQ(grantpt(terminal), 0);
	// The other side cannot be opened until it has been granted and unlocked, so both calls come
	// before its name is used.
	ASSERT_EQ(unlockpt(terminal), 0);
	// A path in p_stdin replaces the input file. Nothing is typed at this terminal, so a program
	// that waited for requests would be stopped after ten seconds with status 124.
	const QmhostRun run = run_qmhost("--print-api", "", ptsname(terminal));
	// The master stays open until the run is over; closing it sooner would hang up the terminal,
	// and qmhost would see an end of input instead of silence.
	close(terminal);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_NE(run.out.find("FakeCodec (RefCounted"), std::string::npos) << run.out;
}

// A program that drives qmhost request by request reads each answer before it
// writes the next request, so each answer must leave qmhost as it is made.
TEST(Qmhost, EachAnswerArrivesBeforeTheNextRequestIsWritten) {
	// One pipe for each direction; index 0 is the end that is read and index 1 the end that is
	// written.
	int to_host[2];
	int from_host[2];
	ASSERT_EQ(pipe(to_host), 0);
	ASSERT_EQ(pipe(from_host), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		dup2(to_host[0], STDIN_FILENO);
		dup2(from_host[1], STDOUT_FILENO);
		// The copies made by dup2 stay open. The child must not keep to_host[1] in particular:
		// holding the write end of its own input, it would not see the end of input when the
		// parent closes its side.
		for (const int end : {to_host[0], to_host[1], from_host[0], from_host[1]}) {
			close(end);
		}
		// Returns only when the program could not be started.
		execl(QM_QMHOST, QM_QMHOST, "--library", QM_FAKE_EXTENSION, static_cast<char *>(nullptr));
		// _exit ends the child without running the parent's exit handlers or flushing its copied
		// output buffers. The status 127 follows the shell's convention for a command that is not
		// found.
		_exit(127);
	}
	close(to_host[0]);
	// With this copy closed, reading ends as soon as the child exits, instead of waiting out the
	// ten seconds.
	close(from_host[1]);
	// The next answer line; empty when none comes within ten seconds.
	const auto next_answer = [&]() {
		std::string line;
		char c = 0;
		pollfd ready{from_host[0], POLLIN, 0};
		// Reads one byte at a time so that nothing past the newline is taken. The ten seconds
		// start anew for each byte, and a line that stops before its newline also gives the empty
		// text.
		while (poll(&ready, 1, 10000) == 1 && read(from_host[0], &c, 1) == 1) {
			line += c;
			if (c == '\n') {
				return line;
			}
		}
		return std::string();
	};
	const std::pair<std::string, std::string> exchanges[] = {
		{"{\"call\": \"FakeCodec.add\", \"args\": [1, 2]}\n", "{\"result\":3,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"},
		{"{\"call\": \"FakeCodec.add\", \"args\": [1, 4]}\n", "{\"result\":5,\"warnings\":[],\"errors\":[],\"interface_calls\":10}\n"},
	};
	for (const auto &[request, answer] : exchanges) {
		// The next request is not sent until this answer was read or the wait gave up. Output to a
		// pipe is commonly buffered in blocks, so a program that does not flush each answer would
		// fail here.
		ASSERT_EQ(write(to_host[1], request.data(), request.size()), static_cast<ssize_t>(request.size()));
		EXPECT_EQ(next_answer(), answer);
	}
	// The end of input tells qmhost to finish; without it waitpid below would wait for a program
	// that is itself waiting.
	close(to_host[1]);
	int status = 0;
	// Covers the failures recorded so far in this test, including a wrong or missing answer.
	const bool answered = !HasFailure();
	if (!answered) {
		// After a failure the child may be stuck, so it is killed to keep the wait below from
		// hanging.
		kill(child, SIGKILL);
	}
	// Also collects the child, so that it does not linger as a zombie.
	waitpid(child, &status, 0);
	close(from_host[0]);
	// The exit status is checked only when the child was left to end by itself; after a kill it
	// would add a second failure that says nothing new.
	if (answered) {
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}
}

} // namespace
} // namespace qm::host::testing
