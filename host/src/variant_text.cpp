/*
 * Turns a Variant into readable text and decides which Variant types may stand in for one another.
 * stringify switches on the type tag; for arrays and dictionaries it hands each element to
 * nested_text, which quotes strings and names and sends the rest back to stringify, so nesting of
 * any depth is written by the same pair. Numbers and vectors go through real_text, packed arrays
 * through list_text. can_convert_strict is separate from this and looks at type tags alone.
 * Nothing here keeps state between calls.
 */
#include "qm_host/variant_text.hpp"

#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"

#include <charconv>
#include <cmath>
#include <initializer_list>

namespace qm::host {
namespace {

// Whole numbers keep a ".0" so that a float never reads like an int: 3.0 gives "3.0", 0.1 gives
// "0.1", and 1e15, past the limit below, gives "1e+15".
std::string real_text(double p_value) {
	// Tested before any formatting, because std::to_chars may write a NaN with its sign.
	if (std::isnan(p_value)) {
		return "nan";
	}
	if (std::isinf(p_value)) {
		return p_value > 0 ? "inf" : "-inf";
	}
	// The limit keeps the cast to int64_t in range, and every whole double below it is exact.
	if (p_value == std::floor(p_value) && std::fabs(p_value) < 1e15) {
		char buffer[32];
		auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<int64_t>(p_value));
		(void)ec;
		std::string text(buffer, end);
		// The integer cast drops the sign of zero, so -0.0 arrives here as "0" and has to be put
		// back by hand.
		if (p_value == 0 && std::signbit(p_value)) {
			text = "-0";
		}
		return text + ".0";
	}
	char buffer[64];
	// Without a precision, std::to_chars writes the shortest digits that read back as the same
	// double, which fit well within the buffer.
	auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), p_value);
	(void)ec;
	return std::string(buffer, end);
}

// A text in quotes with the engine's C escapes (String::c_escape).
std::string quoted(const std::string &p_text) {
	// One pass over the bytes, so a backslash added by an escape is not escaped again. Bytes of
	// multi-byte UTF-8 characters match no case and are copied as they are.
	std::string out = "\"";
	for (char c : p_text) {
		switch (c) {
			case '\\': out += "\\\\"; break;
			case '\a': out += "\\a"; break;
			case '\b': out += "\\b"; break;
			case '\f': out += "\\f"; break;
			case '\n': out += "\\n"; break;
			case '\r': out += "\\r"; break;
			case '\t': out += "\\t"; break;
			case '\v': out += "\\v"; break;
			case '\'': out += "\\'"; break;
			case '"': out += "\\\""; break;
			default: out += c; break;
		}
	}
	return out + "\"";
}

// Strings inside containers are shown quoted, names with a leading '&'.
std::string nested_text(const Variant &p_value) {
	// Without the quotes an array holding the string "1" would look the same as one holding the
	// number 1.
	if (p_value.type() == GDEXTENSION_VARIANT_TYPE_STRING) {
		return quoted(p_value.as<String>().utf8());
	}
	if (p_value.type() == GDEXTENSION_VARIANT_TYPE_STRING_NAME) {
		std::string text = "&";
		return text += quoted(p_value.as<StringName>().utf8());
	}
	return stringify(p_value);
}

// P needs a values() range, and p_item turns one element into text. An empty array gives "[]".
template <class P, class F>
std::string list_text(const P &p_packed, F p_item) {
	std::string out = "[";
	bool first = true;
	for (const auto &item : p_packed.values()) {
		out += first ? "" : ", ";
		out += p_item(item);
		first = false;
	}
	return out + "]";
}

std::string vector2_text(const Vector2 &p_value) {
	std::string text = "(";
	text += real_text(p_value.x);
	text += ", ";
	text += real_text(p_value.y);
	return text + ")";
}

} // namespace

