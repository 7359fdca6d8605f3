#include "qm_bind/object.hpp"

#include <vector>

#include "qm_bind/class_db.hpp"
#include "qm_bind/string.hpp"

namespace qm::bind {

namespace {

// Method hashes of the engine API that this library is built against.
const EngineMethod kObjectIsClass{ engine_class::Object, "is_class", 2619796661 };
const EngineMethod kReference{ engine_class::RefCounted, "reference", 2240911060 };
const EngineMethod kUnreference{ engine_class::RefCounted, "unreference", 2240911060 };
const EngineMethod kIsProcessing{ engine_class::Node, "is_processing", 36873697 };
const EngineMethod kGetGlobalPosition{ engine_class::Node2D, "get_global_position", 3341600327 };
const EngineMethod kQueueRedraw{ engine_class::CanvasItem, "queue_redraw", 3218959716 };
const EngineMethod kGetProcessFrames{ engine_class::Engine, "get_process_frames", 3905245786 };

} // namespace

GDExtensionMethodBindPtr EngineMethod::bind() const {
	GDExtensionMethodBindPtr found = bind_.load(std::memory_order_acquire);
	if (found == nullptr) {
		const StringName method(name_);
		found = api.classdb_get_method_bind(class_name_.get().ptr(), method.ptr(), hash_);
		bind_.store(found, std::memory_order_release);
	}
	return found;
}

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

namespace engine_method {

namespace {

// Calls a method whose result has the engine's pointer-call form Result.
template <typename Result>
Result call_returning(const EngineMethod &method, GDExtensionObjectPtr object, const GDExtensionConstTypePtr *args = nullptr) {
	Result result{};
	method.call(object, args, &result);
	return result;
}

} // namespace

bool object_is_class(GDExtensionObjectPtr object, const StringName &class_name) {
	const GDExtensionConstTypePtr args[1] = { class_name.ptr() };
	return call_returning<GDExtensionBool>(kObjectIsClass, object, args) != 0;
}

bool ref_counted_reference(GDExtensionObjectPtr object) {
	return call_returning<GDExtensionBool>(kReference, object) != 0;
}

bool ref_counted_unreference(GDExtensionObjectPtr object) {
	return call_returning<GDExtensionBool>(kUnreference, object) != 0;
}

bool node_is_processing(GDExtensionObjectPtr node) {
	return call_returning<GDExtensionBool>(kIsProcessing, node) != 0;
}

Vector2 node_2d_get_global_position(GDExtensionObjectPtr node) {
	return call_returning<Vector2>(kGetGlobalPosition, node);
}

void canvas_item_queue_redraw(GDExtensionObjectPtr item) {
	kQueueRedraw.call(item, nullptr, nullptr);
}

std::uint64_t engine_get_process_frames() {
	static const GDExtensionObjectPtr engine = api.global_get_singleton(engine_class::Engine.get().ptr());
	return call_returning<std::uint64_t>(kGetProcessFrames, engine);
}

} // namespace engine_method

bool has_script_method(GDExtensionObjectPtr object, const StringName &method) {
	return object != nullptr && api.object_has_script_method(object, method.ptr()) != 0;
}

Variant call_script_method(GDExtensionObjectPtr object, const StringName &method, std::initializer_list<Variant> arguments) {
	if (object == nullptr) {
		return Variant();
	}
	std::vector<GDExtensionConstVariantPtr> pointers;
	pointers.reserve(arguments.size());
	for (const Variant &argument : arguments) {
		pointers.push_back(argument.ptr());
	}
	// A nil Variant for the engine to fill (it needs no release).
	Variant result;
	GDExtensionCallError error{};
	api.object_call_script_method(object, method.ptr(), pointers.data(), static_cast<GDExtensionInt>(pointers.size()), result.ptr(), &error);
	if (error.error != GDEXTENSION_CALL_OK) {
		return Variant();
	}
	return result;
}

Wrapped *instance_of(GDExtensionObjectPtr object) {
	if (object == nullptr) {
		return nullptr;
	}
	// Only objects of this library's classes carry its binding; asking with
	// null callbacks never creates one for other objects.
	return static_cast<Wrapped *>(api.object_get_instance_binding(object, library_token, nullptr));
}

} // namespace qm::bind
