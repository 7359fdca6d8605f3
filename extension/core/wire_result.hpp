// The wire layer's value-or-error record.
#pragma once

#include <string>
#include <utility>

namespace qm::client_native {

template <typename T>
class WireResult {
public:
	static WireResult success(T value) { return WireResult(true, std::move(value), {}); }
	static WireResult failure(std::string error) { return WireResult(false, T{}, std::move(error)); }

	bool ok() const { return ok_; }
	const T &value() const { return value_; }
	// The failure text (UTF-8); empty on success.
	const std::string &error() const { return error_; }

private:
	WireResult(bool ok, T value, std::string error) : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}

	bool ok_;
	T value_;
	std::string error_;
};

// A result that carries no value.
struct WireNothing {};
using WireStatus = WireResult<WireNothing>;

} // namespace qm::client_native
