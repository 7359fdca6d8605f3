/*
 * Predicts, from a script's Dictionary alone, what an encoder should read from it and how it
 * should refuse it, and checks an encoder's real answer against that. Each read passes through
 * typed and present, which note the key as asked for, and the first failure stays in the model.
 * The keys nobody read are judged only when problem or unknown_key runs, so all reads must come
 * before that. The model keeps a reference to the Dictionary, not a copy, so the Dictionary has to
 * outlive it.
 */
#include "fuzz_reader_model.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "in_process_library.hpp"
#include "qm_host/unicode.hpp"
#include "qm_host/variant_text.hpp"

namespace qm::test {

namespace {

constexpr std::array<const char *, 4> kResultKeys = { "ok", "error", "kind", "routed" };

std::string out_of_range(const std::string &name, std::int64_t value) {
	return name + " " + std::to_string(value) + " is out of range";
}

} // namespace

// The key is noted before the lookup, so a missing, null or wrongly typed key still counts as
// known in unknown_key.
const host::Variant *ReaderModel::present(const std::string &key) {
	if (std::find(read_.begin(), read_.end(), key) == read_.end()) {
		read_.push_back(key);
	}
	const host::Variant *value = source_.find(host::Variant(host::String(key)));
	return value != nullptr && !value->is_nil() ? value : nullptr;
}

// A null return means either absent or of the wrong type; only the recorded failure tells them
// apart. Nothing is converted: an int under a bool key fails.
const host::Variant *ReaderModel::typed(const std::string &key, host::VariantType type, const std::string &suffix) {
	const host::Variant *value = present(key);
	if (value != nullptr && value->type() != type) {
		fail(key + suffix);
		return nullptr;
	}
	return value;
}

bool ReaderModel::read_bool(const std::string &key) {
	const host::Variant *value = typed(key, GDEXTENSION_VARIANT_TYPE_BOOL, " is not a bool");
	return value != nullptr && value->as<bool>();
}

std::int64_t ReaderModel::read_int(const std::string &key, std::int64_t low, std::int64_t high, std::int64_t fallback) {
	const host::Variant *value = typed(key, GDEXTENSION_VARIANT_TYPE_INT, " is not an int");
	if (value == nullptr) {
		return fallback;
	}
	const std::int64_t number = value->as<std::int64_t>();
	if (number < low || number > high) {
		// With a range of 0 to 255, a key n holding 256 records "n 256 is out of range" and reads
		// as the fallback, which is not range-checked itself.
		fail(out_of_range(key, number));
		return fallback;
	}
	return number;
}

host::String ReaderModel::read_string(const std::string &key) {
	const host::Variant *value = typed(key, GDEXTENSION_VARIANT_TYPE_STRING, " is not a String");
	return value != nullptr ? value->as<host::String>() : host::String();
}

std::optional<host::Dictionary> ReaderModel::read_dictionary(const std::string &key) {
	const host::Variant *value = typed(key, GDEXTENSION_VARIANT_TYPE_DICTIONARY, " is not a Dictionary");
	return value != nullptr ? std::optional(value->as<host::Dictionary>()) : std::nullopt;
}

std::optional<host::Variant> ReaderModel::read_exact(const std::string &key, host::VariantType type, const char *type_name) {
	const host::Variant *value = typed(key, type, std::string(" is not a ") + type_name);
	return value != nullptr ? std::optional(*value) : std::nullopt;
}

std::int64_t ReaderModel::narrow(std::int64_t value, std::int64_t low, std::int64_t high, const std::string &name) {
	if (value < low || value > high) {
		fail(out_of_range(name, value));
		return 0;
	}
	return value;
}

void ReaderModel::fail(std::string message) {
	// Later problems are dropped, so a caller has to read keys in the encoder's own order to
	// predict the same message.
	if (!error_) {
		error_ = std::move(message);
	}
}

void ReaderModel::absorb(const std::string &key, const ReaderModel &child) {
	// The child's unknown keys count too, so the child must have finished its reads. Once recorded
	// here they rank ahead of any unknown key of the parent.
	if (const std::optional<std::string> problem = child.problem()) {
		fail(key + ": " + *problem);
	}
}

std::optional<std::string> ReaderModel::unknown_key() const {
	for (const auto &[key, value] : source_.entries()) {
		const std::string text = host::stringify(key);
		// A StringName or int key may have the text of a known key, yet it is still reported, as
		// only String keys can match.
		const bool is_text = key.type() == GDEXTENSION_VARIANT_TYPE_STRING;
		const bool known = std::find(read_.begin(), read_.end(), text) != read_.end() ||
				std::find(kResultKeys.begin(), kResultKeys.end(), text) != kResultKeys.end();
		if (!is_text || !known) {
			return "unknown key " + text;
		}
	}
	return std::nullopt;
}

std::optional<std::string> ReaderModel::problem() const {
	return error_ ? error_ : unknown_key();
}

host::String wire_text(const host::String &text) {
	const std::string bytes = host::encode_utf8(text.text());
	return host::String(host::decode_utf8(bytes.data(), static_cast<std::int64_t>(bytes.size())).text);
}

host::CallOutcome fuzz_encode(const char *class_name, const char *method, const std::vector<host::Variant> &args, const std::optional<std::string> &refusal) {
	const host::CallOutcome outcome = fuzz_call(class_name, method, args);
	fuzz_check(outcome.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	const std::size_t size = outcome.result.as<host::PackedByteArray>().size();
	const std::string expected = refusal ? "wire encode refused: " + *refusal : std::string("no warning");
	const std::string got = outcome.warnings.empty() ? std::string("no warning") : outcome.warnings.front();
	// The first test is true for both bad pairings: a refusal with bytes, or no refusal with an
	// empty array. Only the first warning is compared as text, so the count has to catch a second
	// one.
	if ((refusal.has_value() == (size != 0)) || outcome.warnings.size() > 1 || got != expected) {
		std::fprintf(stderr, "%s.%s: expected %s, got %zu bytes and %zu warnings, first: %s\n", class_name, method, expected.c_str(), size, outcome.warnings.size(), got.c_str());
		std::abort();
	}
	return outcome;
}

} // namespace qm::test
