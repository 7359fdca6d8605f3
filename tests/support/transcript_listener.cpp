// Records what each test asks of the loaded library as a transcript of
// qmhost requests, one file per test in QM_TRANSCRIPT_DIR, so that the same
// requests can be replayed through qmhost against the Windows DLL. Compiled
// into every program that links the test support.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qm_host/transcript.hpp"

namespace qm::test {
namespace {

class TranscriptPerTest : public ::testing::EmptyTestEventListener {
	void OnTestStart(const ::testing::TestInfo &p_test) override {
		std::string name = std::string(p_test.test_suite_name()) + "." + p_test.name();
		std::replace(name.begin(), name.end(), '/', '_'); // parameterised names
		host::start_transcript(std::string(QM_TRANSCRIPT_DIR) + "/" + name + ".jsonl");
	}
	void OnTestEnd(const ::testing::TestInfo &) override { host::stop_transcript(); }
};

const bool kRegistered = [] {
	::testing::UnitTest::GetInstance()->listeners().Append(new TranscriptPerTest);
	return true;
}();

} // namespace
} // namespace qm::test
