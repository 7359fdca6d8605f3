// The JSON-lines case tables under tests/cases/: each file is one run in a
// freshly started library. Every line is a request to the test host; a line
// with "expect" must answer exactly that, and a line without must answer
// without an error and without a warning or error message. A request of a
// recording script's method body that answers otherwise is noted in the
// script's record, and the table fails unless a line reads that note. At the
// end the objects the table made are released and
// nothing may remain.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/recording_script.hpp"
#include "qm_host/requests.hpp"

namespace qm::test {
namespace {

std::vector<std::string> table_files() {
	std::vector<std::string> files;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(QM_CASES_DIR)) {
		if (entry.is_regular_file() && entry.path().extension() == ".jsonl") {
			files.push_back(std::filesystem::relative(entry.path(), QM_CASES_DIR).generic_string());
		}
	}
	std::sort(files.begin(), files.end());
	return files;
}

class CaseTablesTest : public LibraryTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CaseTablesTest, EveryLineAnswersAsExpected) {
	std::ifstream table(std::filesystem::path(QM_CASES_DIR) / GetParam());
	ASSERT_TRUE(table.good());
	const std::int64_t unread_before = host::RecordingScript::unread_unexpected();
	std::string line;
	int number = 0;
	while (std::getline(table, line)) {
		++number;
		if (line.find_first_not_of(" \t\r") == std::string::npos) {
			continue;
		}
		for (const std::string &failure : host::check_case(Json::parse(line))) {
			ADD_FAILURE() << GetParam() << ":" << number << ": " << failure;
		}
	}
	// A method body's request that answered unexpectedly fails the table
	// even when no line reads the record that notes it.
	EXPECT_EQ(host::RecordingScript::unread_unexpected(), unread_before) << "a method body's request answered unexpectedly and no record read showed it";
	host::release_named_objects();
	EXPECT_TRUE(host::live_objects().empty()) << "objects outlived the table's own";
}

std::string test_name(const ::testing::TestParamInfo<std::string> &info) {
	std::string name = info.param.substr(0, info.param.size() - std::string(".jsonl").size());
	std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
	return name;
}

INSTANTIATE_TEST_SUITE_P(Tables, CaseTablesTest, ::testing::ValuesIn(table_files()), test_name);

} // namespace
} // namespace qm::test
