/*
 * Gives an object a script described in JSON, whose property writes and method calls are recorded
 * for a later reader. attach builds the properties and turns each method's body, a list of
 * requests, into a function that runs them through answer_request. Calls, sets and unexpected
 * answers go into the script's record, which take_record hands over and empties. A count shared by
 * all scripts tells how many unexpected answers nobody has read yet.
 */
#include "qm_host/recording_script.hpp"

#include "qm_host/requests.hpp"

namespace qm::host {
namespace {

int64_t &unread_unexpected_count() {
	static int64_t count = 0;
	return count;
}

Json json_list(const std::vector<Variant> &p_values) {
	Json list = Json::array();
	for (const Variant &value : p_values) {
		list.push_back(json_from_variant(value));
	}
	return list;
}

} // namespace

void RecordingScript::attach(HostObject &p_object, const Json &p_description) {
	if (!p_description.is_object()) {
		throw JsonValueError("a script is {\"methods\": ..., \"properties\": {...}}");
	}
	// Built apart from the object, so that a description that throws part way leaves the object as
	// it was.
	auto script = std::make_unique<RecordingScript>();
	if (p_description.contains("properties")) {
		const Json &properties = p_description.at("properties");
		if (!properties.is_object()) {
			throw JsonValueError("a script's properties are an object");
		}
		for (const auto &[name, value] : properties.items()) {
			script->properties_.emplace_back(name, variant_from_json(value));
		}
	}
	std::vector<std::pair<std::string, Json>> methods;
	if (p_description.contains("methods")) {
		const Json &listed = p_description.at("methods");
		if (listed.is_array()) {
			for (const Json &name : listed) {
				// A method given by name alone has an empty body: its calls are recorded and do
				// nothing more.
				methods.emplace_back(name.get<std::string>(), Json::array());
			}
		} else if (listed.is_object()) {
			for (const auto &[name, body] : listed.items()) {
				if (!body.is_array()) {
					throw JsonValueError("the body of method " + name + " is a list of requests");
				}
				methods.emplace_back(name, body);
			}
		} else {
			throw JsonValueError("a script's methods are a list of names or an object of bodies");
		}
	}
	p_object.script_properties = std::move(script);
	for (const auto &method : methods) {
		const std::string &name = method.first;
		// The name and body are captured as copies, because the list they come from ends with
		// attach.
		p_object.script_methods[name] = [name, body = method.second](HostObject &p_self, const std::vector<Variant> &p_args, GDExtensionCallError &) {
			// Kept aside because p_self may be gone once a request of the body has run.
			const uint64_t self_id = p_self.id;
			if (RecordingScript *own = of(p_self)) {
				own->note(Json{{"call", name}, {"args", json_list(p_args)}});
			}
			for (const Json &request : body) {
				Json answer = answer_request(request);
				if (answer_is_expected(request, answer)) {
					continue;
				}
				for (const char *key : {"warnings", "errors"}) {
					// Empty message lists say nothing, so they are left out of the recorded
					// answer.
					if (answer.contains(key) && answer[key].empty()) {
						answer.erase(key);
					}
				}
				// The body may have freed the object it runs on.
				HostObject *self = object_from_id(self_id);
				if (RecordingScript *own = self ? of(*self) : nullptr) {
					own->note(Json{{"unexpected", request}, {"answer", answer}});
				}
				// Counted even when the object is gone and no record could take the answer, so
				// that the failure still shows.
				++unread_unexpected_count();
			}
			return Variant();
		};
	}
}

RecordingScript *RecordingScript::of(HostObject &p_object) {
	// Null when the object has no script or one of another kind.
	return dynamic_cast<RecordingScript *>(p_object.script_properties.get());
}

Variant *RecordingScript::find(const std::string &p_name) {
	for (auto &[name, value] : properties_) {
		if (name == p_name) {
			return &value;
		}
	}
	return nullptr;
}

std::optional<Variant> RecordingScript::get(const std::string &p_name) const {
	for (const auto &[name, value] : properties_) {
		if (name == p_name) {
			return value;
		}
	}
	return std::nullopt;
}

// Takes only names the script already has; false lets set_property try the extension and the
// engine next. Only a write that was taken is recorded.
bool RecordingScript::set(HostObject &, const std::string &p_name, const Variant &p_value) {
	if (!assign(p_name, p_value)) {
		return false;
	}
	note(Json{{"set", p_name}, {"value", json_from_variant(p_value)}});
	return true;
}

// Changes a property without recording it, unlike set.
bool RecordingScript::assign(const std::string &p_name, const Variant &p_value) {
	Variant *slot = find(p_name);
	if (slot == nullptr) {
		return false;
	}
	// The old value goes last: releasing it may free an object.
	Variant old = std::move(*slot);
	*slot = p_value;
	return true;
}

void RecordingScript::note(Json p_entry) {
	record_.push_back(std::move(p_entry));
}

Json RecordingScript::take_record() {
	Json taken = std::move(record_);
	record_ = Json::array();
	for (const Json &entry : taken) {
		// Each unexpected entry handed over now counts as read.
		if (entry.contains("unexpected")) {
			--unread_unexpected_count();
		}
	}
	return taken;
}

int64_t RecordingScript::unread_unexpected() {
	return unread_unexpected_count();
}

} // namespace qm::host
