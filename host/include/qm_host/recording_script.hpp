// A script that a request attaches to an object, standing in for a game
// script: its methods record each call with its arguments and then run the
// requests given as the method's body; its properties answer Object::get and
// Object::set (unknown names are not its own) and record each set.
#pragma once

#include "qm_host/json_values.hpp"
#include "qm_host/object.hpp"

#include <string>
#include <utility>
#include <vector>

namespace qm::host {

class RecordingScript : public ScriptProperties {
public:
	// Attaches the script that the description gives:
	// {"methods": ["name", ...] or {"name": [request, ...], ...},
	//  "properties": {"name": value, ...}}. Throws JsonValueError.
	static void attach(HostObject &p_object, const Json &p_description);
	// The object's recording script, or null.
	static RecordingScript *of(HostObject &p_object);

	std::optional<Variant> get(const std::string &p_name) const override;
	bool set(HostObject &p_self, const std::string &p_name, const Variant &p_value) override;
	// Sets a property as the script's own code does: nothing is recorded.
	// False when the script has no such property.
	bool assign(const std::string &p_name, const Variant &p_value);

	// What was called and set since the last read, in order:
	// {"call": name, "args": [...]}, {"set": name, "value": v}, and
	// {"unexpected": request, "answer": answer} for a request of a method's
	// body whose answer was an error or differed from its "expect".
	Json take_record();
	// How many "unexpected" entries have been noted and not yet taken by
	// take_record, on every script so far (one whose object was freed first
	// keeps its entries untaken).
	static int64_t unread_unexpected();

private:
	Variant *find(const std::string &p_name);
	void note(Json p_entry);

	std::vector<std::pair<std::string, Variant>> properties_;
	Json record_ = Json::array();
};

} // namespace qm::host
