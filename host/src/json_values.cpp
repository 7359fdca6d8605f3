/*
 * Converts between JSON and Variants in both directions. Plain JSON values map to the matching
 * Variant types, and types that JSON lacks travel as an object with a single key that starts with
 * "$", such as {"$name": "x"}. Reading recurses between from_json and tagged_value, which pass the
 * nesting depth along, and bad input is reported by throwing JsonValueError. Writing recurses
 * through json_from_variant alone. Objects and callables are written by the names kept in the
 * object name table, so an object must be named before it can be read back.
 */
#include "qm_host/json_values.hpp"

#include "qm_host/object.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/variant_text.hpp"

#include <cmath>
#include <limits>

namespace qm::host {
namespace {

// As deep as the engine's own JSON reader lets values nest.
constexpr int kMaxDepth = 1024;

// Declared early because tagged_value and from_json call each other.
Variant from_json(const Json &p_json, int p_depth);

// The result refers to the text inside p_value, so it must not outlive that JSON. p_tag serves
// only the error message.
const std::string &text_of(const Json &p_value, const std::string &p_tag) {
	if (!p_value.is_string()) {
		throw JsonValueError(p_tag + " needs a text");
	}
	return p_value.get_ref<const std::string &>();
}

int hex_digit(char p_char) {
	if (p_char >= '0' && p_char <= '9') {
		return p_char - '0';
	}
	if (p_char >= 'a' && p_char <= 'f') {
		return p_char - 'a' + 10;
	}
	if (p_char >= 'A' && p_char <= 'F') {
		return p_char - 'A' + 10;
	}
	return -1;
}

// Takes digits of either case, two to a byte: "a7" gives 10 * 16 + 7 = 167. An empty text gives an
// empty array.
PackedByteArray bytes_from_hex(const std::string &p_hex) {
	if (p_hex.size() % 2 != 0) {
		throw JsonValueError("$bytes needs an even number of hex digits");
	}
	std::vector<uint8_t> bytes;
	for (size_t i = 0; i < p_hex.size(); i += 2) {
		const int high = hex_digit(p_hex[i]);
		const int low = hex_digit(p_hex[i + 1]);
		if (high < 0 || low < 0) {
			throw JsonValueError("$bytes holds a character that is not a hex digit");
		}
		bytes.push_back(static_cast<uint8_t>(high * 16 + low));
	}
	return PackedByteArray(std::move(bytes));
}

// Writes lowercase digits, so bytes read from "FF" come back as "ff".
std::string hex_from_bytes(const PackedByteArray &p_bytes) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (uint8_t byte : p_bytes.values()) {
		// The high half goes first, matching bytes_from_hex: 167 is 10 and 7, written "a7".
		out.push_back(digits[byte >> 4]);
		out.push_back(digits[byte & 15]);
	}
	return out;
}

// The callers pass a key they have already matched as the tag, so at() finds it. The result refers
// into p_json.
const Json &array_field(const Json &p_json, const char *p_key) {
	const Json &value = p_json.at(p_key);
	if (!value.is_array()) {
		throw JsonValueError(std::string(p_key) + " needs an array");
	}
	return value;
}

// A number, or one of the texts "nan", "inf" and "-inf" that JSON has no
// number for.
double real_from_json(const Json &p_json, const char *p_key) {
	// Integers pass as well, so 3 is read as 3.0.
	if (p_json.is_number()) {
		return p_json.get<double>();
	}
	if (p_json.is_string()) {
		const std::string &text = p_json.get_ref<const std::string &>();
		if (text == "nan") {
			return std::numeric_limits<double>::quiet_NaN();
		}
		if (text == "inf" || text == "-inf") {
			return text == "inf" ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
		}
	}
	throw JsonValueError(std::string(p_key) + " needs numbers (or \"nan\", \"inf\", \"-inf\")");
}

// The inverse of real_from_json: it gives a JSON number for finite values and one of the three
// texts otherwise.
Json json_from_real(double p_value) {
	if (std::isnan(p_value)) {
		return "nan";
	}
	if (std::isinf(p_value)) {
		return p_value > 0 ? "inf" : "-inf";
	}
	return p_value;
}

// The count must match exactly, which is what lets tagged_value index the result without further
// checks. Each number is narrowed to float.
std::vector<float> floats(const Json &p_json, const char *p_key, size_t p_count) {
	const Json &values = array_field(p_json, p_key);
	if (values.size() != p_count) {
		throw JsonValueError(std::string(p_key) + " needs " + std::to_string(p_count) + " numbers");
	}
	std::vector<float> out;
	for (const Json &value : values) {
		out.push_back(static_cast<float>(real_from_json(value, p_key)));
	}
	return out;
}

template <class P>
P integers(const Json &p_json, const char *p_key) {
	std::vector<typename P::value_type> values;
	for (const Json &value : array_field(p_json, p_key)) {
		// True for signed and unsigned integers alike, but not for a number written as 1.0.
		if (!value.is_number_integer()) {
			throw JsonValueError(std::string(p_key) + " needs integers");
		}
		values.push_back(static_cast<typename P::value_type>(value.get<int64_t>()));
	}
	return P(std::move(values));
}

// Expects an object with exactly one key, as from_json has checked, since it looks at the first
// entry only. An unknown tag is an error rather than an ordinary dictionary.
Variant tagged_value(const Json &p_json, int p_depth) {
	const std::string &tag = p_json.begin().key();
	const Json &value = p_json.begin().value();
	if (tag == "$bytes") {
		return Variant(bytes_from_hex(text_of(value, tag)));
	}
	if (tag == "$int32s") {
		// The whole object is passed, not value, because integers, floats and array_field look the
		// key up themselves.
		return Variant(integers<PackedInt32Array>(p_json, "$int32s"));
	}
	if (tag == "$int64s") {
		return Variant(integers<PackedInt64Array>(p_json, "$int64s"));
	}
	if (tag == "$strings") {
		std::vector<String> strings;
		for (const Json &item : array_field(p_json, "$strings")) {
			strings.emplace_back(std::string_view(text_of(item, "$strings item")));
		}
		return Variant(PackedStringArray(std::move(strings)));
	}
	if (tag == "$name") {
		return Variant(StringName(std::string_view(text_of(value, tag))));
	}
	if (tag == "$float") {
		return Variant(real_from_json(value, "$float"));
	}
	if (tag == "$vector2") {
		const std::vector<float> v = floats(p_json, "$vector2", 2);
		return Variant(Vector2{v[0], v[1]});
	}
	if (tag == "$rect2") {
		const std::vector<float> v = floats(p_json, "$rect2", 4);
		return Variant(Rect2{{v[0], v[1]}, {v[2], v[3]}});
	}
	if (tag == "$object") {
		// A named object; a freed one reads as null, as a freed object does.
		const uint64_t id = named_id(value.get<std::string>());
		// Zero means the name was never given to an object. A name whose object has been freed
		// still has its id, and gets past this test to become null below.
		if (id == 0) {
			throw JsonValueError("no object named " + value.dump());
		}
		return Variant(object_from_id(id));
	}
	if (tag == "$callable") {
		if (value.is_null()) {
			return Variant(Callable());
		}
		if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_string()) {
			throw JsonValueError("$callable needs [object name, method name] or null");
		}
		const uint64_t id = named_id(value[0].get<std::string>());
		if (id == 0) {
			throw JsonValueError("no object named " + value[0].dump());
		}
		// Built from the id without asking whether the object still exists, so a callable on a
		// freed object can be expressed.
		return Variant(Callable(id, StringName(std::string_view(value[1].get_ref<const std::string &>()))));
	}
	if (tag == "$dict") {
		Dictionary dict;
		// Pairs allow keys of any type, where a JSON object has only text keys. Key and value both
		// count as one level deeper.
		for (const Json &pair : array_field(p_json, "$dict")) {
			if (!pair.is_array() || pair.size() != 2) {
				throw JsonValueError("$dict needs [key, value] pairs");
			}
			dict.set(from_json(pair[0], p_depth + 1), from_json(pair[1], p_depth + 1));
		}
		return Variant(dict);
	}
	throw JsonValueError("unknown value tag " + tag);
}

