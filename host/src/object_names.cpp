/*
 * Maps names to object ids, so that objects can be found by name even after they have been freed.
 * Ref-counted objects are also kept alive by a reference in their entry, until it is dropped or
 * the table is released. Lookups scan the list in order and compare ids or names.
 */
#include "qm_host/object_names.hpp"

#include <algorithm>
#include <vector>

namespace qm::host {
namespace {

struct NamedObject {
	std::string name;
	uint64_t id = 0;
	Variant hold; // holds a reference while the object is RefCounted and not dropped
};

std::vector<NamedObject> &names() {
	static std::vector<NamedObject> entries;
	return entries;
}

NamedObject *find_name(const std::string &p_name) {
	for (NamedObject &entry : names()) {
		if (entry.name == p_name) {
			return &entry;
		}
	}
	return nullptr;
}

} // namespace

bool name_object(const std::string &p_name, HostObject &p_object) {
	NamedObject *entry = find_name(p_name);
	// A name can be given again only once its earlier object is gone. The entry is then reused, so
	// a name appears in the table once.
	if (entry != nullptr && object_from_id(entry->id) != nullptr) {
		return false;
	}
	if (entry == nullptr) {
		names().push_back(NamedObject{p_name, 0, Variant()});
		entry = &names().back();
	}
	entry->id = p_object.id;
	entry->hold = p_object.is_ref_counted() ? Variant(&p_object) : Variant();
	return true;
}

uint64_t named_id(const std::string &p_name) {
	const NamedObject *entry = find_name(p_name);
	return entry == nullptr ? 0 : entry->id;
}

HostObject *named_object(const std::string &p_name) {
	const uint64_t id = named_id(p_name);
	return id == 0 ? nullptr : object_from_id(id);
}

const std::string *name_of(uint64_t p_id) {
	for (const NamedObject &entry : names()) {
		if (entry.id == p_id) {
			return &entry.name;
		}
	}
	return nullptr;
}

// Returns false for an unknown name, an object that isn't ref-counted, or a reference already
// dropped. The id stays, so the name still resolves while others hold the object.
bool drop_named_reference(const std::string &p_name) {
	NamedObject *entry = find_name(p_name);
	if (entry == nullptr || entry->hold.object() == nullptr) {
		return false;
	}
	// Moved out first: the release may run code that names objects.
	const Variant dropped = std::move(entry->hold);
	return true;
}

void release_named_objects() {
	std::vector<NamedObject> entries = std::move(names());
	names().clear();
	// Newest first, from a local list, so code run by a release sees an empty table. Dropping the
	// hold may free a ref-counted object; others are destroyed explicitly if they still exist.
	for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
		entry->hold = Variant();
		HostObject *object = object_from_id(entry->id);
		if (object != nullptr && !object->is_ref_counted()) {
			destroy_object(object);
		}
	}
}

// Forgets the names and their references without destroying objects that aren't ref-counted.
void reset_object_names() {
	names().clear();
}

} // namespace qm::host
