// The strict reader over a script's Dictionary that encoders use: each key is
// accepted only with exactly its expected engine type, integers are narrowed
// to their wire width, the first problem is kept, and keys that no read asked
// for are reported at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/range_checks.hpp"
#include "core/wire_result.hpp"
#include "qm_bind/dictionary.hpp"
#include "qm_bind/packed_array.hpp"
#include "qm_bind/static_value.hpp"
#include "qm_bind/string.hpp"

namespace qm::client_native {

class WireDictReader {
public:
	using Key = bind::StaticKey;

	explicit WireDictReader(const bind::Dictionary &source);

	// The raw value; null when missing.
	bind::Variant take(const Key &key);
	std::int64_t read_int(const Key &key);
	bool read_bool(const Key &key);
	bind::String read_string(const Key &key);
	std::optional<bind::Dictionary> read_dictionary(const Key &key);
	bind::PackedByteArray read_packed_bytes(const Key &key);
	bind::PackedInt32Array read_packed_int32s(const Key &key);
	// A value of exactly Value's engine type (an Array or a packed array);
	// another type records the key, " is not a " and the type's engine name.
	template <typename Value>
	Value read_exact(const Key &key) {
		const std::optional<bind::Variant> value = present(key);
		if (!value || !has_type(key, *value, Value::variant_type)) {
			return Value();
		}
		return value->template to<Value>();
	}
	std::uint8_t read_u8(const Key &key, std::uint8_t fallback);
	std::uint16_t read_u16(const Key &key, std::uint16_t fallback);
	std::int32_t read_i32(const Key &key, std::int32_t fallback);
	std::uint32_t read_u32(const Key &key, std::uint32_t fallback);

	// An int key narrowed to Narrow's width, as read_u8 and its siblings do
	// (the signed 8-bit `z` of a position reads this way).
	template <typename Narrow>
	Narrow read_narrow(const Key &key, Narrow fallback);
	// A value already taken, narrowed under `name`; out of range records the
	// range text and gives `fallback`.
	template <typename Narrow>
	Narrow narrow(std::int64_t value, std::string_view name, Narrow fallback) {
		const WireResult<Narrow> narrowed = narrow_to<Narrow>(value, name);
		if (!narrowed.ok()) {
			fail(narrowed.error());
			return fallback;
		}
		return narrowed.value();
	}

	// Records the message unless an error is already recorded.
	void fail(std::string message);
	// The first recorded error, else the first key in the source's order that
	// no read asked for ("unknown key K"), else success.
	WireStatus check_unknown_keys() const;
	// Records a nested reader's failure as "key: <its error>".
	void absorb(const Key &key, const WireDictReader &child);

private:
	// Marks the key consumed and fetches its value; missing or null gives nullopt.
	std::optional<bind::Variant> present(const Key &key);
	bool was_read(std::string_view text) const;
	bool is_consumed(std::string_view text) const;
	std::int64_t result_keys_present() const;
	void fail_type(const Key &key, const char *suffix);
	// True when the value has the type; otherwise records "<key> is not a <type>".
	bool has_type(const Key &key, const bind::Variant &value, GDExtensionVariantType type);

	const bind::Dictionary &source_;
	// The keys that reads asked for; the result keys count as read besides.
	std::vector<std::string_view> consumed_;
	// How many of the read keys the source holds.
	std::int64_t consumed_present_ = 0;
	std::optional<std::string> error_;
};

} // namespace qm::client_native
