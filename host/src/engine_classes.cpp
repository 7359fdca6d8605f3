// The engine classes the library reaches, with the method hashes of the
// 4.7 API, and what each method does in the stand-in.
#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"

namespace qm::host {
namespace {

// In the method table kNil also stands for a Variant of any type: object_set reads its second
// argument as a Variant, and object_get writes one.
constexpr VariantType kNil = GDEXTENSION_VARIANT_TYPE_NIL;
constexpr VariantType kBool = GDEXTENSION_VARIANT_TYPE_BOOL;
constexpr VariantType kInt = GDEXTENSION_VARIANT_TYPE_INT;
constexpr VariantType kFloat = GDEXTENSION_VARIANT_TYPE_FLOAT;
constexpr VariantType kString = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr VariantType kStringName = GDEXTENSION_VARIANT_TYPE_STRING_NAME;
constexpr VariantType kVector2 = GDEXTENSION_VARIANT_TYPE_VECTOR2;

// Each entry of p_args points to one argument's value. Nothing checks T here, so it must match the
// type the method table gives for that position.
template <class T>
const T &arg(const void *const *p_args, int p_index) {
	return *static_cast<const T *>(p_args[p_index]);
}

// A bool crosses a ptrcall as one byte, and any value but zero reads as true.
bool read_bool(const void *const *p_args, int p_index) {
	return *static_cast<const uint8_t *>(p_args[p_index]) != 0;
}

void write_bool(void *r_ret, bool p_value) {
	*static_cast<uint8_t *>(r_ret) = p_value ? 1 : 0;
}

// A property that isn't found gives a nil Variant. The result is assigned, not constructed, so
// r_ret must already hold a live Variant.
void object_get(HostObject *p_self, const void *const *p_args, void *r_ret) {
	*static_cast<Variant *>(r_ret) = get_property(*p_self, arg<StringName>(p_args, 0).utf8()).value_or(Variant());
}

void object_set(HostObject *p_self, const void *const *p_args, void *) {
	set_property(*p_self, arg<StringName>(p_args, 0).utf8(), arg<Variant>(p_args, 1));
}

// The vararg method "call" has to go through the Variant call path. A ptrcall only prints this
// error and leaves the return slot untouched.
void object_call(HostObject *, const void *const *, void *) {
	print_error_text("Validated call can't be used with vararg methods. This is a bug.");
}

void object_get_instance_id(HostObject *p_self, const void *const *, void *r_ret) {
	*static_cast<int64_t *>(r_ret) = static_cast<int64_t>(p_self->id);
}

// Assigns to r_ret, which must already hold a constructed String.
void object_get_class(HostObject *p_self, const void *const *, void *r_ret) {
	*static_cast<String *>(r_ret) = String(p_self->class_name());
}

void object_is_class(HostObject *p_self, const void *const *p_args, void *r_ret) {
	write_bool(r_ret, p_self->is_class(arg<StringName>(p_args, 0).utf8()));
}

// Integers arrive as 64 bits in a ptrcall and are narrowed here to the 32 bits of a notification
// code.
void object_notification(HostObject *p_self, const void *const *p_args, void *) {
	deliver_notification(*p_self, static_cast<int32_t>(arg<int64_t>(p_args, 0)), read_bool(p_args, 1));
}

void ref_init_ref(HostObject *p_self, const void *const *, void *r_ret) {
	write_bool(r_ret, init_reference_object(*p_self));
}

void ref_reference(HostObject *p_self, const void *const *, void *r_ret) {
	write_bool(r_ret, reference_object(*p_self));
}

void ref_unreference(HostObject *p_self, const void *const *, void *r_ret) {
	write_bool(r_ret, unreference_object(*p_self));
}

// Widened to 64 bits, the size in which a ptrcall returns integers.
void ref_get_reference_count(HostObject *p_self, const void *const *, void *r_ret) {
	*static_cast<int64_t *>(r_ret) = p_self->refcount;
}

void node_set_process(HostObject *p_self, const void *const *p_args, void *) {
	p_self->processing = read_bool(p_args, 0);
}

void node_is_processing(HostObject *p_self, const void *const *, void *r_ret) {
	write_bool(r_ret, p_self->processing);
}

// Nothing is drawn here. Each call adds one to a counter on the object, so repeated requests are
// not merged.
void canvas_item_queue_redraw(HostObject *p_self, const void *const *, void *) {
	++p_self->redraw_requests;
}

// Returns the stored position as it is, without working it out from any parent.
void node2d_get_global_position(HostObject *p_self, const void *const *, void *r_ret) {
	*static_cast<Vector2 *>(r_ret) = p_self->global_position;
}

// The frame count belongs to the whole host, so the object it is called on plays no part.
void engine_get_process_frames(HostObject *, const void *const *, void *r_ret) {
	*static_cast<int64_t *>(r_ret) = static_cast<int64_t>(process_frames());
}

// An empty p_return means the method returns nothing. Check has_return rather than return_type,
// since kNil is stored in both cases: "get" has has_return true with kNil for a Variant, while
// "set" has it false with kNil as filler.
EngineMethod method(std::string p_name, uint32_t p_hash, std::vector<VariantType> p_args, std::optional<VariantType> p_return, bool p_const, EnginePtrCall p_call) {
	EngineMethod m;
	m.name = std::move(p_name);
	m.hash = p_hash;
	m.argument_types = std::move(p_args);
	m.has_return = p_return.has_value();
	m.return_type = p_return.value_or(kNil);
	m.is_const = p_const;
	m.ptrcall = p_call;
	return m;
}

// A virtual has no ptrcall, so calling it through its bind with a ptrcall is reported as an error.
// The flag is what lets find_engine_virtual ask the extension for an implementation.
EngineMethod virtual_method(std::string p_name, uint32_t p_hash, std::vector<VariantType> p_args) {
	EngineMethod m = method(std::move(p_name), p_hash, std::move(p_args), std::nullopt, false, nullptr);
	m.is_virtual = true;
	return m;
}

std::vector<EngineClass> build_engine_classes() {
	std::vector<EngineClass> classes;
	// Built apart from the list because the vararg flag has to be set after the helper returns.
	EngineMethod call = method("call", 3400424181u, {kStringName}, kNil, false, object_call);
	call.is_vararg = true;
	classes.push_back(EngineClass{"Object", "", false, true, {
		method("get", 2760726917u, {kStringName}, kNil, true, object_get),
		method("set", 3776071444u, {kStringName, kNil}, std::nullopt, false, object_set),
		call,
		method("get_instance_id", 3905245786u, {}, kInt, true, object_get_instance_id),
		method("get_class", 201670096u, {}, kString, true, object_get_class),
		method("is_class", 2619796661u, {kStringName}, kBool, true, object_is_class),
		method("notification", 4023243586u, {kInt, kBool}, std::nullopt, false, object_notification),
	}});
	classes.push_back(EngineClass{"RefCounted", "Object", true, true, {
		method("init_ref", 2240911060u, {}, kBool, false, ref_init_ref),
		method("reference", 2240911060u, {}, kBool, false, ref_reference),
		method("unreference", 2240911060u, {}, kBool, false, ref_unreference),
		method("get_reference_count", 3905245786u, {}, kInt, true, ref_get_reference_count),
	}});
	classes.push_back(EngineClass{"Node", "Object", false, true, {
		method("set_process", 2586408642u, {kBool}, std::nullopt, false, node_set_process),
		method("is_processing", 36873697u, {}, kBool, true, node_is_processing),
		virtual_method("_process", 373806689u, {kFloat}),
		virtual_method("_ready", 3218959716u, {}),
	}});
	classes.push_back(EngineClass{"CanvasItem", "Node", false, false, {
		method("queue_redraw", 3218959716u, {}, std::nullopt, false, canvas_item_queue_redraw),
	}});
	classes.push_back(EngineClass{"Node2D", "CanvasItem", false, true, {
		method("get_global_position", 3341600327u, {}, kVector2, true, node2d_get_global_position),
	}});
	// Registered as a class the class database can instantiate, but a
	// singleton: scripts reach its one object by the class name.
	classes.push_back(EngineClass{"Engine", "Object", false, true, {
		method("get_process_frames", 3905245786u, {}, kInt, true, engine_get_process_frames),
	}, true});
	// Owners are set only once the list is complete. Each push_back above may move the classes to
	// new memory, which would leave earlier pointers dangling.
	for (EngineClass &cls : classes) {
		for (EngineMethod &m : cls.methods) {
			m.owner = &cls;
		}
	}
	// Returning the vector keeps its heap storage, so the owner pointers hold. A copy of it would
	// have owners pointing into the source.
	return classes;
}

// Built on first use and never changed or reset, so pointers to its classes and methods stay valid
// across hosts. Method binds are such pointers.
const std::vector<EngineClass> &engine_classes() {
	static const std::vector<EngineClass> classes = build_engine_classes();
	return classes;
}

} // namespace

const EngineClass *find_engine_class(const std::string &p_name) {
	for (const EngineClass &cls : engine_classes()) {
		if (cls.name == p_name) {
			return &cls;
		}
	}
	return nullptr;
}

// Starting from native_base lets an extension class name work too. The nearest declaration wins,
// and the walk ends after Object, whose parent is empty.
const EngineMethod *find_engine_method(const std::string &p_class, const std::string &p_method) {
	for (const EngineClass *cls = native_base(p_class); cls != nullptr; cls = find_engine_class(cls->parent)) {
		for (const EngineMethod &m : cls->methods) {
			if (m.name == p_method) {
				return &m;
			}
		}
	}
	return nullptr;
}

// Finds the extension's implementation of a virtual and remembers the answer on the object, so the
// library is asked at most once for each object and method name.
GDExtensionClassCallVirtual find_engine_virtual(HostObject &p_object, const std::string &p_method) {
	// Returns before the cache is touched, so a lookup made before object_set_instance doesn't
	// leave a stale "not found" behind.
	if (p_object.extension == nullptr) {
		return nullptr;
	}
	auto cached = p_object.virtual_lookups.find(p_method);
	if (cached == p_object.virtual_lookups.end()) {
		GDExtensionClassCallVirtual found = nullptr;
		const EngineMethod *declared = find_engine_method(p_object.native->name, p_method);
		const GDExtensionClassCreationInfo6 &info = p_object.extension->info;
		// Only virtuals in the table are asked for. On a Node2D object "_process" is found in Node
		// and passed on with its hash, while "queue_redraw" is not virtual and gives null.
		if (declared != nullptr && declared->is_virtual && info.get_virtual_func != nullptr) {
			StringName name(p_method);
			found = info.get_virtual_func(info.class_userdata, &name, declared->hash);
		}
		// A null answer is stored too, so a missing override isn't asked for again.
		cached = p_object.virtual_lookups.emplace(p_method, found).first;
	}
	return cached->second;
}

// Returns false when there is no override, and r_ret is then left as it was.
bool call_engine_virtual(HostObject &p_object, const std::string &p_method, const void *const *p_args, void *r_ret) {
	GDExtensionClassCallVirtual found = find_engine_virtual(p_object, p_method);
	if (found == nullptr) {
		return false;
	}
	// The library gets its own instance pointer, the one set by object_set_instance, and not the
	// host object.
	found(p_object.instance, p_args, r_ret);
	return true;
}

} // namespace qm::host
