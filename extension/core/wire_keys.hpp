// Dictionary keys shared by every codec, and the empty text that results
// repeat, made once and reused.
#pragma once

#include "qm_bind/static_value.hpp"

namespace qm::client_native::keys {

inline const bind::StaticKey ok{ "ok" };
inline const bind::StaticKey error{ "error" };
inline const bind::StaticKey kind{ "kind" };
inline const bind::StaticKey routed{ "routed" };
inline const bind::StaticKey id{ "id" };
inline const bind::StaticKey generation{ "generation" };

} // namespace qm::client_native::keys

namespace qm::client_native {

// The error text of a success and every absent or empty wire string.
inline const bind::StaticString kEmptyText{ "" };

} // namespace qm::client_native
