#include "fuzz_input.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "in_process_library.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_names.hpp"

namespace {

// What is alive in the engine: values by type, memory blocks and objects.
struct EngineLife {
	qm::host::LiveValues values;
	std::vector<uint64_t> objects;

	static EngineLife now() {
		EngineLife life{ qm::host::live_values(), {} };
		for (const qm::host::HostObject *object : qm::host::live_objects()) {
			life.objects.push_back(object->id);
		}
		return life;
	}

	bool operator==(const EngineLife &other) const {
		return values.by_type == other.values.by_type && values.memory_blocks == other.values.memory_blocks && objects == other.objects;
	}
};

// Runs the input and leaves nothing of it behind in the host: the names
// requests gave to objects are released, the printed messages dropped (an
// input of strings that are not UTF-8 prints many).
void run_input(const std::uint8_t *data, std::size_t size) {
	qm::host::clear_messages();
	qm::test::fuzz_one_input(data, size);
	qm::host::release_named_objects();
	qm::host::clear_messages();
}

// Names what one more run of the input left behind.
void report_left_alive(const EngineLife &before, const EngineLife &after) {
	std::fprintf(stderr, "the input leaves engine values or objects alive on every run:\n");
	for (size_t type = 0; type < after.values.by_type.size(); ++type) {
		const int64_t more = after.values.by_type[type] - before.values.by_type[type];
		if (more != 0) {
			std::fprintf(stderr, "  %+lld %s\n", static_cast<long long>(more), qm::host::variant_type_name(static_cast<qm::host::VariantType>(type)));
		}
	}
	const int64_t blocks = after.values.memory_blocks - before.values.memory_blocks;
	if (blocks != 0) {
		std::fprintf(stderr, "  %+lld memory blocks\n", static_cast<long long>(blocks));
	}
	if (after.objects != before.objects) {
		std::fprintf(stderr, "  objects: %zu before, %zu after\n", before.objects.size(), after.objects.size());
	}
	std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
	qm::test::in_process_library();
	const EngineLife before = EngineLife::now();
	run_input(data, size);
	const EngineLife after = EngineLife::now();
	if (after == before) {
		return 0;
	}
	// The library makes some keys and names once, on their first use, and
	// keeps them. What the input made is a leak only if running it once more
	// leaves still more behind.
	run_input(data, size);
	const EngineLife again = EngineLife::now();
	if (!(again == after)) {
		report_left_alive(after, again);
	}
	return 0;
}