Variant from_json(const Json &p_json, int p_depth) {
	// The outermost value has depth 0 and a value at depth 1024 is still accepted; one at 1025
	// throws. The limit keeps deeply nested input from exhausting the stack.
	if (p_depth > kMaxDepth) {
		throw JsonValueError("values nest deeper than " + std::to_string(kMaxDepth) + " levels");
	}
	switch (p_json.type()) {
		case Json::value_t::null: return Variant();
		case Json::value_t::boolean: return Variant(p_json.get<bool>());
		case Json::value_t::number_integer: return Variant(p_json.get<int64_t>());
		// The JSON library's parser stores non-negative integers as unsigned, so a plain 5 arrives
		// here. 9223372036854775807 is the largest accepted, and one more throws instead of
		// wrapping to a negative number.
		case Json::value_t::number_unsigned: {
			const uint64_t value = p_json.get<uint64_t>();
			if (value > static_cast<uint64_t>(INT64_MAX)) {
				throw JsonValueError("integer out of the 64-bit signed range");
			}
			return Variant(static_cast<int64_t>(value));
		}
		case Json::value_t::number_float: return Variant(p_json.get<double>());
		case Json::value_t::string: return Variant(String(std::string_view(p_json.get_ref<const std::string &>())));
		case Json::value_t::array: {
			Array array;
			for (const Json &item : p_json) {
				array.push_back(from_json(item, p_depth + 1));
			}
			return Variant(array);
		}
		case Json::value_t::object: {
			// Only a single key starting with "$" makes a tag: {"$name": "x"} is a name, while
			// {"$name": "x", "y": 1} is an ordinary dictionary. Searching from position 0 makes
			// rfind a prefix test, which an empty key fails.
			if (p_json.size() == 1 && p_json.begin().key().rfind('$', 0) == 0) {
				return tagged_value(p_json, p_depth);
			}
			Dictionary dict;
			for (const auto &[key, value] : p_json.items()) {
				dict.set(Variant(String(std::string_view(key))), from_json(value, p_depth + 1));
			}
			return Variant(dict);
		}
		// Reached by the library's binary and discarded kinds, which have no Variant here.
		default: throw JsonValueError("unsupported JSON value");
	}
}

} // namespace

