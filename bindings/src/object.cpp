/*
 * Gives C++ functions for the engine object methods that the library needs, and for script methods
 * and instance ids. Each engine method is a constant that holds class, name and hash; its method
 * bind is looked up at the first call and cached. Calls then go either by raw pointers, through
 * call, or by Variants with an error report, through call_variant. Null objects are caught before
 * the engine is reached, and give an empty result or do nothing.
 */
#include "qm_bind/object.hpp"

#include <vector>

#include "qm_bind/class_db.hpp"
#include "qm_bind/string.hpp"

namespace qm::bind {

namespace {

// Method hashes of the engine API that this library is built against.
const EngineMethod kObjectIsClass{ engine_class::Object, "is_class", 2619796661 };
const EngineMethod kObjectGet{ engine_class::Object, "get", 2760726917 };
const EngineMethod kObjectSet{ engine_class::Object, "set", 3776071444 };
const EngineMethod kObjectCall{ engine_class::Object, "call", 3400424181 };
const EngineMethod kObjectNotification{ engine_class::Object, "notification", 4023243586 };
const EngineMethod kSetProcess{ engine_class::Node, "set_process", 2586408642 };
const EngineMethod kReference{ engine_class::RefCounted, "reference", 2240911060 };
// The same hash as reference, as both methods have the same signature.
const EngineMethod kUnreference{ engine_class::RefCounted, "unreference", 2240911060 };
const EngineMethod kIsProcessing{ engine_class::Node, "is_processing", 36873697 };
const EngineMethod kGetGlobalPosition{ engine_class::Node2D, "get_global_position", 3341600327 };
const EngineMethod kQueueRedraw{ engine_class::CanvasItem, "queue_redraw", 3218959716 };
const EngineMethod kGetProcessFrames{ engine_class::Engine, "get_process_frames", 3905245786 };

} // namespace

// Finds the bind on first use. Threads that race here may each do the lookup and store their
// result, which does no harm as they ask for the same method. A null result is not remembered as a
// failure, so the next call tries again.
GDExtensionMethodBindPtr EngineMethod::bind() const {
	GDExtensionMethodBindPtr found = bind_.load(std::memory_order_acquire);
	if (found == nullptr) {
		const StringName method(name_);
		found = api.classdb_get_method_bind(class_name_.get().ptr(), method.ptr(), hash_);
		bind_.store(found, std::memory_order_release);
	}
	return found;
}

// If the object is null or the method is not found, result stays unwritten, so callers must
// initialize it beforehand.
void EngineMethod::call(GDExtensionObjectPtr object, const GDExtensionConstTypePtr *args, GDExtensionTypePtr result) const {
	if (object == nullptr) {
		return;
	}
	const GDExtensionMethodBindPtr method = bind();
	if (method == nullptr) {
		return;
	}
	api.object_method_bind_ptrcall(method, object, args, result);
}

Variant EngineMethod::call_variant(GDExtensionObjectPtr object, const GDExtensionConstVariantPtr *args, GDExtensionInt count) const {
	// A nil Variant for the engine to fill (it needs no release).
	Variant result;
	// The lookup is skipped for a null object, so a single test covers both a missing object and a
	// missing method.
	const GDExtensionMethodBindPtr method = object != nullptr ? bind() : nullptr;
	if (method == nullptr) {
		return result;
	}
	GDExtensionCallError error{};
	api.object_method_bind_call(method, object, args, count, result.ptr(), &error);
	if (error.error != GDEXTENSION_CALL_OK) {
		return Variant();
	}
	return result;
}

namespace {

// Pointers to the arguments, in order, after an optional leading one.
std::vector<GDExtensionConstVariantPtr> argument_pointers(const Variant *first, std::initializer_list<Variant> arguments) {
	// These pointers are borrowed: the leading Variant and the argument list must stay alive until
	// the call is over.
	std::vector<GDExtensionConstVariantPtr> pointers;
	pointers.reserve(arguments.size() + 1);
	if (first != nullptr) {
		pointers.push_back(first->ptr());
	}
	for (const Variant &argument : arguments) {
		pointers.push_back(argument.ptr());
	}
	return pointers;
}

} // namespace

namespace engine_method {

namespace {

// Calls a method whose result has the engine's pointer-call form Result.
template <typename Result>
Result call_returning(const EngineMethod &method, GDExtensionObjectPtr object, const GDExtensionConstTypePtr *args = nullptr) {
	// Value-initialized because call may return without writing; a null object thus gives false, 0
	// or a zero vector.
	Result result{};
	method.call(object, args, &result);
	return result;
}

} // namespace

bool object_is_class(GDExtensionObjectPtr object, const StringName &class_name) {
	const GDExtensionConstTypePtr args[1] = { class_name.ptr() };
	return call_returning<GDExtensionBool>(kObjectIsClass, object, args) != 0;
}

Variant object_get(GDExtensionObjectPtr object, const StringName &property) {
	const GDExtensionConstTypePtr args[1] = { property.ptr() };
	// Stays nil if the call is not made; otherwise the engine writes the property's value into it.
	Variant value;
	kObjectGet.call(object, args, value.ptr());
	return value;
}

void object_set(GDExtensionObjectPtr object, const StringName &property, const Variant &value) {
	const GDExtensionConstTypePtr args[2] = { property.ptr(), value.ptr() };
	kObjectSet.call(object, args, nullptr);
}

Variant object_call(GDExtensionObjectPtr object, const StringName &method, std::initializer_list<Variant> arguments) {
	// The method name travels as the first argument, so a call with two arguments passes three
	// pointers. The engine's call takes a variable number of arguments, which is why it goes
	// through call_variant.
	const Variant name(method);
	const std::vector<GDExtensionConstVariantPtr> pointers = argument_pointers(&name, arguments);
	return kObjectCall.call_variant(object, pointers.data(), static_cast<GDExtensionInt>(pointers.size()));
}

void object_notification(GDExtensionObjectPtr object, std::int32_t what, bool reversed) {
	// Pointer calls read integers as 64-bit values, so passing the address of the 32-bit what
	// would make the engine read past it.
	const std::int64_t engine_what = what;
	const GDExtensionBool engine_reversed = reversed ? 1 : 0;
	const GDExtensionConstTypePtr args[2] = { &engine_what, &engine_reversed };
	kObjectNotification.call(object, args, nullptr);
}

bool ref_counted_reference(GDExtensionObjectPtr object) {
	return call_returning<GDExtensionBool>(kReference, object) != 0;
}

// True means that the count has reached zero, after which it is up to the caller to destroy the
// object.
bool ref_counted_unreference(GDExtensionObjectPtr object) {
	return call_returning<GDExtensionBool>(kUnreference, object) != 0;
}

bool node_is_processing(GDExtensionObjectPtr node) {
	return call_returning<GDExtensionBool>(kIsProcessing, node) != 0;
}

void node_set_process(GDExtensionObjectPtr node, bool enable) {
	// The engine reads the argument through a pointer, so the bool is first stored in the engine's
	// own boolean type.
	const GDExtensionBool engine_enable = enable ? 1 : 0;
	const GDExtensionConstTypePtr args[1] = { &engine_enable };
	kSetProcess.call(node, args, nullptr);
}

Vector2 node_2d_get_global_position(GDExtensionObjectPtr node) {
	return call_returning<Vector2>(kGetGlobalPosition, node);
}

void canvas_item_queue_redraw(GDExtensionObjectPtr item) {
	kQueueRedraw.call(item, nullptr, nullptr);
}

std::uint64_t engine_get_process_frames() {
	// Fetched on the first call and kept for all later ones.
	static const GDExtensionObjectPtr engine = api.global_get_singleton(engine_class::Engine.get().ptr());
	return call_returning<std::uint64_t>(kGetProcessFrames, engine);
}

} // namespace engine_method

// Id 0 stands for no object and gives null without asking the engine; instance_id_of maps null
// back to 0.
GDExtensionObjectPtr object_from_instance_id(std::uint64_t id) {
	return id == 0 ? nullptr : api.object_get_instance_from_id(id);
}

std::uint64_t instance_id_of(GDExtensionObjectPtr object) {
	return object == nullptr ? 0 : api.object_get_instance_id(object);
}

bool has_script_method(GDExtensionObjectPtr object, const StringName &method) {
	return object != nullptr && api.object_has_script_method(object, method.ptr()) != 0;
}

// Unlike object_call, the method name is a parameter of its own, so the pointers hold just the
// arguments. Nil comes back for a null object and for a failed call alike.
Variant call_script_method(GDExtensionObjectPtr object, const StringName &method, std::initializer_list<Variant> arguments) {
	if (object == nullptr) {
		return Variant();
	}
	const std::vector<GDExtensionConstVariantPtr> pointers = argument_pointers(nullptr, arguments);
	// A nil Variant for the engine to fill (it needs no release).
	Variant result;
	GDExtensionCallError error{};
	api.object_call_script_method(object, method.ptr(), pointers.data(), static_cast<GDExtensionInt>(pointers.size()), result.ptr(), &error);
	if (error.error != GDEXTENSION_CALL_OK) {
		return Variant();
	}
	return result;
}

// Gives null for a null object. The cast needs the binding kept under library_token to be a
// Wrapped pointer.
Wrapped *instance_of(GDExtensionObjectPtr object) {
	if (object == nullptr) {
		return nullptr;
	}
	// Only objects of this library's classes carry its binding; asking with
	// null callbacks never creates one for other objects.
	return static_cast<Wrapped *>(api.object_get_instance_binding(object, library_token, nullptr));
}

} // namespace qm::bind
