// Registration of the library's classes with the engine's class database:
// the creation record, the per-class callbacks, method and constant binding,
// engine virtual overrides, and unregistration at shutdown.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "qm_bind/method_bind.hpp"
#include "qm_bind/wrapped.hpp"

namespace qm::bind {

// The name under which the engine receives an enumeration, derived from its
// qualified C++ name: split at "::" (empty parts dropped); with more than two
// parts the last two are joined with ".", otherwise all of them are.
std::string enumeration_name(std::string_view qualified_name);

template <typename Enum>
struct EnumName;

// Object::NOTIFICATION_POSTINITIALIZE of the engine API.
inline constexpr std::int32_t kNotificationPostinitialize = 0;

struct VirtualOverride {
	const char *name;
	std::uint32_t hash;
	GDExtensionClassCallVirtual call;
};

// The creation record's callbacks that are the same for every class.
struct CommonCallbacks {
	static GDExtensionBool set(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr);
	static GDExtensionBool get(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionVariantPtr);
	static const GDExtensionPropertyInfo *get_property_list(GDExtensionClassInstancePtr instance, uint32_t *r_count);
	static void free_property_list(GDExtensionClassInstancePtr instance, const GDExtensionPropertyInfo *list, uint32_t count);
	static GDExtensionBool property_can_revert(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr);
	static GDExtensionBool property_get_revert(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionVariantPtr);
	static GDExtensionBool validate_property(GDExtensionClassInstancePtr, GDExtensionPropertyInfo *);
	static void notification(GDExtensionClassInstancePtr instance, int32_t what, GDExtensionBool reversed);
	static void to_string(GDExtensionClassInstancePtr instance, GDExtensionBool *r_is_valid, GDExtensionStringPtr out);
	static GDExtensionClassInstancePtr recreate_instance(void *, GDExtensionObjectPtr);
	static GDExtensionClassCallVirtual get_virtual(void *class_userdata, GDExtensionConstStringNamePtr name, uint32_t hash);
	static const GDExtensionInstanceBindingCallbacks binding_callbacks;
};

template <typename T>
class ClassBinder;

class ClassDB {
public:
	// The level that the engine is initialising; classes are filed under it.
	static GDExtensionInitializationLevel current_level;

	template <typename T>
	static void register_class(bool is_abstract, std::vector<VirtualOverride> virtuals = {});

	// Unregisters the classes of a level, last registered first.
	static void unregister_level(GDExtensionInitializationLevel level);

	static void bind_method(const StringName &class_name, const char *name, const char *const *argument_names, const MethodSignature &signature, GDExtensionClassMethodCall call, GDExtensionClassMethodPtrCall ptrcall, std::uint32_t flags);
	static void bind_integer_constant(const StringName &class_name, const std::string &enum_name, const char *name, std::int64_t value);

private:
	struct ClassRecord {
		const StaticName *name;
		const StaticName *parent;
		GDExtensionInitializationLevel level;
		std::vector<VirtualOverride> virtuals;
	};

	static void add_class(const StaticName &name, const StaticName &parent, bool is_abstract, GDExtensionClassCreateInstance3 create, GDExtensionClassFreeInstance free, std::vector<VirtualOverride> virtuals);
	static const ClassRecord *find(const void *class_userdata);
	static std::vector<ClassRecord> &records();

	template <typename T>
	static GDExtensionObjectPtr create_instance(void *, GDExtensionBool notify_postinitialize) {
		GDExtensionObjectPtr object = api.classdb_construct_object3(T::parent_class_name().get().ptr());
		T *instance = new (api.mem_alloc2(sizeof(T), false)) T();
		instance->owner_ = object;
		api.object_set_instance(object, T::class_name().get().ptr(), static_cast<Wrapped *>(instance));
		api.object_set_instance_binding(object, library_token, static_cast<Wrapped *>(instance), &CommonCallbacks::binding_callbacks);
		if (notify_postinitialize) {
			// Through the engine, so that the engine object (a Node leaves its
			// in-constructor state on it) and then the instance receive it.
			engine_method::object_notification(object, kNotificationPostinitialize, false);
		}
		return object;
	}

	template <typename T>
	static void free_instance(void *, GDExtensionClassInstancePtr instance) {
		if (instance == nullptr) {
			return;
		}
		T *typed = static_cast<T *>(static_cast<Wrapped *>(instance));
		typed->~T();
		api.mem_free2(typed, false);
	}

	friend struct CommonCallbacks;
};

// What a class's bind function uses to declare its script API.
template <typename T>
class ClassBinder {
public:
	template <auto Function, std::size_t N>
	void static_method(const char *name, const char *const (&argument_names)[N]) {
		static_assert(MethodThunk<Function>::is_static && MethodThunk<Function>::arity == N);
		add<Function>(name, argument_names, GDEXTENSION_METHOD_FLAG_STATIC);
	}
	template <auto Function>
	void static_method(const char *name) {
		static_assert(MethodThunk<Function>::is_static && MethodThunk<Function>::arity == 0);
		add<Function>(name, nullptr, GDEXTENSION_METHOD_FLAG_STATIC);
	}
	template <auto Method, std::size_t N>
	void method(const char *name, const char *const (&argument_names)[N]) {
		static_assert(!MethodThunk<Method>::is_static && MethodThunk<Method>::arity == N);
		add<Method>(name, argument_names, instance_flags<Method>());
	}
	template <auto Method>
	void method(const char *name) {
		static_assert(!MethodThunk<Method>::is_static && MethodThunk<Method>::arity == 0);
		add<Method>(name, nullptr, instance_flags<Method>());
	}

	// A member of an enumeration declared in the class.
	template <typename Enum>
	void constant(const char *name, Enum value) {
		static const std::string enum_name = enumeration_name(EnumName<Enum>::qualified);
		ClassDB::bind_integer_constant(T::class_name(), enum_name, name, static_cast<std::int64_t>(value));
	}
	// A constant outside any enumeration.
	void plain_constant(const char *name, std::int64_t value) {
		ClassDB::bind_integer_constant(T::class_name(), std::string(), name, value);
	}

private:
	template <auto Method>
	static constexpr std::uint32_t instance_flags() {
		return GDEXTENSION_METHOD_FLAG_NORMAL | (FunctionTraits<decltype(Method)>::is_const ? GDEXTENSION_METHOD_FLAG_CONST : 0);
	}

	template <auto Function>
	void add(const char *name, const char *const *argument_names, std::uint32_t flags) {
		using Thunk = MethodThunk<Function>;
		ClassDB::bind_method(T::class_name(), name, argument_names, Thunk::signature(), &Thunk::call, &Thunk::ptrcall, flags);
	}
};

template <typename T>
void ClassDB::register_class(bool is_abstract, std::vector<VirtualOverride> virtuals) {
	add_class(T::class_name(), T::parent_class_name(), is_abstract, &create_instance<T>, &free_instance<T>, std::move(virtuals));
	static bool bound = false;
	if (!bound) {
		bound = true;
		ClassBinder<T> binder;
		T::bind_methods(binder);
	}
}

// The engine's virtual-call entry for an override, with the API hash of the
// virtual's signature.
template <auto Method>
VirtualOverride virtual_override(const char *name, std::uint32_t hash) {
	return { name, hash, &MethodThunk<Method>::virtual_call };
}

} // namespace qm::bind

// Names an enumeration for constant binding by its qualified C++ name.
#define QM_BIND_ENUM(m_enum) \
	template <> \
	struct qm::bind::EnumName<m_enum> { \
		static constexpr const char *qualified = #m_enum; \
	};
