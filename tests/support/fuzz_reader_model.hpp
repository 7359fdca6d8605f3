// What an encoder must answer for arguments that a script made, worked out
// from the arguments alone, for fuzz targets: a model of the encoders'
// strict Dictionary reading (each key's value or default, the first problem
// in reading order, the first key that no read asked for), text as it comes
// back from the wire, and the check of an encoder's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qm_host/calls.hpp"
#include "qm_host/values.hpp"

namespace qm::test {

// Reads a script's Dictionary as the encoders' strict reader does: a missing
// or null key gives the default, a present one must have exactly the read's
// type and range, the first problem is kept. Each read returns the value
// that the payload will carry for the key.
class ReaderModel {
public:
	explicit ReaderModel(const host::Dictionary &source) : source_(source) {}

	bool read_bool(const std::string &key);
	// An int from `low` to `high`; out of range records "<key> <value> is out of range".
	std::int64_t read_int(const std::string &key, std::int64_t low, std::int64_t high, std::int64_t fallback = 0);
	host::String read_string(const std::string &key);
	std::optional<host::Dictionary> read_dictionary(const std::string &key);
	// A value of exactly `type`, named `type_name` in the type error; else nullopt.
	std::optional<host::Variant> read_exact(const std::string &key, host::VariantType type, const char *type_name);

	// `value` narrowed to `low` .. `high` under `name`; out of range records the range text and gives 0.
	std::int64_t narrow(std::int64_t value, std::int64_t low, std::int64_t high, const std::string &name);
	void fail(std::string message);
	// The child's first problem, recorded as "<key>: <problem>".
	void absorb(const std::string &key, const ReaderModel &child);
	bool failed() const { return error_.has_value(); }
	// "unknown key K" for the first key in the source's order that no read
	// asked for (the result keys ok, error, kind and routed count as read).
	std::optional<std::string> unknown_key() const;
	// The first problem recorded, else the unknown key, else nothing.
	std::optional<std::string> problem() const;

private:
	const host::Variant *present(const std::string &key);
	const host::Variant *typed(const std::string &key, host::VariantType type, const std::string &suffix);

	const host::Dictionary &source_;
	std::vector<std::string> read_;
	std::optional<std::string> error_;
};

// A String as decoding reads it back after encoding wrote it: the engine's
// UTF-8 conversion both ways (a leading byte-order mark does not survive).
host::String wire_text(const host::String &text);

// Calls a static encoder as a typed script does. With a `refusal` the answer
// must be an empty array and the one warning "wire encode refused: " and the
// refusal; without, a non-empty payload and no warning. Returns the call's
// outcome (its result is the payload).
host::CallOutcome fuzz_encode(const char *class_name, const char *method, const std::vector<host::Variant> &args, const std::optional<std::string> &refusal);

} // namespace qm::test
