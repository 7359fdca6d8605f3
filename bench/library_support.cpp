#include "library_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "qm_host/host.hpp"
#include "qm_host/json_values.hpp"

namespace qm::bench {

void ensure_library() {
	static std::unique_ptr<host::Host> library = [] {
		host::HostOptions options;
		options.library_path = QM_LIBRARY_PATH;
		auto started = std::make_unique<host::Host>(options);
		if (!started->start()) {
			std::fprintf(stderr, "the library did not start: %s\n", started->load_error().c_str());
			std::abort();
		}
		return started;
	}();
}

host::Variant bytes_value(std::span<const std::uint8_t> bytes) {
	return host::Variant(host::PackedByteArray(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

host::Variant call_typed(const std::string &class_name, const std::string &method, const std::vector<host::Variant> &args) {
	host::CallOutcome outcome = host::call_static(class_name, method, args, host::CallPath::Ptr);
	if (outcome.refused) {
		std::fprintf(stderr, "%s.%s refused: %s\n", class_name.c_str(), method.c_str(), outcome.call_error.c_str());
		std::abort();
	}
	return outcome.result;
}

void expect_decodes_ok(const char *codec, const host::Variant &payload) {
	const host::Json result = host::json_from_variant(call_typed(codec, "decode", { payload }));
	if (!result.value("ok", false)) {
		std::fprintf(stderr, "%s.decode failed: %s\n", codec, result.dump().c_str());
		std::abort();
	}
}

void report_against_floor(benchmark::State &state, double run_ns, double floor_run_ns, double per) {
	state.counters["ns_per_item"] = run_ns / per;
	state.counters["floor_ns_per_item"] = floor_run_ns / per;
	state.counters["x_floor"] = run_ns / floor_run_ns;
}

namespace {

// Shows the runs as the reporter that the program's flags ask for does, then
// a warning line for each run that reads below its floor by more than noise.
class FloorCheckingReporter : public benchmark::BenchmarkReporter {
public:
	explicit FloorCheckingReporter(std::unique_ptr<benchmark::BenchmarkReporter> shown) : shown_(std::move(shown)) {}

	bool ReportContext(const Context &context) override { return shown_->ReportContext(context); }

	void ReportRuns(const std::vector<Run> &runs) override {
		shown_->ReportRuns(runs);
		for (const Run &run : runs) {
			// Each repetition is checked; their aggregates (a spread among
			// them) are not ratios.
			const auto ratio = run.counters.find("x_floor");
			if (run.run_type != Run::RT_Iteration || run.error_occurred || ratio == run.counters.end() || ratio->second.value >= 1.0 - kFloorNoise) {
				continue;
			}
			std::cout.flush();
			std::fprintf(stderr,
					"warning: %s reads %.2fx its floor (%.1f ns against %.1f ns an item), below it by more than noise: "
					"the floor is not the cheapest way to do this work on this machine\n",
					run.benchmark_name().c_str(), ratio->second.value, run.counters.at("ns_per_item").value,
					run.counters.at("floor_ns_per_item").value);
		}
	}

	void Finalize() override { shown_->Finalize(); }

private:
	std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

// The reporter that --benchmark_format asks for (read before the library
// takes its flags out of the arguments): the console table unless JSON is.
std::unique_ptr<benchmark::BenchmarkReporter> reporter_for(int argc, char **argv) {
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--benchmark_format=json") == 0) {
			return std::make_unique<benchmark::JSONReporter>();
		}
	}
	return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Color
																				   : benchmark::ConsoleReporter::OO_None);
}

} // namespace

} // namespace qm::bench

// Every benchmark program's entry: Google Benchmark's own, with the floor
// check in its reporter.
int main(int argc, char **argv) {
	qm::bench::FloorCheckingReporter reporter(qm::bench::reporter_for(argc, argv));
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
