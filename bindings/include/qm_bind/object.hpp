// Engine objects as the library holds them: plain pointers to engine objects
// of a given class, references to the library's own reference-counted
// instances, and calls of the engine methods that the library uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "qm_bind/math.hpp"
#include "qm_bind/static_value.hpp"
#include "qm_bind/variant.hpp"
#include "qm_bind/wrapped.hpp"

namespace qm::bind {

// A method of an engine class, found once by name and API hash.
class EngineMethod {
public:
	constexpr EngineMethod(const StaticName &class_name, const char *name, GDExtensionInt hash) :
			class_name_(class_name), name_(name), hash_(hash) {}

	// Calls the method on the object with arguments and result in the
	// engine's pointer-call form.
	void call(GDExtensionObjectPtr object, const GDExtensionConstTypePtr *args, GDExtensionTypePtr result) const;
	// Calls the method with Variant arguments, as the engine's generic call
	// path does (the only way to reach a vararg method); a failed call gives null.
	Variant call_variant(GDExtensionObjectPtr object, const GDExtensionConstVariantPtr *args, GDExtensionInt count) const;

private:
	GDExtensionMethodBindPtr bind() const;

	const StaticName &class_name_;
	const char *name_;
	GDExtensionInt hash_;
	// Found on first use; threads that race to find it store the same bind.
	mutable std::atomic<GDExtensionMethodBindPtr> bind_{ nullptr };
};

// The engine methods that the library calls.
namespace engine_method {
bool object_is_class(GDExtensionObjectPtr object, const StringName &class_name);
// Object::get: a property the object does not have reads as null.
Variant object_get(GDExtensionObjectPtr object, const StringName &property);
// Object::set: a property the object does not have ignores the value.
void object_set(GDExtensionObjectPtr object, const StringName &property, const Variant &value);
// Object::call: script methods first, then the class's methods; the result
// of a failed call is null.
Variant object_call(GDExtensionObjectPtr object, const StringName &method, std::initializer_list<Variant> arguments);
// Object::notification: the engine's classes, the extension and the script
// receive it in turn.
void object_notification(GDExtensionObjectPtr object, std::int32_t what, bool reversed);
bool ref_counted_reference(GDExtensionObjectPtr object);
// True when the count reached zero: the holder then frees the object.
bool ref_counted_unreference(GDExtensionObjectPtr object);
bool node_is_processing(GDExtensionObjectPtr node);
void node_set_process(GDExtensionObjectPtr node, bool enable);
Vector2 node_2d_get_global_position(GDExtensionObjectPtr node);
void canvas_item_queue_redraw(GDExtensionObjectPtr item);
// The engine's count of processed frames.
std::uint64_t engine_get_process_frames();
} // namespace engine_method

// The object with this instance id, or null when none exists (any more).
GDExtensionObjectPtr object_from_instance_id(std::uint64_t id);
// The object's instance id; 0 for null.
std::uint64_t instance_id_of(GDExtensionObjectPtr object);

// Script methods of an object (the hooks that a view's script defines).
bool has_script_method(GDExtensionObjectPtr object, const StringName &method);
// Calls a script method; a failed call gives null.
Variant call_script_method(GDExtensionObjectPtr object, const StringName &method, std::initializer_list<Variant> arguments);

// A plain pointer to an engine object whose class is ClassName or derives
// from it; neither owned nor referenced.
template <const StaticName &ClassName>
class ObjectPtr {
public:
	ObjectPtr() = default;
	explicit ObjectPtr(GDExtensionObjectPtr object) : object_(object) {}

	static const StaticName &class_name() { return ClassName; }
	GDExtensionObjectPtr get() const { return object_; }
	explicit operator bool() const { return object_ != nullptr; }
	friend bool operator==(const ObjectPtr &, const ObjectPtr &) = default;

private:
	GDExtensionObjectPtr object_ = nullptr;
};

using ObjectRef = ObjectPtr<engine_class::Object>;
using Node2DPtr = ObjectPtr<engine_class::Node2D>;

// The library's instance behind an engine object, when the object is one of
// the library's classes (else null).
Wrapped *instance_of(GDExtensionObjectPtr object);

// A counted reference to an instance of one of the library's
// reference-counted classes; the last reference frees the object.
template <typename T>
class Ref {
public:
	Ref() = default;
	// Takes a reference to the instance (none for null).
	explicit Ref(T *instance) : instance_(instance) { acquire(); }
	Ref(const Ref &other) : instance_(other.instance_) { acquire(); }
	Ref(Ref &&other) noexcept : instance_(other.instance_) { other.instance_ = nullptr; }
	~Ref() { release(); }
	Ref &operator=(Ref other) noexcept {
		std::swap(instance_, other.instance_);
		return *this;
	}

	// The reference for an engine object; null unless the object is a T.
	static Ref from_object(GDExtensionObjectPtr object) { return Ref(dynamic_cast<T *>(instance_of(object))); }

	T *get() const { return instance_; }
	T *operator->() const { return instance_; }
	T &operator*() const { return *instance_; }
	bool is_valid() const { return instance_ != nullptr; }
	GDExtensionObjectPtr owner() const { return instance_ != nullptr ? instance_->owner() : nullptr; }
	friend bool operator==(const Ref &a, const Ref &b) { return a.instance_ == b.instance_; }

private:
	void acquire() {
		if (instance_ != nullptr) {
			engine_method::ref_counted_reference(instance_->owner());
		}
	}
	void release() {
		if (instance_ != nullptr && engine_method::ref_counted_unreference(instance_->owner())) {
			api.object_destroy(instance_->owner());
		}
		instance_ = nullptr;
	}

	T *instance_ = nullptr;
};

} // namespace qm::bind
