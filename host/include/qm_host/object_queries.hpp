// What the engine asks of an object: properties, notifications, text form
// and reference counting, routed to the extension's callbacks when the
// object belongs to an extension class.
#pragma once

#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qm::host {

inline constexpr int32_t kNotificationPostinitialize = 0;
inline constexpr int32_t kNotificationPredelete = 1;
inline constexpr int32_t kNotificationReady = 13;

// Object::get and Object::set: the script's properties first, then the
// extension's, then the engine classes' own (Node2D global_position,
// CanvasItem material). get gives nullopt and set false when no one
// handles the property; the engine then reads null and ignores the value.
std::optional<Variant> get_property(HostObject &p_object, const std::string &p_name);
bool set_property(HostObject &p_object, const std::string &p_name, const Variant &p_value);
std::vector<PropertyDescription> property_list(HostObject &p_object);
// Object::property_can_revert and Object::property_get_revert as far as the
// extension answers them: whether it says the property can revert, and the
// value it reverts to (nullopt when it gives none; the engine then reads null).
bool property_can_revert(HostObject &p_object, const std::string &p_name);
std::optional<Variant> property_get_revert(HostObject &p_object, const std::string &p_name);
// Object::validate_property as far as the extension takes part: it is handed
// the description with the engine's own class name and hint string, which it
// may change in place; the rest is taken back only when it answers true.
void validate_property(HostObject &p_object, PropertyDescription &p_property);
// Hands a notification to the extension's callback.
void send_notification(HostObject &p_object, int32_t p_what, bool p_reversed);
// Object::notification: the engine classes receive it (the stand-in records
// NOTIFICATION_POSTINITIALIZE), then the extension.
void deliver_notification(HostObject &p_object, int32_t p_what, bool p_reversed);
// The extension's to-string text when it gives one, else "<Class#id>".
std::string object_to_string(HostObject &p_object);

// RefCounted counting as the engine does it; unreference answers whether
// the count reached zero (the holder then frees the object).
bool reference_object(HostObject &p_object);
bool unreference_object(HostObject &p_object);
// RefCounted::init_ref, the reference that a Variant or an engine Ref takes
// of an object handed to it as a pointer: a reference, except that the first
// one taken of a new object is the one the object was made with (the count
// stays at 1 and the object is no longer new). False when the count is at zero.
bool init_reference_object(HostObject &p_object);

} // namespace qm::host
