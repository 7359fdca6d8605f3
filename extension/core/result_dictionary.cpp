/*
 * Builds the small Dictionaries that decoding and routing hand back, with the keys put in a fixed
 * order. An ok result is a start to which a decoder adds its own keys, while an error result is
 * complete as made. The routed flag is appended last, to an ok or an error result alike.
 */
#include "core/result_dictionary.hpp"

#include "core/wire_keys.hpp"
#include "qm_bind/string.hpp"
#include "qm_bind/slot_write.hpp"

namespace qm::client_native {


bind::Dictionary make_ok_result_without_kind() {
	bind::Dictionary result;
	bind::put_new(result, keys::ok, true);
	bind::put_new(result, keys::error, kEmptyText.get());
	return result;
}

bind::Dictionary make_ok_result(std::int64_t kind) {
	// Extends the kindless form, so both ok results begin with the same two keys.
	bind::Dictionary result = make_ok_result_without_kind();
	bind::put_new(result, keys::kind, kind);
	return result;
}

bind::Dictionary make_error_result(std::string_view message) {
	bind::Dictionary result;
	bind::put_new(result, keys::ok, false);
	bind::put_new(result, keys::error, bind::String(message));
	return result;
}

bind::Dictionary make_unrouted_result() {
	bind::Dictionary result;
	bind::put_new(result, keys::routed, false);
	return result;
}

bind::Dictionary &mark_routed(bind::Dictionary &result) {
	bind::put_new(result, keys::routed, true);
	return result;
}

} // namespace qm::client_native