Variant variant_from_json(const Json &p_json) {
	return from_json(p_json, 0);
}

// Finite numbers, texts, arrays and text-keyed dictionaries come out as plain JSON, other values
// under a tag. Some output is for reading by people only: an "$unsupported" value is refused by
// variant_from_json as an unknown tag.
Json json_from_variant(const Variant &p_value) {
	switch (p_value.type()) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return nullptr;
		case GDEXTENSION_VARIANT_TYPE_BOOL: return p_value.as<bool>();
		case GDEXTENSION_VARIANT_TYPE_INT: return p_value.as<int64_t>();
		case GDEXTENSION_VARIANT_TYPE_FLOAT: {
			const double value = p_value.as<double>();
			// NaN and the infinities have no JSON number, so they are written as {"$float": "nan"}
			// and the like. The doubled braces make the library build an object from one key and
			// value pair.
			return std::isfinite(value) ? Json(value) : Json{{"$float", json_from_real(value)}};
		}
		case GDEXTENSION_VARIANT_TYPE_STRING: return p_value.as<String>().utf8();
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return Json{{"$name", p_value.as<StringName>().utf8()}};
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: {
			const Vector2 &v = p_value.as<Vector2>();
			return Json{{"$vector2", {json_from_real(v.x), json_from_real(v.y)}}};
		}
		case GDEXTENSION_VARIANT_TYPE_RECT2: {
			const Rect2 &r = p_value.as<Rect2>();
			return Json{{"$rect2", {json_from_real(r.position.x), json_from_real(r.position.y), json_from_real(r.size.x), json_from_real(r.size.y)}}};
		}
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			Json out = Json::array();
			for (const Variant &item : p_value.as<Array>().items()) {
				out.push_back(json_from_variant(item));
			}
			return out;
		}
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const Dictionary &dict = p_value.as<Dictionary>();
			// Starts true, so an empty dictionary is written as {}. One key of another type, even
			// a StringName, switches the whole dictionary to pairs: {1: "a"} becomes {"$dict":
			// [[1, "a"]]}.
			bool string_keys = true;
			for (const auto &entry : dict.entries()) {
				string_keys = string_keys && entry.first.type() == GDEXTENSION_VARIANT_TYPE_STRING;
			}
			if (string_keys) {
				Json out = Json::object();
				for (const auto &[key, value] : dict.entries()) {
					out[key.as<String>().utf8()] = json_from_variant(value);
				}
				return out;
			}
			Json pairs = Json::array();
			for (const auto &[key, value] : dict.entries()) {
				// Json::array is spelled out because the library turns a brace list into an object
				// when each element is itself a two-element array starting with a text, as a key
				// and value could both be.
				pairs.push_back(Json::array({json_from_variant(key), json_from_variant(value)}));
			}
			return Json{{"$dict", pairs}};
		}
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return Json{{"$bytes", hex_from_bytes(p_value.as<PackedByteArray>())}};
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return Json{{"$int32s", p_value.as<PackedInt32Array>().values()}};
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return Json{{"$int64s", p_value.as<PackedInt64Array>().values()}};
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: {
			Json out = Json::array();
			for (const String &item : p_value.as<PackedStringArray>().values()) {
				out.push_back(item.utf8());
			}
			return Json{{"$strings", out}};
		}
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			HostObject *object = p_value.object();
			if (object == nullptr) {
				return nullptr;
			}
			const std::string *name = name_of(object->id);
			// An object without a name is written as its descriptive text.
			return Json{{"$object", name != nullptr ? Json(*name) : Json(stringify(p_value))}};
		}
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: {
			const Callable &callable = p_value.as<Callable>();
			if (callable.is_null()) {
				return Json{{"$callable", nullptr}};
			}
			const std::string *name = name_of(callable.object_id());
			// A named target gives the [object name, method name] form that tagged_value reads.
			// The single text used for an unnamed one is refused there.
			return Json{{"$callable", name != nullptr ? Json::array({*name, callable.method().utf8()}) : Json(stringify(p_value))}};
		}
		default: return Json{{"$unsupported", variant_type_name(p_value.type())}};
	}
}

} // namespace qm::host
