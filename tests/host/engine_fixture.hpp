// Each test starts from an empty engine and must leave no engine value alive.
#pragma once

#include "qm_host/host.hpp"
#include "qm_host/interface.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object.hpp"
#include "qm_host/values.hpp"

#include <gtest/gtest.h>

namespace qm::host::testing {

class EngineTest : public ::testing::Test {
protected:
	void SetUp() override { reset_engine_state(); }
	void TearDown() override {
		EXPECT_TRUE(live_objects().empty()) << "objects left alive";
		EXPECT_EQ(describe_live_values(), std::vector<std::string>{}) << "engine values left alive";
	}
};

// Storage of an engine value's opaque size, as a library holds it.
template <size_t N>
struct alignas(8) Slot {
	unsigned char bytes[N];
};

inline StringName *as_name(void *p_slot) {
	return static_cast<StringName *>(p_slot);
}

} // namespace qm::host::testing
