// Engine values that the library makes once, on first use, and keeps until it
// is unloaded: class names, method names and the dictionary keys that the
// codecs use on every call.
#pragma once

#include <mutex>
#include <new>
#include <string_view>

#include "qm_bind/string.hpp"
#include "qm_bind/variant.hpp"

namespace qm::bind {

template <typename T>
class StaticValue {
public:
	constexpr explicit StaticValue(std::string_view text) : text_(text) {}
	StaticValue(const StaticValue &) = delete;
	StaticValue &operator=(const StaticValue &) = delete;
	~StaticValue() {
		if (made_) {
			value()->~T();
		}
	}

	const T &get() const {
		std::call_once(once_, [this] {
			new (storage_) T(text_);
			made_ = true;
		});
		return *value();
	}
	operator const T &() const { return get(); }
	std::string_view text() const { return text_; }

private:
	T *value() const { return std::launder(reinterpret_cast<T *>(storage_)); }

	std::string_view text_;
	mutable std::once_flag once_;
	mutable bool made_ = false;
	alignas(T) mutable unsigned char storage_[sizeof(T)] = {};
};

// A class, method or enumeration name.
using StaticName = StaticValue<StringName>;
// A dictionary key: a Variant holding a String.
using StaticKey = StaticValue<Variant>;

} // namespace qm::bind
