// Interface functions on objects and on the class database.
#include "interface_functions.hpp"

#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"

#include <new>

namespace qm::host::iface {
namespace {

// Reads the name without a null check, so callers must pass a real StringName.
std::string name_of(GDExtensionConstStringNamePtr p_name) {
	return static_cast<const StringName *>(p_name)->utf8();
}

// Drops const for the interface functions that take a const object; the two that use it only read.
HostObject *as_object(GDExtensionConstObjectPtr p_object) {
	return const_cast<HostObject *>(static_cast<const HostObject *>(p_object));
}

// The engine hands the object to a method bind as an object of the method's
// class without a check, so a bind called on another object (or on null)
// reads it as what it is not. The stand-in reports that misuse of the
// library's and does not make the call.
bool bind_fits(const EngineMethod &p_method, GDExtensionConstObjectPtr p_instance) {
	const HostObject *object = static_cast<const HostObject *>(p_instance);
	// A method with no owner set is treated as belonging to Object.
	const std::string owner = p_method.owner != nullptr ? p_method.owner->name : std::string("Object");
	if (object == nullptr) {
		print_error_text("Method '" + owner + "." + p_method.name + "' was called through its bind on a null object; a method bind takes an object of its class.");
		return false;
	}
	if (!object->is_class(owner)) {
		print_error_text("Method '" + owner + "." + p_method.name + "' was called through its bind on a " + object->class_name() + ", which is not a " + owner + "; a method bind takes an object of its class.");
		return false;
	}
	return true;
}

} // namespace

// Calls an engine method with Variant arguments. On a refusal the caller still gets a nil Variant
// along with the error code: a null instance gives INSTANCE_IS_NULL, an object of the wrong class
// INVALID_METHOD.
void object_method_bind_call(GDExtensionMethodBindPtr p_method_bind, GDExtensionObjectPtr p_instance, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_arg_count, GDExtensionUninitializedVariantPtr r_ret, GDExtensionCallError *r_error) {
	const auto *method = static_cast<const EngineMethod *>(p_method_bind);
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	Variant result;
	if (bind_fits(*method, p_instance)) {
		result = call_engine_method(*method, *static_cast<HostObject *>(p_instance), reinterpret_cast<const Variant *const *>(p_args), p_arg_count, error);
	} else {
		error.error = p_instance == nullptr ? GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL : GDEXTENSION_CALL_ERROR_INVALID_METHOD;
	}
	// The return slot is raw memory, so the result is constructed in place instead of assigned.
	// This happens on failure as well, so the caller can always destroy it.
	new (r_ret) Variant(std::move(result));
	if (r_error != nullptr) {
		*r_error = error;
	}
}

// This call has no error code to return. A refusal is only printed, and r_ret keeps whatever it
// held.
void object_method_bind_ptrcall(GDExtensionMethodBindPtr p_method_bind, GDExtensionObjectPtr p_instance, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	const auto *method = static_cast<const EngineMethod *>(p_method_bind);
	// True of virtual methods, which are built without one.
	if (method->ptrcall == nullptr) {
		print_error_text("Method '" + method->name + "' has no ptrcall.");
		return;
	}
	if (!bind_fits(*method, p_instance)) {
		return;
	}
	method->ptrcall(static_cast<HostObject *>(p_instance), p_args, r_ret);
}

void object_destroy(GDExtensionObjectPtr p_o) {
	destroy_object(static_cast<HostObject *>(p_o));
}

// The Engine object is the one singleton known here; any other name prints an error and gives
// null.
GDExtensionObjectPtr global_get_singleton(GDExtensionConstStringNamePtr p_name) {
	const std::string name = name_of(p_name);
	if (name == "Engine") {
		return &engine_singleton();
	}
	print_error_text("Failed to retrieve non-existent singleton '" + name + "'.");
	return nullptr;
}

// Each token has its own binding on an object, made on the first request and returned again
// afterwards. Passing null callbacks makes this a pure lookup that gives null when there is none.
void *object_get_instance_binding(GDExtensionObjectPtr p_o, void *p_token, const GDExtensionInstanceBindingCallbacks *p_callbacks) {
	HostObject *object = static_cast<HostObject *>(p_o);
	for (const InstanceBinding &binding : object->bindings) {
		if (binding.token == p_token) {
			return binding.binding;
		}
	}
	if (p_callbacks == nullptr || p_callbacks->create_callback == nullptr) {
		return nullptr;
	}
	// The binding is stored only after the callback returns, so the callback must not ask for the
	// same token on this object: it would not be found and a second one would be made.
	void *created = p_callbacks->create_callback(p_token, object);
	// The callbacks are stored by value, so the caller's structure need not outlive this call.
	object->bindings.push_back(InstanceBinding{p_token, created, *p_callbacks});
	return created;
}

// Meant for the binder on a new object, as in the engine: the first slot
// is taken unless it holds a binding already, whatever its token.
void object_set_instance_binding(GDExtensionObjectPtr p_o, void *p_token, void *p_binding, const GDExtensionInstanceBindingCallbacks *p_callbacks) {
	HostObject *object = static_cast<HostObject *>(p_o);
	if (!object->bindings.empty() && object->bindings[0].binding != nullptr) {
		print_error_text("Condition \"_instance_bindings != nullptr && _instance_bindings[0].binding != nullptr\" is true.");
		return;
	}
	// Null callbacks become a structure with every callback null.
	const GDExtensionInstanceBindingCallbacks callbacks = p_callbacks ? *p_callbacks : GDExtensionInstanceBindingCallbacks{};
	// A list that isn't empty here has a null binding in its first slot, which is then
	// overwritten.
	if (object->bindings.empty()) {
		object->bindings.emplace_back();
	}
	object->bindings[0] = InstanceBinding{p_token, p_binding, callbacks};
}

// Ties the library's instance to a host object. Both checks come before any change, so a refused
// call leaves the object as it was.
void object_set_instance(GDExtensionObjectPtr p_o, GDExtensionConstStringNamePtr p_classname, GDExtensionClassInstancePtr p_instance) {
	HostObject *object = static_cast<HostObject *>(p_o);
	const std::string name = name_of(p_classname);
	const ExtensionClass *cls = find_extension_class(name);
	if (cls == nullptr) {
		print_error_text("Parameter \"extension\" is null.");
		return;
	}
	// The extension class must descend from the object's native class. A class extending Node
	// can't be set on a Node2D object, as its chain of Node and Object never reaches Node2D.
	if (!class_inherits(name, object->native->name)) {
		print_error_text("Class '" + name + "' does not extend '" + object->native->name + "'.");
		return;
	}
	// These two go together: find_engine_virtual looks up callbacks through the class record, and
	// call_engine_virtual passes them the instance.
	object->extension = cls;
	object->instance = p_instance;
}

GDExtensionObjectPtr object_get_instance_from_id(GDObjectInstanceID p_instance_id) {
	return object_from_id(p_instance_id);
}

GDObjectInstanceID object_get_instance_id(GDExtensionConstObjectPtr p_object) {
	return as_object(p_object)->id;
}

// Looks at script methods alone; methods of the engine or the extension class don't count.
GDExtensionBool object_has_script_method(GDExtensionConstObjectPtr p_object, GDExtensionConstStringNamePtr p_method) {
	return as_object(p_object)->script_methods.count(name_of(p_method)) != 0;
}

// Calls a script method by name. Each path constructs exactly one Variant in the raw return slot,
// nil when the method is missing.
void object_call_script_method(GDExtensionObjectPtr p_object, GDExtensionConstStringNamePtr p_method, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_argument_count, GDExtensionUninitializedVariantPtr r_return, GDExtensionCallError *r_error) {
	HostObject *object = static_cast<HostObject *>(p_object);
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	auto found = object->script_methods.find(name_of(p_method));
	if (found == object->script_methods.end()) {
		error.error = GDEXTENSION_CALL_ERROR_INVALID_METHOD;
		new (r_return) Variant();
	} else {
		std::vector<Variant> args;
		for (GDExtensionInt i = 0; i < p_argument_count; ++i) {
			args.push_back(*static_cast<const Variant *>(p_args[i]));
		}
		// Called through a copy, so the function stays alive even if the call replaces or removes
		// its own entry in script_methods.
		ScriptMethod method = found->second;
		new (r_return) Variant(method(*object, args, error));
	}
	if (r_error != nullptr) {
		*r_error = error;
	}
}

// A Ref is read as a slot holding a single object pointer.
GDExtensionObjectPtr ref_get_object(GDExtensionConstRefPtr p_ref) {
	return *static_cast<HostObject *const *>(p_ref);
}

// Makes the Ref hold another object, or none when p_object is null. Setting the object it already
// holds changes no count.
void ref_set_object(GDExtensionRefPtr p_ref, GDExtensionObjectPtr p_object) {
	auto &slot = *static_cast<HostObject **>(p_ref);
	HostObject *object = static_cast<HostObject *>(p_object);
	if (slot == object) {
		return;
	}
	HostObject *old = slot;
	// The slot is updated and the new object referenced before the old one is released. The
	// release may destroy the old object, and by then the Ref no longer points at it; a new object
	// kept alive only by the old one also survives.
	slot = object;
	// The engine's Ref::reference_ptr: the new object through init_ref.
	if (object != nullptr && !init_reference_object(*object)) {
		// An object that refuses the reference isn't held, so the Ref ends up empty. The old one
		// is still released below.
		slot = nullptr;
	}
	if (old != nullptr) {
		release_object(old);
	}
}

// The class database's instantiation without the post-initialisation
// notification: an unknown or abstract class gives null with its error.
GDExtensionObjectPtr classdb_construct_object3(GDExtensionConstStringNamePtr p_classname) {
	return instantiate(name_of(p_classname), false);
}

// The bind returned is a pointer into the engine class table, so the library neither frees it nor
// loses it when the host is reset.
GDExtensionMethodBindPtr classdb_get_method_bind(GDExtensionConstStringNamePtr p_classname, GDExtensionConstStringNamePtr p_methodname, GDExtensionInt p_hash) {
	const std::string cls = name_of(p_classname);
	const std::string method = name_of(p_methodname);
	// The class check comes first because find_engine_method would accept an extension class name
	// too. Inherited methods are found: "queue_redraw" asked of Node2D gives the one in
	// CanvasItem.
	const EngineMethod *found = find_engine_class(cls) ? find_engine_method(cls, method) : nullptr;
	if (found == nullptr) {
		print_error_text("Parameter \"mb\" is null.");
		return nullptr;
	}
	// The hash comes in as a 64-bit integer but the table holds 32 bits, so only the low half is
	// compared. A mismatch is refused, as the method's signature may differ from the one the
	// library was built for.
	if (found->hash != static_cast<uint32_t>(p_hash)) {
		print_error_text("Method '" + cls + "." + method + "' has changed and no compatibility fallback has been provided. Please open an issue.");
		return nullptr;
	}
	return found;
}

// The creation info is read through the pointer, so it must not be null. It is copied into the
// class record, but the functions and userdata it points to must stay valid while the class is in
// use.
void classdb_register_extension_class6(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name, GDExtensionConstStringNamePtr p_parent_class_name, const GDExtensionClassCreationInfo6 *p_extension_funcs) {
	register_extension_class(p_library, name_of(p_class_name), name_of(p_parent_class_name), *p_extension_funcs);
}

// The library token is ignored here, and the class is found by name alone.
void classdb_register_extension_class_method(GDExtensionClassLibraryPtr, GDExtensionConstStringNamePtr p_class_name, const GDExtensionClassMethodInfo *p_method_info) {
	register_extension_method(name_of(p_class_name), *p_method_info);
}

void classdb_register_extension_class_integer_constant(GDExtensionClassLibraryPtr, GDExtensionConstStringNamePtr p_class_name, GDExtensionConstStringNamePtr p_enum_name, GDExtensionConstStringNamePtr p_constant_name, GDExtensionInt p_constant_value, GDExtensionBool p_is_bitfield) {
	register_extension_constant(name_of(p_class_name), name_of(p_enum_name), name_of(p_constant_name), p_constant_value, p_is_bitfield != 0);
}

// The library gets no result back. A refusal, such as for a class that others still extend, shows
// up only as a printed error, and the class stays registered.
void classdb_unregister_extension_class(GDExtensionClassLibraryPtr, GDExtensionConstStringNamePtr p_class_name) {
	unregister_extension_class(name_of(p_class_name));
}

} // namespace qm::host::iface
