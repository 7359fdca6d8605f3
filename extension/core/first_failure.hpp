// The first failure among range checks and builds that were all made before
// any of them is looked at: encoders that check several values report only
// the first one, in their own order.
#pragma once

#include <string>

#include "core/wire_result.hpp"

namespace qm::client_native {

// The error of the first result, in argument order, that failed; null when
// every one holds.
template <typename... Results>
const std::string *first_failure(const Results &...results) {
	const std::string *error = nullptr;
	((error == nullptr && !results.ok() ? (error = &results.error()) : error), ...);
	return error;
}

} // namespace qm::client_native
