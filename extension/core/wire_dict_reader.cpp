/*
 * Reads a script's Dictionary key by key and remembers which keys were asked for. The reads go
 * through present, which does the bookkeeping, and the typed ones then check the value. A problem
 * is kept in error_ and a fallback returned, so an encoder can make all its reads without testing
 * each. check_unknown_keys gives the verdict and belongs after the last read; a nested Dictionary
 * gets its own reader, whose verdict absorb passes to the parent.
 */
#include "core/wire_dict_reader.hpp"

#include <algorithm>

#include "core/range_checks.hpp"
#include "qm_bind/array.hpp"

namespace qm::client_native {

namespace {

// Result dictionaries carry these; an encoder handed a decode result must not
// see them as unknown.
constexpr std::string_view kResultKeys[] = { "ok", "error", "kind", "routed" };

} // namespace

// Keeps a reference, not a copy. The Dictionary has to outlive the reader and keep its keys until
// the final check, which compares counts.
WireDictReader::WireDictReader(const bind::Dictionary &source) : source_(source) {}

bool WireDictReader::was_read(std::string_view text) const {
	return std::find(consumed_.begin(), consumed_.end(), text) != consumed_.end();
}

bool WireDictReader::is_consumed(std::string_view text) const {
	return was_read(text) || std::find(std::begin(kResultKeys), std::end(kResultKeys), text) != std::end(kResultKeys);
}

std::optional<bind::Variant> WireDictReader::present(const Key &key) {
	// A key read twice is counted once. Otherwise, with keys a and x and two reads of a, the count
	// would be 2, equal to the size, and x would go unnoticed.
	const bool first_read = !was_read(key.text());
	if (first_read) {
		// Stores only a view, so the key's text has to outlive the reader.
		consumed_.emplace_back(key.text());
	}
	if (!source_.has(key)) {
		return std::nullopt;
	}
	// Counted before the null test, because a key with a null value still adds to the Dictionary's
	// size.
	if (first_read) {
		++consumed_present_;
	}
	const bind::Variant &value = source_.at(key);
	if (value.is_nil()) {
		return std::nullopt;
	}
	return value;
}

// Skips result keys that a read asked for, since consumed_present_ already includes them.
std::int64_t WireDictReader::result_keys_present() const {
	// Built once, on the first call. A result key left out here would only cost the slower walk in
	// check_unknown_keys, which uses kResultKeys itself.
	static const bind::StaticKey result_keys[] = { bind::StaticKey{ kResultKeys[0] }, bind::StaticKey{ kResultKeys[1] }, bind::StaticKey{ kResultKeys[2] }, bind::StaticKey{ kResultKeys[3] } };
	std::int64_t present = 0;
	for (const bind::StaticKey &key : result_keys) {
		if (!was_read(key.text()) && source_.has(key)) {
			++present;
		}
	}
	return present;
}

void WireDictReader::fail(std::string message) {
	if (!error_) {
		error_ = std::move(message);
	}
}

// Joins the text only when it will be kept, so later failures build no string.
void WireDictReader::fail_type(const Key &key, const char *suffix) {
	if (!error_) {
		error_ = std::string(key.text()) + suffix;
	}
}

// Makes no type check, so the caller has to judge the value; the key still counts as read.
bind::Variant WireDictReader::take(const Key &key) {
	std::optional<bind::Variant> value = present(key);
	return value ? std::move(*value) : bind::Variant();
}

// Missing and null both give 0 without an error. The type has to match exactly, so a float 3.0 is
// refused rather than converted.
std::int64_t WireDictReader::read_int(const Key &key) {
	const std::optional<bind::Variant> value = present(key);
	if (!value) {
		return 0;
	}
	if (value->get_type() != GDEXTENSION_VARIANT_TYPE_INT) {
		fail_type(key, " is not an int");
		return 0;
	}
	return value->to_int();
}

bool WireDictReader::read_bool(const Key &key) {
	const std::optional<bind::Variant> value = present(key);
	if (!value) {
		return false;
	}
	if (value->get_type() != GDEXTENSION_VARIANT_TYPE_BOOL) {
		fail_type(key, " is not a bool");
		return false;
	}
	return value->to_bool();
}

// A StringName is refused as well, although check_unknown_keys accepts one as a key.
bind::String WireDictReader::read_string(const Key &key) {
	const std::optional<bind::Variant> value = present(key);
	if (!value) {
		return bind::String();
	}
	if (value->get_type() != GDEXTENSION_VARIANT_TYPE_STRING) {
		fail_type(key, " is not a String");
		return bind::String();
	}
	return value->to<bind::String>();
}

std::optional<bind::Dictionary> WireDictReader::read_dictionary(const Key &key) {
	const std::optional<bind::Variant> value = present(key);
	if (!value) {
		return std::nullopt;
	}
	if (value->get_type() != GDEXTENSION_VARIANT_TYPE_DICTIONARY) {
		fail_type(key, " is not a Dictionary");
		return std::nullopt;
	}
	return value->to<bind::Dictionary>();
}

// A further type used with read_exact needs a case here for its name to appear in the text.
bool WireDictReader::has_type(const Key &key, const bind::Variant &value, GDExtensionVariantType type) {
	if (value.get_type() == type) {
		return true;
	}
	const char *name = "";
	switch (type) {
		case GDEXTENSION_VARIANT_TYPE_ARRAY: name = "Array"; break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: name = "PackedByteArray"; break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: name = "PackedInt32Array"; break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: name = "PackedInt64Array"; break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: name = "PackedStringArray"; break;
		default: break;
	}
	fail(std::string(key.text()) + " is not a " + name);
	return false;
}

bind::PackedByteArray WireDictReader::read_packed_bytes(const Key &key) {
	return read_exact<bind::PackedByteArray>(key);
}

bind::PackedInt32Array WireDictReader::read_packed_int32s(const Key &key) {
	return read_exact<bind::PackedInt32Array>(key);
}

template <typename Narrow>
Narrow WireDictReader::read_narrow(const Key &key, Narrow fallback) {
	const std::optional<bind::Variant> value = present(key);
	if (!value) {
		return fallback;
	}
	if (value->get_type() != GDEXTENSION_VARIANT_TYPE_INT) {
		fail_type(key, " is not an int");
		return fallback;
	}
	// Out of range also gives the fallback: 300 read as uint8 records the error and returns
	// fallback, not the wrapped 44.
	return narrow(value->to_int(), key.text(), fallback);
}

// The template's body is visible in this source file only, so a width that other files use
// directly needs an instantiation here.
template std::int8_t WireDictReader::read_narrow<std::int8_t>(const Key &, std::int8_t);

std::uint8_t WireDictReader::read_u8(const Key &key, std::uint8_t fallback) {
	return read_narrow<std::uint8_t>(key, fallback);
}

std::uint16_t WireDictReader::read_u16(const Key &key, std::uint16_t fallback) {
	return read_narrow<std::uint16_t>(key, fallback);
}

std::int32_t WireDictReader::read_i32(const Key &key, std::int32_t fallback) {
	return read_narrow<std::int32_t>(key, fallback);
}

std::uint32_t WireDictReader::read_u32(const Key &key, std::uint32_t fallback) {
	return read_narrow<std::uint32_t>(key, fallback);
}

WireStatus WireDictReader::check_unknown_keys() const {
	// A recorded error takes precedence over unknown keys, which are then not looked for.
	if (error_) {
		return WireStatus::failure(*error_);
	}
	// Dictionary keys are unique, so equal counts prove that nothing is left over and the walk can
	// be skipped. With ok, kind and id present and only id read, 3 equals 1 + 2.
	const std::int64_t size = source_.size();
	// Every key that the source holds was read, or is a result key.
	if (size == consumed_present_ || size == consumed_present_ + result_keys_present()) {
		return WireStatus::success({});
	}
	const bind::Array keys = source_.keys();
	const std::int64_t count = keys.size();
	for (std::int64_t i = 0; i < count; ++i) {
		const bind::Variant &key = keys[i];
		const GDExtensionVariantType type = key.get_type();
		const std::string text = key.stringify().utf8();
		const bool textual = type == GDEXTENSION_VARIANT_TYPE_STRING || type == GDEXTENSION_VARIANT_TYPE_STRING_NAME;
		// A key that is not text is refused whatever it prints as: an int key 5 fails even if a
		// read asked for "5".
		if (!textual || !is_consumed(text)) {
			return WireStatus::failure("unknown key " + text);
		}
	}
	return WireStatus::success({});
}

// Call it after the child's last read. Prefixes add up with depth, as in "outer: position: z 200
// is out of range", and an error the parent already holds is kept instead.
void WireDictReader::absorb(const Key &key, const WireDictReader &child) {
	const WireStatus status = child.check_unknown_keys();
	if (!status.ok()) {
		fail(std::string(key.text()) + ": " + status.error());
	}
}

} // namespace qm::client_native
