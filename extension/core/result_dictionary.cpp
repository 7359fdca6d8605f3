#include "core/result_dictionary.hpp"

#include "core/wire_keys.hpp"
#include "qm_bind/string.hpp"

namespace qm::client_native {

bind::Dictionary make_ok_result_without_kind() {
	bind::Dictionary result;
	result[keys::ok] = bind::Variant(true);
	result[keys::error] = bind::Variant(bind::String());
	return result;
}

bind::Dictionary make_ok_result(std::int64_t kind) {
	bind::Dictionary result = make_ok_result_without_kind();
	result[keys::kind] = bind::Variant(kind);
	return result;
}

bind::Dictionary make_error_result(std::string_view message) {
	bind::Dictionary result;
	result[keys::ok] = bind::Variant(false);
	result[keys::error] = bind::Variant(bind::String(message));
	return result;
}

bind::Dictionary make_unrouted_result() {
	bind::Dictionary result;
	result[keys::routed] = bind::Variant(false);
	return result;
}

bind::Dictionary &mark_routed(bind::Dictionary &result) {
	result[keys::routed] = bind::Variant(true);
	return result;
}

} // namespace qm::client_native
