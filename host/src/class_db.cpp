/*
 * Keeps the classes that an extension registers and answers questions about class names across
 * these and the engine's built-in table. The inheritance walks step through parent_class, which
 * looks in both places, so a chain passes from extension classes into engine ones without the
 * caller noticing. Registration calls check their input first and, on a refusal, print an error
 * and leave the registry as it was. Unregistering only marks a record and empties it. Records are
 * freed by reset_classes alone, which must therefore run once no object points at one.
 */
#include "qm_host/class_db.hpp"

#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"

#include <algorithm>
#include <cctype>

namespace qm::host {
namespace {

// Records are held through unique_ptr so their addresses stay put when the vector grows. Objects
// keep a plain pointer to their record, and storing the records by value would leave those
// dangling at the next registration.
std::vector<std::unique_ptr<ExtensionClass>> &extension_storage() {
	static std::vector<std::unique_ptr<ExtensionClass>> storage;
	return storage;
}

// A null name and an empty name both come out as an empty string.
std::string name_text(const GDExtensionStringNamePtr p_name) {
	return p_name == nullptr ? std::string() : static_cast<const StringName *>(p_name)->utf8();
}

// Bytes with the high bit set are let through undecoded, so UTF-8 letters are allowed. The casts
// to unsigned char matter because the cctype functions are undefined for negative values. For
// example, "_a2" passes, while "2a", "a-b" and the empty string do not.
bool is_identifier(const std::string &p_text) {
	if (p_text.empty() || std::isdigit(static_cast<unsigned char>(p_text[0]))) {
		return false;
	}
	return std::all_of(p_text.begin(), p_text.end(), [](char c) {
		return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (static_cast<unsigned char>(c) & 0x80);
	});
}

} // namespace

// Copies the text out of the caller's structure, so the description stays usable after that
// structure is gone.
PropertyDescription describe_property(const GDExtensionPropertyInfo &p_info) {
	PropertyDescription out;
	out.type = p_info.type;
	out.name = name_text(p_info.name);
	out.class_name = name_text(p_info.class_name);
	out.hint = p_info.hint;
	// The hint is a String rather than a StringName, so it can't go through name_text and needs
	// its own null check.
	out.hint_string = p_info.hint_string == nullptr ? std::string() : static_cast<const String *>(p_info.hint_string)->utf8();
	out.usage = p_info.usage;
	return out;
}

// The result points into the methods list. Don't keep it across a later method registration or the
// unregistration of the class, which clears the list.
const ExtensionMethod *ExtensionClass::find_method(const std::string &p_name) const {
	for (const ExtensionMethod &method : methods) {
		if (method.name == p_name) {
			return &method;
		}
	}
	return nullptr;
}

// Returns a snapshot in registration order, so the caller may unregister classes while looping
// over it.
std::vector<ExtensionClass *> registered_classes() {
	std::vector<ExtensionClass *> out;
	for (auto &cls : extension_storage()) {
		if (cls->registered) {
			out.push_back(cls.get());
		}
	}
	return out;
}

// Unlike registered_classes, this also returns the records of classes that were unregistered.
std::vector<const ExtensionClass *> all_extension_classes() {
	std::vector<const ExtensionClass *> out;
	for (auto &cls : extension_storage()) {
		out.push_back(cls.get());
	}
	return out;
}

// Skips unregistered records. When a name is registered again after removal, storage holds two
// records with that name and the live one is found.
ExtensionClass *find_extension_class(const std::string &p_name) {
	for (auto &cls : extension_storage()) {
		if (cls->registered && cls->name == p_name) {
			return cls.get();
		}
	}
	return nullptr;
}

bool class_exists(const std::string &p_name) {
	return find_engine_class(p_name) != nullptr || find_extension_class(p_name) != nullptr;
}

// Gives an empty string both for a root class and for an unknown name. The walks below use that as
// their end mark.
std::string parent_class(const std::string &p_name) {
	if (const ExtensionClass *cls = find_extension_class(p_name)) {
		return cls->parent;
	}
	if (const EngineClass *cls = find_engine_class(p_name)) {
		return cls->parent;
	}
	return {};
}

// A name counts as inheriting from itself. The loop ends because a parent must exist before its
// child is registered and can't be unregistered while the child remains, so no cycle can form.
bool class_inherits(const std::string &p_class, const std::string &p_ancestor) {
	for (std::string name = p_class; !name.empty(); name = parent_class(name)) {
		if (name == p_ancestor) {
			return true;
		}
	}
	return false;
}

// An engine class is its own native base. For an extension class on top of Node2D, the first step
// finds no engine class and the second returns Node2D.
const EngineClass *native_base(const std::string &p_class) {
	for (std::string name = p_class; !name.empty(); name = parent_class(name)) {
		if (const EngineClass *cls = find_engine_class(name)) {
			return cls;
		}
	}
	return nullptr;
}

// The class nearest to p_class wins. The walk stops at the first engine class, since
// find_extension_class gives null for it.
const ExtensionMethod *find_extension_method(const std::string &p_class, const std::string &p_method) {
	for (const ExtensionClass *cls = find_extension_class(p_class); cls != nullptr; cls = find_extension_class(cls->parent)) {
		if (const ExtensionMethod *method = cls->find_method(p_method)) {
			return method;
		}
	}
	return nullptr;
}

void register_extension_class(void *p_library, const std::string &p_name, const std::string &p_parent, const GDExtensionClassCreationInfo6 &p_info) {
	if (!is_identifier(p_name)) {
		print_error_text("Attempt to register extension class '" + p_name + "', which is not a valid class identifier.");
		return;
	}
	// Engine names count as taken too, so an extension can't hide a built-in class.
	if (class_exists(p_name)) {
		print_error_text("Attempt to register extension class '" + p_name + "', which appears to be already registered.");
		return;
	}
	// Base classes must be registered before the classes derived from them. This also refuses a
	// class named as its own parent, as it doesn't exist yet.
	if (!class_exists(p_parent)) {
		print_error_text("Attempt to register an extension class '" + p_name + "' using non-existing parent class '" + p_parent + "'.");
		return;
	}
	auto cls = std::make_unique<ExtensionClass>();
	cls->name = p_name;
	cls->parent = p_parent;
	cls->library = p_library;
	cls->info = p_info;
	extension_storage().push_back(std::move(cls));
}

void register_extension_method(const std::string &p_class, const GDExtensionClassMethodInfo &p_info) {
	ExtensionClass *cls = find_extension_class(p_class);
	const std::string name = name_text(p_info.name);
	if (cls == nullptr) {
		print_error_text("Attempt to register extension method '" + name + "' for unexisting class '" + p_class + "'.");
		return;
	}
	if (cls->find_method(name) != nullptr) {
		print_error_text("Method already bound '" + p_class + "::" + name + "'.");
		return;
	}
	ExtensionMethod method;
	method.name = name;
	method.userdata = p_info.method_userdata;
	method.call = p_info.call_func;
	method.ptrcall = p_info.ptrcall_func;
	method.flags = p_info.method_flags;
	method.has_return = p_info.has_return_value;
	if (p_info.has_return_value && p_info.return_value_info != nullptr) {
		method.return_info = describe_property(*p_info.return_value_info);
	}
	method.return_metadata = p_info.return_value_metadata;
	// Both lists grow together, so one index describes the same argument in each. Without a
	// metadata array, every entry gets 0.
	for (uint32_t i = 0; i < p_info.argument_count; ++i) {
		method.arguments.push_back(describe_property(p_info.arguments_info[i]));
		method.argument_metadata.push_back(p_info.arguments_metadata ? p_info.arguments_metadata[i] : 0);
	}
	// The values are copied, so the record owns them until the class is unregistered or the
	// registry is reset.
	for (uint32_t i = 0; i < p_info.default_argument_count; ++i) {
		method.default_arguments.push_back(*static_cast<const Variant *>(p_info.default_arguments[i]));
	}
	cls->methods.push_back(std::move(method));
}

void register_extension_constant(const std::string &p_class, const std::string &p_enum, const std::string &p_name, int64_t p_value, bool p_bitfield) {
	ExtensionClass *cls = find_extension_class(p_class);
	if (cls == nullptr) {
		print_error_text("Attempt to register extension constant '" + p_name + "' for unexisting class '" + p_class + "'.");
		return;
	}
	// Names are unique within the whole class: the same name under another enum is refused as
	// well.
	for (const ExtensionConstant &constant : cls->constants) {
		if (constant.name == p_name) {
			print_error_text("Method/function failed.");
			return;
		}
	}
	cls->constants.push_back(ExtensionConstant{p_enum, p_name, p_value, p_bitfield});
}

void unregister_extension_class(const std::string &p_name) {
	ExtensionClass *cls = find_extension_class(p_name);
	if (cls == nullptr) {
		print_error_text("Attempt to unregister unexisting extension class '" + p_name + "'.");
		return;
	}
	// Classes must go in the reverse of their inheritance order. If B extends A, removing A first
	// is refused; removing B and then A works.
	for (ExtensionClass *other : registered_classes()) {
		if (other->parent == p_name) {
			print_error_text("Attempt to unregister class '" + p_name + "' while other extension classes inherit from it.");
			return;
		}
	}
	// From here the name is free to be registered again.
	cls->registered = false;
	// The engine deletes the class's method binds with it, and with them the
	// default argument values they hold. The record itself stays for objects
	// of the class that are still alive.
	cls->methods.clear();
	cls->constants.clear();
	unregistration_order().push_back(p_name);
}

// Holds the names in the order in which their unregistration succeeded; refused attempts leave no
// entry.
std::vector<std::string> &unregistration_order() {
	static std::vector<std::string> order;
	return order;
}

// Returns the error text for constructing the class from a script, or an empty string when nothing
// stands in the way.
std::string script_new_refusal(const std::string &p_class) {
	if (!class_exists(p_class)) {
		return "Identifier \"" + p_class + "\" not declared in the current scope.";
	}
	if (const EngineClass *cls = find_engine_class(p_class)) {
		// Tested before instantiable because the Engine class is marked as both, and would
		// otherwise be let through.
		if (cls->singleton) {
			return "Cannot construct native class \"" + p_class + "\" because it is an engine singleton.";
		}
		if (!cls->instantiable) {
			return "Native class \"" + p_class + "\" cannot be constructed as it is abstract.";
		}
		return {};
	}
	// Can't be null here: the name exists and isn't an engine class.
	const ExtensionClass *cls = find_extension_class(p_class);
	if (cls->is_abstract() && cls->info.create_instance_func == nullptr) {
		return "Native class \"" + p_class + "\" cannot be constructed as it is abstract.";
	}
	return {};
}

// Extension classes are built by the library's own callback, engine classes by make_object. A
// failure prints an error and returns null.
HostObject *instantiate(const std::string &p_class, bool p_notify_postinitialize) {
	if (const ExtensionClass *cls = find_extension_class(p_class)) {
		if (cls->is_abstract() || cls->info.create_instance_func == nullptr) {
			print_error_text("Class '" + p_class + "' or its base class cannot be instantiated.");
			return nullptr;
		}
		// The extension sends the post-initialisation notification when asked.
		return static_cast<HostObject *>(cls->info.create_instance_func(cls->info.class_userdata, p_notify_postinitialize));
	}
	if (const EngineClass *cls = find_engine_class(p_class)) {
		if (!cls->instantiable) {
			print_error_text("Class '" + p_class + "' or its base class cannot be instantiated.");
			return nullptr;
		}
		HostObject *object = make_object(*cls);
		if (p_notify_postinitialize) {
			deliver_notification(*object, kNotificationPostinitialize, false);
		}
		return object;
	}
	print_error_text("Cannot get class '" + p_class + "'.");
	return nullptr;
}

// Live objects may still point at these records, so reset_engine_state clears the objects first.
void reset_classes() {
	extension_storage().clear();
	unregistration_order().clear();
}

} // namespace qm::host
