// Names that requests give the objects they create. Later requests, values
// ({"$object": name}, {"$callable": [name, method]}) and answers refer to
// objects by these names, never by instance id, so that a run's answers are
// the same in every host. A name holds its object as a script variable
// does: a reference to a RefCounted object, nothing for other objects.
#pragma once

#include "qm_host/object.hpp"

#include <string>

namespace qm::host {

// Gives the name to the object; false when the name is taken by an object
// that is still alive.
bool name_object(const std::string &p_name, HostObject &p_object);
// The id the name was given to, 0 for an unknown name (the object may be gone).
uint64_t named_id(const std::string &p_name);
// The named object, null when the name is unknown or its object is gone.
HostObject *named_object(const std::string &p_name);
// The name of the object with this id, or null.
const std::string *name_of(uint64_t p_id);
// Drops the name's reference to its RefCounted object (freed when it was
// the last); false when the name holds none.
bool drop_named_reference(const std::string &p_name);
// The end of a run, as when a scene is torn down: last named first, each
// name drops its reference, and named objects that are not RefCounted and
// still exist are freed. The names are forgotten.
void release_named_objects();
// Forgets every name without releasing anything (the engine was reset).
void reset_object_names();

} // namespace qm::host
