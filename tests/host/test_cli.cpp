#include "engine_fixture.hpp"

#include <cstdio>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace qm::host::testing {
namespace {

struct QmhostRun {
	int status = -1;
	std::string out;
	std::string err;
};

QmhostRun run_qmhost(const std::string &p_options, const std::string &p_input) {
	const std::string base = ::testing::TempDir() + "qmhost_" + std::to_string(::getpid());
	{
		std::ofstream(base + ".in") << p_input;
	}
	const std::string command = std::string(QM_QMHOST) + " --library " + QM_FAKE_EXTENSION + " " + p_options + " < " + base + ".in > " + base + ".out 2> " + base + ".err";
	QmhostRun run;
	run.status = std::system(command.c_str());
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

} // namespace
} // namespace qm::host::testing
