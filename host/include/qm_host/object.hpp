// Engine objects of the stand-in and the object database that hands out
// their ids.
#pragma once

#include "qm_host/values.hpp"

#include <qm_bind/gdextension_interface.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::host {

struct EngineClass;
struct ExtensionClass;

struct InstanceBinding {
	void *token = nullptr;
	void *binding = nullptr;
	GDExtensionInstanceBindingCallbacks callbacks{};
};

// A method that a test attaches to an object as if a script defined it.
using ScriptMethod = std::function<Variant(HostObject &p_self, const std::vector<Variant> &p_args, GDExtensionCallError &r_error)>;

// The properties of a script attached to an object: Object::get and
// Object::set reach them before the object's classes.
class ScriptProperties {
public:
	virtual ~ScriptProperties() = default;
	// The value, or nullopt when the script has no such property.
	virtual std::optional<Variant> get(const std::string &p_name) const = 0;
	// Stores the value; false when the script has no such property.
	virtual bool set(HostObject &p_self, const std::string &p_name, const Variant &p_value) = 0;
};

struct HostObject {
	uint64_t id = 0;
	const EngineClass *native = nullptr; // the engine class the object was built as
	const ExtensionClass *extension = nullptr; // set by object_set_instance
	void *instance = nullptr;
	int64_t refcount = 0;
	bool refcount_init = false; // RefCounted: new, its first reference not yet taken by init_ref
	std::vector<InstanceBinding> bindings;
	std::map<std::string, ScriptMethod> script_methods;
	std::unique_ptr<ScriptProperties> script_properties;
	std::map<std::string, GDExtensionClassCallVirtual> virtual_lookups; // cached per object, null = not overridden

	// Engine-class state the stand-in models.
	bool processing = false; // Node
	int64_t redraw_requests = 0; // CanvasItem: queue_redraw calls
	Vector2 global_position; // Node2D
	Variant material{static_cast<HostObject *>(nullptr)}; // CanvasItem: an object or null
	// NOTIFICATION_POSTINITIALIZE as the engine side of the object received
	// it (a Node leaves its in-constructor state on it).
	int64_t postinitialize_notifications = 0;

	bool is_ref_counted() const;
	std::string class_name() const; // extension class name when set, else the engine class
	bool is_class(const std::string &p_name) const; // the class or one of its ancestors
};

// Makes an object of an engine class; RefCounted ones start at refcount 1
// and new, like the engine's construct call: the first holder that takes it
// through init_ref (a Variant, an engine Ref) takes that reference over.
HostObject *make_object(const EngineClass &p_native);
// The engine's free path: pre-delete notification, the extension's free
// callback, each binding's free callback, then the object leaves the database.
void destroy_object(HostObject *p_object);
HostObject *object_from_id(uint64_t p_id);
bool object_is_alive(const HostObject *p_object);
std::vector<HostObject *> live_objects(); // in id order; engine singletons excluded
// Variant reference counting for RefCounted objects (a copy's reference; a
// Variant made from the pointer takes it through init_reference_object).
void retain_object(HostObject *p_object);
void release_object(HostObject *p_object); // frees at zero
// Lets go of an object its maker owns: a RefCounted one drops the maker's
// reference (freed at zero), any other is freed.
void discard_object(HostObject *p_object);

// The engine's own singleton objects (not counted as leaks).
HostObject &engine_singleton();
uint64_t &process_frames();

// Forgets every object (after a run; live ones are dropped without callbacks).
void reset_objects();

} // namespace qm::host
