/*
 * Answers property, notification, text and reference count queries on a HostObject by passing them
 * to the callbacks of the extension class attached to it. Reading or setting a property tries
 * three sources in order: the object's script, the extension's instance, then the few engine
 * properties modelled here. The other queries go to the extension alone, and a missing extension
 * or callback gives an empty or false answer, or a default text. The reference functions change
 * the count and tell the extension and the bindings; destroying the object is left to whoever acts
 * on their result.
 */
#include "qm_host/object_queries.hpp"

namespace qm::host {

namespace {

// The engine classes' own properties that the stand-in models.
std::optional<Variant> engine_property(const HostObject &p_object, const std::string &p_name) {
	// nullopt means that the object has no such property, which differs from a property whose
	// value is nil.
	if (p_name == "global_position" && p_object.is_class("Node2D")) {
		return Variant(p_object.global_position);
	}
	if (p_name == "material" && p_object.is_class("CanvasItem")) {
		return p_object.material;
	}
	return std::nullopt;
}

// A value of the wrong type leaves the property as it was, as the engine's
// typed setters do; the stand-in takes any object as a material.
bool set_engine_property(HostObject &p_object, const std::string &p_name, const Variant &p_value) {
	// True says that the property exists on this class, even when the value's type kept it from
	// being stored.
	if (p_name == "global_position" && p_object.is_class("Node2D")) {
		if (p_value.type() == GDEXTENSION_VARIANT_TYPE_VECTOR2) {
			p_object.global_position = p_value.as<Vector2>();
		}
		return true;
	}
	if (p_name == "material" && p_object.is_class("CanvasItem")) {
		if (p_value.type() == GDEXTENSION_VARIANT_TYPE_OBJECT || p_value.is_nil()) {
			p_object.material = Variant(p_value.object());
		}
		return true;
	}
	return false;
}

} // namespace

// The first source that knows the name wins, so a script's property hides one of the same name in
// the extension or the engine class.
std::optional<Variant> get_property(HostObject &p_object, const std::string &p_name) {
	if (p_object.script_properties != nullptr) {
		if (std::optional<Variant> value = p_object.script_properties->get(p_name)) {
			return value;
		}
	}
	if (p_object.extension != nullptr && p_object.extension->info.get_func != nullptr) {
		StringName name(p_name);
		Variant value;
		// The value counts only when the callback returns true; otherwise the search goes on to
		// the engine's properties.
		if (p_object.extension->info.get_func(p_object.instance, &name, &value)) {
			return value;
		}
	}
	return engine_property(p_object, p_name);
}

// Follows the same order as get_property, so that a name is written where it would be read. False
// means that no source took the name.
bool set_property(HostObject &p_object, const std::string &p_name, const Variant &p_value) {
	if (p_object.script_properties != nullptr && p_object.script_properties->set(p_object, p_name, p_value)) {
		return true;
	}
	if (p_object.extension != nullptr && p_object.extension->info.set_func != nullptr) {
		StringName name(p_name);
		if (p_object.extension->info.set_func(p_object.instance, &name, &p_value)) {
			return true;
		}
	}
	return set_engine_property(p_object, p_name, p_value);
}

std::vector<PropertyDescription> property_list(HostObject &p_object) {
	std::vector<PropertyDescription> out;
	if (p_object.extension == nullptr || p_object.extension->info.get_property_list_func == nullptr) {
		return out;
	}
	const GDExtensionClassCreationInfo6 &info = p_object.extension->info;
	uint32_t count = 0;
	const GDExtensionPropertyInfo *list = info.get_property_list_func(p_object.instance, &count);
	// A null list with a nonzero count is read as empty.
	for (uint32_t i = 0; list != nullptr && i < count; ++i) {
		out.push_back(describe_property(list[i]));
	}
	// The entries belong to the extension, so they are described first and handed back after, with
	// the same pointer and count. An empty or null list is handed back too.
	if (info.free_property_list_func != nullptr) {
		info.free_property_list_func(p_object.instance, list, count);
	}
	return out;
}

bool property_can_revert(HostObject &p_object, const std::string &p_name) {
	if (p_object.extension == nullptr || p_object.extension->info.property_can_revert_func == nullptr) {
		return false;
	}
	const StringName name(p_name);
	return p_object.extension->info.property_can_revert_func(p_object.instance, &name);
}

// nullopt covers both an extension without the callback and a callback that reports no revert
// value; a nil Variant is a real answer.
std::optional<Variant> property_get_revert(HostObject &p_object, const std::string &p_name) {
	if (p_object.extension == nullptr || p_object.extension->info.property_get_revert_func == nullptr) {
		return std::nullopt;
	}
	const StringName name(p_name);
	Variant value;
	if (!p_object.extension->info.property_get_revert_func(p_object.instance, &name, &value)) {
		return std::nullopt;
	}
	return value;
}

void validate_property(HostObject &p_object, PropertyDescription &p_property) {
	if (p_object.extension == nullptr || p_object.extension->info.validate_property_func == nullptr) {
		return;
	}
	// The three strings are locals because info holds only pointers to them: they have to live
	// until the callback's edits are read back.
	StringName name(p_property.name);
	StringName class_name(p_property.class_name);
	String hint_string(p_property.hint_string);
	GDExtensionPropertyInfo info{ p_property.type, &name, &class_name, p_property.hint, &hint_string, p_property.usage };
	// True takes the whole edited description back. On false, edits to the type, hint and usage
	// held in info itself are dropped, while those made in place to the class name and hint string
	// are kept.
	if (p_object.extension->info.validate_property_func(p_object.instance, &info)) {
		p_property = describe_property(info);
		return;
	}
	p_property.class_name = class_name.utf8();
	p_property.hint_string = hint_string.utf8();
}

void send_notification(HostObject &p_object, int32_t p_what, bool p_reversed) {
	if (p_object.extension != nullptr && p_object.extension->info.notification_func != nullptr) {
		p_object.extension->info.notification_func(p_object.instance, p_what, p_reversed);
	}
}

// Counts post-initialize notifications on the object before passing them on; send_notification
// alone leaves that count as it is.
void deliver_notification(HostObject &p_object, int32_t p_what, bool p_reversed) {
	if (p_what == kNotificationPostinitialize) {
		++p_object.postinitialize_notifications;
	}
	send_notification(p_object, p_what, p_reversed);
}

std::string object_to_string(HostObject &p_object) {
	if (p_object.extension != nullptr && p_object.extension->info.to_string_func != nullptr) {
		String text;
		GDExtensionBool valid = 0;
		p_object.extension->info.to_string_func(p_object.instance, &valid, &text);
		return text.utf8();
	}
	// Without the callback the text is made of class and id: class Node2D with id 5 gives
	// "<Node2D#5>".
	std::string text = "<";
	text += p_object.class_name();
	text += "#";
	text += std::to_string(p_object.id);
	return text + ">";
}

// A count of zero or less cannot be raised again, so false means that no reference was taken. A
// new ref-counted object starts at 1: the first call makes it 2 and is reported, the next makes it
// 3 and is silent.
bool reference_object(HostObject &p_object) {
	if (p_object.refcount <= 0) {
		return false;
	}
	const int64_t count = ++p_object.refcount;
	// Only the first two counts tell the extension and the bindings anything.
	if (count <= 2) {
		if (p_object.extension != nullptr && p_object.extension->info.reference_func != nullptr) {
			p_object.extension->info.reference_func(p_object.instance);
		}
		for (const InstanceBinding &binding : p_object.bindings) {
			if (binding.callbacks.reference_callback != nullptr) {
				binding.callbacks.reference_callback(binding.token, binding.binding, true);
			}
		}
	}
	return true;
}

bool init_reference_object(HostObject &p_object) {
	if (!reference_object(p_object)) {
		return false;
	}
	// A new object already holds a count of 1 that belongs to nobody yet. The first holder raises
	// it to 2 and drops it back to 1, taking that count over; later holders simply add one.
	if (p_object.refcount_init) {
		p_object.refcount_init = false;
		// Never the last reference: the count was raised just above.
		unreference_object(p_object);
	}
	return true;
}

// True tells the caller to destroy the object; nothing is freed here. The drops to 1 and to 0 are
// reported, mirroring the counts that reference_object reports.
bool unreference_object(HostObject &p_object) {
	if (p_object.refcount <= 0) {
		return false;
	}
	const int64_t count = --p_object.refcount;
	bool die = count == 0;
	if (count <= 1) {
		if (p_object.extension != nullptr && p_object.extension->info.unreference_func != nullptr) {
			p_object.extension->info.unreference_func(p_object.instance);
		}
		for (const InstanceBinding &binding : p_object.bindings) {
			if (binding.callbacks.reference_callback != nullptr) {
				// The callback stands before the && so that every binding with one hears of the
				// change, even once die is false. A binding can hold back the destruction by
				// returning false, but cannot cause it.
				die = binding.callbacks.reference_callback(binding.token, binding.binding, false) && die;
			}
		}
	}
	return die;
}

} // namespace qm::host
