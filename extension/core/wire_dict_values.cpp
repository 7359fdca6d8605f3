/*
 * Packs an id and generation pair from a nested Dictionary into a wire table, sending both read
 * errors and range errors to the parent reader.
 */
#include "core/wire_dict_values.hpp"

#include "core/wire_keys.hpp"

namespace qm::client_native {

flatbuffers::Offset<wire::EntityRef> build_entity_ref_checked(WireBuilder &builder, const bind::Dictionary &ref, WireDictReader &parent, const WireDictReader::Key &key) {
	WireDictReader child(ref);
	const std::int64_t id = child.read_int(keys::id);
	const std::int64_t generation = child.read_int(keys::generation);
	// Absorbed before the build, so the child's errors reach the parent even when the build fails.
	parent.absorb(key, child);
	const WireResult<flatbuffers::Offset<wire::EntityRef>> built = build_entity_ref(builder, id, generation);
	if (!built.ok()) {
		parent.fail(std::string(key.text()) + ": " + built.error());
		return 0;
	}
	return built.value();
}

} // namespace qm::client_native
