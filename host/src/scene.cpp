#include "qm_host/scene.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/object_queries.hpp"

#include <algorithm>

namespace qm::host {
namespace {

// Ids of the nodes in the tree, in the order they entered.
std::vector<uint64_t> &tree() {
	static std::vector<uint64_t> ids;
	return ids;
}

// Calls the script's method when the script has one, else the extension's
// override of the engine virtual, as the engine's virtual calls do.
void call_virtual(HostObject &p_node, const std::string &p_method, const std::vector<Variant> &p_args) {
	auto script = p_node.script_methods.find(p_method);
	if (script != p_node.script_methods.end()) {
		ScriptMethod method = script->second; // the call may change the object's methods
		GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
		method(p_node, p_args, error);
		return;
	}
	if (p_args.empty()) {
		call_engine_virtual(p_node, p_method, nullptr, nullptr);
		return;
	}
	const double delta = p_args[0].as<double>();
	const void *args[] = {&delta};
	call_engine_virtual(p_node, p_method, args, nullptr);
}

} // namespace

bool in_tree(const HostObject &p_node) {
	return std::find(tree().begin(), tree().end(), p_node.id) != tree().end();
}

bool enter_tree(HostObject &p_node) {
	if (!p_node.is_class("Node") || in_tree(p_node)) {
		return false;
	}
	tree().push_back(p_node.id);
	send_notification(p_node, kNotificationEnterTree, false);
	send_notification(p_node, kNotificationReady, false);
	if (p_node.script_methods.count("_process") != 0 || find_engine_virtual(p_node, "_process") != nullptr) {
		p_node.processing = true;
	}
	call_virtual(p_node, "_ready", {});
	return true;
}

void process_frame(double p_delta) {
	++process_frames();
	std::erase_if(tree(), [](uint64_t p_id) { return object_from_id(p_id) == nullptr; });
	const std::vector<uint64_t> nodes = tree();
	for (uint64_t id : nodes) {
		HostObject *node = object_from_id(id);
		if (node == nullptr || !node->processing) {
			continue;
		}
		send_notification(*node, kNotificationProcess, false);
		call_virtual(*node, "_process", {Variant(p_delta)});
	}
}

void reset_scene_tree() {
	tree().clear();
}

} // namespace qm::host