std::string stringify(const Variant &p_value) {
	switch (p_value.type()) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return "<null>";
		case GDEXTENSION_VARIANT_TYPE_BOOL: return p_value.as<bool>() ? "true" : "false";
		case GDEXTENSION_VARIANT_TYPE_INT: return std::to_string(p_value.as<int64_t>());
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return real_text(p_value.as<double>());
		// At the top level a string is returned bare; only nested_text adds quotes and escapes.
		case GDEXTENSION_VARIANT_TYPE_STRING: return p_value.as<String>().utf8();
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return p_value.as<StringName>().utf8();
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: return vector2_text(p_value.as<Vector2>());
		case GDEXTENSION_VARIANT_TYPE_RECT2: {
			const Rect2 &rect = p_value.as<Rect2>();
			return "[P: " + vector2_text(rect.position) + ", S: " + vector2_text(rect.size) + "]";
		}
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			const ObjectSlot &slot = p_value.as<ObjectSlot>();
			// The stored pointer is tested first to tell two cases apart: a slot that never
			// pointed anywhere is null, while one with a pointer for which object() finds nothing
			// is shown as freed.
			if (slot.object == nullptr) {
				return "<Object#null>";
			}
			HostObject *object = p_value.object();
			return object == nullptr ? "<Freed Object>" : object_to_string(*object);
		}
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: {
			const Callable &callable = p_value.as<Callable>();
			// The target is looked up by its id, so a callable whose object is not found still
			// prints, as "null::method".
			HostObject *target = object_from_id(callable.object_id());
			return (target ? target->class_name() : std::string("null")) + "::" + callable.method().utf8();
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const Dictionary &dict = p_value.as<Dictionary>();
			// The general path would write "{  }" with two spaces for an empty dictionary.
			if (dict.size() == 0) {
				return "{}";
			}
			std::string out = "{ ";
			bool first = true;
			for (const auto &[key, value] : dict.entries()) {
				out += first ? "" : ", ";
				out += nested_text(key) + ": " + nested_text(value);
				first = false;
			}
			return out + " }";
		}
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			std::string out = "[";
			bool first = true;
			for (const Variant &item : p_value.as<Array>().items()) {
				out += first ? "" : ", ";
				out += nested_text(item);
				first = false;
			}
			return out + "]";
		}
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
			return list_text(p_value.as<PackedByteArray>(), [](uint8_t v) { return std::to_string(v); });
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY:
			return list_text(p_value.as<PackedInt32Array>(), [](int32_t v) { return std::to_string(v); });
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY:
			return list_text(p_value.as<PackedInt64Array>(), [](int64_t v) { return std::to_string(v); });
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY:
			return list_text(p_value.as<PackedStringArray>(), [](const String &v) { return quoted(v.utf8()); });
		// Types without a case above, such as Color or the packed float arrays, show their type
		// name and not their value.
		default: return std::string("<") + variant_type_name(p_value.type()) + ">";
	}
}

// Answers for types, not values: String to Color is allowed whatever the string holds.
bool can_convert_strict(VariantType p_from, VariantType p_to) {
	// A NIL target accepts every source, so this must come before the NIL source check, which lets
	// NIL through to OBJECT alone.
	if (p_from == p_to || p_to == GDEXTENSION_VARIANT_TYPE_NIL) {
		return true;
	}
	if (p_from == GDEXTENSION_VARIANT_TYPE_NIL) {
		return p_to == GDEXTENSION_VARIANT_TYPE_OBJECT;
	}
	auto one_of = [p_from](std::initializer_list<VariantType> p_valid) {
		for (VariantType type : p_valid) {
			if (type == p_from) {
				return true;
			}
		}
		return false;
	};
	// Each case lists the other types its target accepts. The relation is neither symmetric nor
	// transitive: INT converts to COLOR but not back, and STRING_NAME reaches STRING but not
	// NODE_PATH.
	switch (p_to) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return one_of({ GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_FLOAT });
		case GDEXTENSION_VARIANT_TYPE_INT: return one_of({ GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_FLOAT });
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return one_of({ GDEXTENSION_VARIANT_TYPE_BOOL, GDEXTENSION_VARIANT_TYPE_INT });
		case GDEXTENSION_VARIANT_TYPE_STRING: return one_of({ GDEXTENSION_VARIANT_TYPE_NODE_PATH, GDEXTENSION_VARIANT_TYPE_STRING_NAME });
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return one_of({ GDEXTENSION_VARIANT_TYPE_STRING });
		case GDEXTENSION_VARIANT_TYPE_NODE_PATH: return one_of({ GDEXTENSION_VARIANT_TYPE_STRING });
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: return one_of({ GDEXTENSION_VARIANT_TYPE_VECTOR2I });
		case GDEXTENSION_VARIANT_TYPE_VECTOR2I: return one_of({ GDEXTENSION_VARIANT_TYPE_VECTOR2 });
		case GDEXTENSION_VARIANT_TYPE_RECT2: return one_of({ GDEXTENSION_VARIANT_TYPE_RECT2I });
		case GDEXTENSION_VARIANT_TYPE_RECT2I: return one_of({ GDEXTENSION_VARIANT_TYPE_RECT2 });
		case GDEXTENSION_VARIANT_TYPE_COLOR: return one_of({ GDEXTENSION_VARIANT_TYPE_STRING, GDEXTENSION_VARIANT_TYPE_INT });
		case GDEXTENSION_VARIANT_TYPE_RID: return one_of({ GDEXTENSION_VARIANT_TYPE_OBJECT });
		case GDEXTENSION_VARIANT_TYPE_ARRAY:
			// Relies on the packed array types being consecutive in the enum, from bytes to
			// Vector4. One packed type does not convert to another, only to and from ARRAY.
			return p_from >= GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY && p_from <= GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR4_ARRAY;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT32_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_FLOAT64_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR2_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR3_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_COLOR_ARRAY:
		case GDEXTENSION_VARIANT_TYPE_PACKED_VECTOR4_ARRAY:
			return one_of({ GDEXTENSION_VARIANT_TYPE_ARRAY });
		default: return false;
	}
}

} // namespace qm::host
