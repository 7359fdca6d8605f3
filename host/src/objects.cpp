/*
 * Creates, tracks and destroys the host's objects. A process-wide database maps ids to objects and
 * keeps the set of live addresses; make_object and engine_singleton add to it, destroy_object and
 * reset_objects take away. Ref-counted objects normally end through release_object, which destroys
 * them when unreference_object says so, and others through destroy_object directly. The Engine
 * object is made on first use and outlives every reset.
 */
#include "qm_host/object.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/object_queries.hpp"

#include <algorithm>
#include <unordered_set>

namespace qm::host {
namespace {

// The top bit of an id marks a ref-counted object: serial 5 becomes 0x8000000000000005.
constexpr uint64_t kRefCountedBit = uint64_t(1) << 63;

struct ObjectDatabase {
	std::map<uint64_t, HostObject *> by_id;
	// Lets a pointer be checked by its address alone, without reading an object that may be gone.
	std::unordered_set<const HostObject *> alive;
	uint64_t next_serial = 1;
};

ObjectDatabase &database() {
	static ObjectDatabase db;
	return db;
}

uint64_t new_id(bool p_ref_counted) {
	const uint64_t serial = database().next_serial++;
	return p_ref_counted ? (serial | kRefCountedBit) : serial;
}

} // namespace

bool HostObject::is_ref_counted() const {
	return native != nullptr && native->ref_counted;
}

std::string HostObject::class_name() const {
	if (extension != nullptr) {
		return extension->name;
	}
	return native != nullptr ? native->name : std::string("Object");
}

bool HostObject::is_class(const std::string &p_name) const {
	// An extension class is looked up by its own ancestry first, then by that of the engine class
	// beneath it.
	return class_inherits(class_name(), p_name) || (native != nullptr && class_inherits(native->name, p_name));
}

HostObject *make_object(const EngineClass &p_native) {
	auto *object = new HostObject;
	object->native = &p_native;
	object->id = new_id(p_native.ref_counted);
	if (p_native.ref_counted) {
		object->refcount = 1;
		// Marks the starting count as unclaimed until init_reference_object gives it to the first
		// holder.
		object->refcount_init = true;
	}
	database().by_id.emplace(object->id, object);
	database().alive.insert(object);
	return object;
}

void destroy_object(HostObject *p_object) {
	if (p_object == nullptr || !object_is_alive(p_object)) {
		return;
	}
	// Sent while the extension and its instance are still attached, since they are what receives
	// it.
	send_notification(*p_object, kNotificationPredelete, true);
	if (p_object->extension != nullptr) {
		const GDExtensionClassCreationInfo6 &info = p_object->extension->info;
		if (info.free_instance_func != nullptr) {
			info.free_instance_func(info.class_userdata, p_object->instance);
		}
		// The instance is gone from here on, so queries made by the binding callbacks below must
		// not reach it.
		p_object->extension = nullptr;
		p_object->instance = nullptr;
	}
	// Moved out first, so that a callback touching the object's bindings does not disturb the
	// loop. The object can still be found by its id until the loop ends.
	std::vector<InstanceBinding> bindings = std::move(p_object->bindings);
	for (const InstanceBinding &binding : bindings) {
		if (binding.callbacks.free_callback != nullptr) {
			binding.callbacks.free_callback(binding.token, p_object, binding.binding);
		}
	}
	database().by_id.erase(p_object->id);
	database().alive.erase(p_object);
	delete p_object;
}

HostObject *object_from_id(uint64_t p_id) {
	auto found = database().by_id.find(p_id);
	return found == database().by_id.end() ? nullptr : found->second;
}

bool object_is_alive(const HostObject *p_object) {
	return p_object != nullptr && database().alive.count(p_object) != 0;
}

// The map is ordered by id, so plain objects come first and ref-counted ones, with their top bit
// set, after them.
std::vector<HostObject *> live_objects() {
	std::vector<HostObject *> out;
	for (const auto &entry : database().by_id) {
		if (entry.second != &engine_singleton()) {
			out.push_back(entry.second);
		}
	}
	return out;
}

void retain_object(HostObject *p_object) {
	reference_object(*p_object);
}

void release_object(HostObject *p_object) {
	if (unreference_object(*p_object)) {
		destroy_object(p_object);
	}
}

void discard_object(HostObject *p_object) {
	if (p_object->is_ref_counted()) {
		release_object(p_object);
	} else {
		destroy_object(p_object);
	}
}

HostObject &engine_singleton() {
	static HostObject *engine = [] {
		auto *object = new HostObject;
		object->native = find_engine_class("Engine");
		object->id = new_id(false);
		database().by_id.emplace(object->id, object);
		database().alive.insert(object);
		return object;
	}();
	return *engine;
}

uint64_t &process_frames() {
	static uint64_t frames = 0;
	return frames;
}

void reset_objects() {
	HostObject &engine = engine_singleton();
	std::vector<HostObject *> dropped;
	for (auto &entry : database().by_id) {
		if (entry.second != &engine) {
			dropped.push_back(entry.second);
		}
	}
	// The objects are dropped without destroy_object, so no predelete notification is sent. The
	// serial is not reset: an id from before never names a later object.
	database().by_id.clear();
	database().alive.clear();
	database().by_id.emplace(engine.id, &engine);
	database().alive.insert(&engine);
	// Deleted once out of the database, so that the values they hold (a
	// script's properties, a material) release no other object.
	for (HostObject *object : dropped) {
		delete object;
	}
	engine.bindings.clear();
	process_frames() = 0;
}

} // namespace qm::host
