// Wraps a function so that each call is counted under a fixed name.
#pragma once

#include "qm_host/ledger.hpp"

#include <algorithm>
#include <cstddef>

namespace qm::host {

template <size_t N>
struct FixedName {
	char text[N]{};
	constexpr FixedName(const char (&p_text)[N]) { std::copy_n(p_text, N, text); }
};

template <FixedName Name, auto Fn>
struct Counted;

template <FixedName Name, class R, class... A, R (*Fn)(A...)>
struct Counted<Name, Fn> {
	static R call(A... p_args) {
		static int64_t &slot = call_slot(Name.text);
		++slot;
		return Fn(p_args...);
	}
};

} // namespace qm::host
