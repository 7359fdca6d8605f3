#include "qm_host/scene.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/object_queries.hpp"

namespace qm::host {

void make_ready(HostObject &p_node) {
	if (!p_node.is_class("Node")) {
		return;
	}
	send_notification(p_node, kNotificationReady, false);
	if (find_engine_virtual(p_node, "_process") != nullptr) {
		p_node.processing = true;
	}
	call_engine_virtual(p_node, "_ready", nullptr, nullptr);
}

void process_frame(double p_delta) {
	++process_frames();
	for (HostObject *object : live_objects()) {
		if (!object_is_alive(object) || !object->processing || !object->is_class("Node")) {
			continue;
		}
		send_notification(*object, kNotificationProcess, false);
		const void *args[] = {&p_delta};
		call_engine_virtual(*object, "_process", args, nullptr);
	}
}

} // namespace qm::host
