// The result dictionaries that decoders and frame routing return.
#pragma once

#include <cstdint>
#include <string_view>

#include "qm_bind/dictionary.hpp"

namespace qm::client_native {

// {ok: true, error: "", kind: kind}; the decoder appends the message's keys.
bind::Dictionary make_ok_result(std::int64_t kind);
// {ok: true, error: ""}, for a result that carries no message kind.
bind::Dictionary make_ok_result_without_kind();
// {ok: false, error: message}.
bind::Dictionary make_error_result(std::string_view message);
// {routed: false}, for a frame of another channel.
bind::Dictionary make_unrouted_result();
// Appends routed = true to the given result itself and returns it.
bind::Dictionary &mark_routed(bind::Dictionary &result);

} // namespace qm::client_native
