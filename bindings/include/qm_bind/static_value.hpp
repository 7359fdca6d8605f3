// Engine values that the library makes once, on first use, and keeps until it
// is unloaded: class names, method names and the dictionary keys that the
// codecs use on every call.
#pragma once

#include <atomic>
#include <mutex>
#include <new>
#include <string_view>

#include "qm_bind/string.hpp"
#include "qm_bind/variant.hpp"

namespace qm::bind {

// After the first use a read is one acquire load: decoders are static methods
// that scripts may call from any thread, so the first use is made once under
// a once-flag, and its result is published by the release store that ends it.
template <typename T>
class StaticValue {
public:
	constexpr explicit StaticValue(std::string_view text) : text_(text) {}
	StaticValue(const StaticValue &) = delete;
	StaticValue &operator=(const StaticValue &) = delete;
	~StaticValue() {
		if (made_.load(std::memory_order_acquire)) {
			value()->~T();
		}
	}

	const T &get() const {
		if (!made_.load(std::memory_order_acquire)) [[unlikely]] {
			make();
		}
		return *value();
	}
	operator const T &() const { return get(); }
	std::string_view text() const { return text_; }

private:
	T *value() const { return std::launder(reinterpret_cast<T *>(storage_)); }
	void make() const {
		std::call_once(once_, [this] {
			new (storage_) T(text_);
			made_.store(true, std::memory_order_release);
		});
	}

	std::string_view text_;
	mutable std::once_flag once_;
	mutable std::atomic<bool> made_{ false };
	alignas(T) mutable unsigned char storage_[sizeof(T)] = {};
};

// A class, method or enumeration name.
using StaticName = StaticValue<StringName>;
// A dictionary key: a Variant holding a String.
using StaticKey = StaticValue<Variant>;
// A String value that results repeat (the empty error text, say).
using StaticString = StaticValue<String>;

} // namespace qm::bind
