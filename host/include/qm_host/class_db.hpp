// The stand-in's class database: the few engine classes the library uses,
// with their method binds, and the extension classes the library registers.
#pragma once

#include "qm_host/values.hpp"

#include <qm_bind/gdextension_interface.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::host {

struct HostObject;

// ---- engine classes

using EnginePtrCall = void (*)(HostObject *p_self, const void *const *p_args, void *r_ret);

struct EngineMethod {
	std::string name;
	uint32_t hash = 0;
	std::vector<VariantType> argument_types;
	bool has_return = false;
	VariantType return_type = GDEXTENSION_VARIANT_TYPE_NIL; // NIL with has_return: a Variant
	bool is_const = false;
	bool is_vararg = false;
	bool is_virtual = false;
	EnginePtrCall ptrcall = nullptr;
	const struct EngineClass *owner = nullptr;
};

struct EngineClass {
	std::string name;
	std::string parent; // empty for Object
	bool ref_counted = false;
	bool instantiable = true; // false for a class the engine registers as abstract
	std::vector<EngineMethod> methods;
	bool singleton = false; // scripts reach its one object by the class name
};

const EngineClass *find_engine_class(const std::string &p_name);
const EngineMethod *find_engine_method(const std::string &p_class, const std::string &p_method); // searches ancestors
// The override of an engine virtual in the object's extension class, or
// null; asked of the extension once per object and method, as the engine does.
GDExtensionClassCallVirtual find_engine_virtual(HostObject &p_object, const std::string &p_method);
// Calls the override when there is one; false when there is none.
bool call_engine_virtual(HostObject &p_object, const std::string &p_method, const void *const *p_args, void *r_ret);

// ---- extension classes

struct PropertyDescription {
	VariantType type = GDEXTENSION_VARIANT_TYPE_NIL;
	std::string name;
	std::string class_name;
	uint32_t hint = 0;
	std::string hint_string;
	uint32_t usage = 0;

	bool operator==(const PropertyDescription &) const = default;
};

PropertyDescription describe_property(const GDExtensionPropertyInfo &p_info);

struct ExtensionMethod {
	std::string name;
	void *userdata = nullptr;
	GDExtensionClassMethodCall call = nullptr;
	GDExtensionClassMethodPtrCall ptrcall = nullptr;
	uint32_t flags = 0;
	bool has_return = false;
	PropertyDescription return_info;
	std::vector<PropertyDescription> arguments;
	std::vector<int32_t> argument_metadata;
	int32_t return_metadata = 0;
	std::vector<Variant> default_arguments;

	bool is_static() const { return flags & GDEXTENSION_METHOD_FLAG_STATIC; }
	bool is_const() const { return flags & GDEXTENSION_METHOD_FLAG_CONST; }
	bool is_vararg() const { return flags & GDEXTENSION_METHOD_FLAG_VARARG; }
};

struct ExtensionConstant {
	std::string enum_name; // as the library passed it
	std::string name;
	int64_t value = 0;
	bool bitfield = false;
};

struct ExtensionClass {
	std::string name;
	std::string parent;
	void *library = nullptr;
	GDExtensionClassCreationInfo6 info{};
	std::vector<ExtensionMethod> methods;
	std::vector<ExtensionConstant> constants;
	bool registered = true;

	bool is_abstract() const { return info.is_abstract; }
	const ExtensionMethod *find_method(const std::string &p_name) const;
};

// Registered classes in registration order.
std::vector<ExtensionClass *> registered_classes();
// Every class ever registered since the last reset, registered or not.
std::vector<const ExtensionClass *> all_extension_classes();
ExtensionClass *find_extension_class(const std::string &p_name);
bool class_exists(const std::string &p_name);
std::string parent_class(const std::string &p_name);
bool class_inherits(const std::string &p_class, const std::string &p_ancestor);
// The nearest engine class of a class (itself if it is one).
const EngineClass *native_base(const std::string &p_class);
// A method of an extension class or of its extension ancestors.
const ExtensionMethod *find_extension_method(const std::string &p_class, const std::string &p_method);

// Registration, with the engine's checks and error texts.
void register_extension_class(void *p_library, const std::string &p_name, const std::string &p_parent, const GDExtensionClassCreationInfo6 &p_info);
void register_extension_method(const std::string &p_class, const GDExtensionClassMethodInfo &p_info);
void register_extension_constant(const std::string &p_class, const std::string &p_enum, const std::string &p_name, int64_t p_value, bool p_bitfield);
void unregister_extension_class(const std::string &p_name);
// The classes unregistered since the last reset, in the order it happened.
std::vector<std::string> &unregistration_order();

// What a script that writes `p_class.new()` is told before it runs when it
// may not create one: the class is unknown, an engine singleton, or abstract
// as the script language sees it (an engine class registered as abstract,
// or an extension class registered abstract without a create callback).
// Empty when the script may try; an abstract extension class that has a
// create callback is refused only when the script runs (instantiate).
std::string script_new_refusal(const std::string &p_class);

// Builds an instance of a class by name as a script's "new()" does (with
// the post-initialisation notification; the interface's construct call
// builds one without it); null (with the engine's error) for an abstract
// or unknown class.
HostObject *instantiate(const std::string &p_class, bool p_notify_postinitialize = true);

void reset_classes();

} // namespace qm::host
