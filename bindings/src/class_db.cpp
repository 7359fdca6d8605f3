/*
 * Registers the library's classes, methods and integer constants with the engine and supplies the
 * callbacks that the engine invokes on their instances. add_class keeps a record of each class,
 * stamped with the current initialization level. get_virtual later finds that record through the
 * class userdata to resolve overrides, and unregister_level removes the records of one level
 * again. A class has to be added before the engine can accept methods or constants for it.
 */
#include "qm_bind/class_db.hpp"

#include <string>

namespace qm::bind {

// Stamped on each record by add_class. initialize_level sets it before the library's initializer
// runs.
GDExtensionInitializationLevel ClassDB::current_level = GDEXTENSION_INITIALIZATION_CORE;

namespace {

void *no_binding(void *, void *) {
	return nullptr;
}

void release_no_binding(void *, void *, void *) {}

GDExtensionBool reference_binding(void *, void *, GDExtensionBool) {
	return 1;
}

// Default property usage flags of a method argument or result (storage and editor).
constexpr uint32_t kPropertyUsageDefault = 6;

} // namespace

const GDExtensionInstanceBindingCallbacks CommonCallbacks::binding_callbacks = { &no_binding, &release_no_binding, &reference_binding };

// Joins the last two non-empty parts of a name split at "::" with a dot: "a::b::C::D" gives "C.D",
// "D" gives "D", and an empty name gives an empty string.
std::string enumeration_name(std::string_view qualified_name) {
	std::vector<std::string_view> parts;
	std::size_t start = 0;
	// The bound includes size() so that a name ending in "::" takes one more pass, whose empty
	// part is skipped.
	while (start <= qualified_name.size()) {
		const std::size_t end = qualified_name.find("::", start);
		const std::string_view part = qualified_name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
		if (!part.empty()) {
			parts.push_back(part);
		}
		if (end == std::string_view::npos) {
			break;
		}
		start = end + 2;
	}
	// Four parts give 2, so parts 2 and 3 are kept. The size test also stops the unsigned
	// subtraction from wrapping when there are fewer than two parts.
	const std::size_t first = parts.size() > 2 ? parts.size() - 2 : 0;
	std::string name;
	for (std::size_t i = first; i < parts.size(); ++i) {
		if (!name.empty()) {
			name += '.';
		}
		name += parts[i];
	}
	return name;
}

std::string Wrapped::to_text() const {
	return std::string("<") + extension_class_name() + "#" + std::to_string(instance_id()) + ">";
}

// A function-local static, created on first use, so it is ready whatever the order in which other
// static objects are initialized.
std::vector<ClassDB::ClassRecord> &ClassDB::records() {
	static std::vector<ClassRecord> classes;
	return classes;
}

// Compares addresses, not text: the userdata is the StaticName address given to the engine by
// add_class. The returned pointer is good only until a record is added or erased.
const ClassDB::ClassRecord *ClassDB::find(const void *class_userdata) {
	for (const ClassRecord &record : records()) {
		if (record.name == class_userdata) {
			return &record;
		}
	}
	return nullptr;
}

// The name and parent are stored by address, in the record and, for the name, as userdata, so both
// objects must outlive the registration.
void ClassDB::add_class(const StaticName &name, const StaticName &parent, bool is_abstract, GDExtensionClassCreateInstance3 create, GDExtensionClassFreeInstance free, std::vector<VirtualOverride> virtuals) {
	// Recorded before the engine is told of the class, so that find already succeeds if a callback
	// asks for it.
	records().push_back({ &name, &parent, current_level, std::move(virtuals) });

	GDExtensionClassCreationInfo6 info{};
	info.is_virtual = 0;
	info.is_abstract = is_abstract ? 1 : 0;
	info.is_exposed = 1;
	info.is_runtime = 0;
	info.icon_path = nullptr;
	info.set_func = &CommonCallbacks::set;
	info.get_func = &CommonCallbacks::get;
	info.get_property_list_func = &CommonCallbacks::get_property_list;
	info.free_property_list_func = &CommonCallbacks::free_property_list;
	info.property_can_revert_func = &CommonCallbacks::property_can_revert;
	info.property_get_revert_func = &CommonCallbacks::property_get_revert;
	info.validate_property_func = &CommonCallbacks::validate_property;
	info.notification_func = &CommonCallbacks::notification;
	info.to_string_func = &CommonCallbacks::to_string;
	info.reference_func = nullptr;
	info.unreference_func = nullptr;
	info.create_instance_func = create;
	info.free_instance_func = free;
	info.recreate_instance_func = &CommonCallbacks::recreate_instance;
	info.get_virtual_func = &CommonCallbacks::get_virtual;
	// With both of these null, the engine calls the function returned by get_virtual directly.
	info.get_virtual_call_data_func = nullptr;
	info.call_virtual_with_data_func = nullptr;
	// This address is the key that get_virtual receives back and passes to find.
	info.class_userdata = const_cast<StaticName *>(&name);
	api.classdb_register_extension_class6(library_token, name.get().ptr(), parent.get().ptr(), &info);
}

void ClassDB::unregister_level(GDExtensionInitializationLevel level) {
	std::vector<ClassRecord> &classes = records();
	// Runs from the newest record to the oldest, so that a class registered after its parent is
	// unregistered before it.
	for (auto it = classes.rbegin(); it != classes.rend();) {
		if (it->level == level) {
			api.classdb_unregister_extension_class(library_token, it->name->get().ptr());
			// std::next(it).base() is the forward iterator to the same element, and erase returns
			// the one after it. With A, B, C and it at B, erase returns C, and the reverse
			// iterator made from that refers to A, the next to visit.
			it = std::vector<ClassRecord>::reverse_iterator(classes.erase(std::next(it).base()));
		} else {
			++it;
		}
	}
}

// argument_names must hold at least signature.argument_count entries. The names and infos built
// here are locals, alive only until the registration call returns.
void ClassDB::bind_method(const StringName &class_name, const char *name, const char *const *argument_names, const MethodSignature &signature, GDExtensionClassMethodCall call, GDExtensionClassMethodPtrCall ptrcall, std::uint32_t flags) {
	StringName method_name(name);
	StringName no_class;
	String no_hint;

	std::vector<StringName> names;
	names.reserve(signature.argument_count);
	std::vector<GDExtensionPropertyInfo> arguments;
	std::vector<GDExtensionClassMethodArgumentMetadata> metadata;
	// All names are built before the second loop takes pointers to them; growing the vector
	// afterwards would leave those pointers dangling.
	for (std::uint32_t i = 0; i < signature.argument_count; ++i) {
		names.emplace_back(argument_names[i]);
	}
	// Gives the class name for object types and an empty name for the rest. The const_cast is
	// there because the property info takes non-const pointers.
	auto class_of = [&](const ArgumentDescription &description) {
		const StaticName *object_class = description.object_class != nullptr ? description.object_class() : nullptr;
		return object_class != nullptr ? const_cast<StringName &>(object_class->get()).ptr() : no_class.ptr();
	};
	for (std::uint32_t i = 0; i < signature.argument_count; ++i) {
		arguments.push_back({ signature.arguments[i].type, names[i].ptr(), class_of(signature.arguments[i]), 0, no_hint.ptr(), kPropertyUsageDefault });
		metadata.push_back(signature.arguments[i].metadata);
	}
	StringName no_name;
	GDExtensionPropertyInfo result{ signature.result.type, no_name.ptr(), class_of(signature.result), 0, no_hint.ptr(), kPropertyUsageDefault };

	GDExtensionClassMethodInfo info{};
	info.name = method_name.ptr();
	info.method_userdata = nullptr;
	info.call_func = call;
	info.ptrcall_func = ptrcall;
	info.method_flags = flags;
	info.has_return_value = signature.has_return ? 1 : 0;
	// A method without a result passes null here, although the result info is built either way.
	info.return_value_info = signature.has_return ? &result : nullptr;
	info.return_value_metadata = signature.result.metadata;
	info.argument_count = signature.argument_count;
	info.arguments_info = arguments.empty() ? nullptr : arguments.data();
	info.arguments_metadata = metadata.empty() ? nullptr : metadata.data();
	info.default_argument_count = 0;
	info.default_arguments = nullptr;
	api.classdb_register_extension_class_method(library_token, class_name.ptr(), &info);
}

void ClassDB::bind_integer_constant(const StringName &class_name, const std::string &enum_name, const char *name, std::int64_t value) {
	const StringName engine_enum_name(enum_name);
	const StringName constant_name(name);
	// The final 0 registers the constant as an ordinary enum value and not as a bit flag.
	api.classdb_register_extension_class_integer_constant(library_token, class_name.ptr(), engine_enum_name.ptr(), constant_name.ptr(), value, 0);
}

// Answering 0 tells the engine that the class does not handle the property itself; get below does
// the same.
GDExtensionBool CommonCallbacks::set(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionConstVariantPtr) {
	return 0;
}

GDExtensionBool CommonCallbacks::get(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionVariantPtr) {
	return 0;
}

const GDExtensionPropertyInfo *CommonCallbacks::get_property_list(GDExtensionClassInstancePtr instance, uint32_t *r_count) {
	if (r_count != nullptr) {
		*r_count = 0;
	}
	if (instance == nullptr) {
		return nullptr;
	}
	// No class has script-visible properties: an empty list, allocated so
	// that the engine's release call has something to release.
	return static_cast<const GDExtensionPropertyInfo *>(api.mem_alloc2(sizeof(GDExtensionPropertyInfo), false));
}

void CommonCallbacks::free_property_list(GDExtensionClassInstancePtr instance, const GDExtensionPropertyInfo *list, uint32_t) {
	if (instance == nullptr || list == nullptr) {
		return;
	}
	// The false must match the padding flag given to mem_alloc2 in get_property_list.
	api.mem_free2(const_cast<GDExtensionPropertyInfo *>(list), false);
}

GDExtensionBool CommonCallbacks::property_can_revert(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr) {
	return 0;
}

GDExtensionBool CommonCallbacks::property_get_revert(GDExtensionClassInstancePtr, GDExtensionConstStringNamePtr, GDExtensionVariantPtr) {
	return 0;
}

GDExtensionBool CommonCallbacks::validate_property(GDExtensionClassInstancePtr, GDExtensionPropertyInfo *) {
	return 0;
}

void CommonCallbacks::notification(GDExtensionClassInstancePtr instance, int32_t what, GDExtensionBool) {
	if (instance != nullptr) {
		static_cast<Wrapped *>(instance)->notification(what);
	}
}

// For a null instance both outputs stay untouched. Otherwise out is assigned to, not constructed,
// so it must already hold a valid String.
void CommonCallbacks::to_string(GDExtensionClassInstancePtr instance, GDExtensionBool *r_is_valid, GDExtensionStringPtr out) {
	if (instance == nullptr) {
		return;
	}
	*static_cast<String *>(out) = String(static_cast<const Wrapped *>(instance)->to_text());
	*r_is_valid = 1;
}

GDExtensionClassInstancePtr CommonCallbacks::recreate_instance(void *, GDExtensionObjectPtr) {
	return nullptr;
}

// Null tells the engine that the class does not override the method. Both the name and the hash
// must match, so an override written for another signature of the same name is not used.
GDExtensionClassCallVirtual CommonCallbacks::get_virtual(void *class_userdata, GDExtensionConstStringNamePtr name, uint32_t hash) {
	const ClassDB::ClassRecord *record = ClassDB::find(class_userdata);
	if (record == nullptr || record->virtuals.empty()) {
		return nullptr;
	}
	// Converted once before the loop; classes without overrides have already returned and skip
	// this cost.
	const std::string text = String(*static_cast<const StringName *>(name)).utf8();
	for (const VirtualOverride &entry : record->virtuals) {
		if (text == entry.name && hash == entry.hash) {
			return entry.call;
		}
	}
	return nullptr;
}

} // namespace qm::bind
