// Values as JSON, in the encoding of the command-line driver: null, bool,
// int, float, String, Array and String-keyed Dictionary map to JSON; other
// types are one-key objects ({"$bytes": "hex"}, {"$name": "text"}, ...).
// Objects and callables are written by the names that requests gave their
// objects ({"$object": name}, {"$callable": [name, method]}, an empty
// callable {"$callable": null}); an unnamed object is written as its text.
// A float that JSON has no number for is {"$float": "nan"} ("inf", "-inf");
// inside $vector2 and $rect2 those texts stand for themselves.
#pragma once

#include "qm_host/values.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qm::host {

using Json = nlohmann::ordered_json;

struct JsonValueError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

Variant variant_from_json(const Json &p_json); // throws JsonValueError
Json json_from_variant(const Variant &p_value);

} // namespace qm::host
