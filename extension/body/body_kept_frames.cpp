// Kept frames: the look that the view's script produced for a walk frame,
// recorded once and restored by setting the view's properties, so that a
// frame shown again needs no script call.
#include "body/body_step.hpp"

namespace qm::client_native {

namespace {

using bind::engine_method::object_get;
using bind::engine_method::object_set;

bool holds_non_empty_dictionary(const bind::Variant &value) {
	return value.get_type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY && value.to<bind::Dictionary>().size() > 0;
}

} // namespace

void BodyStep::show_frame(std::int64_t frame) {
	const std::int64_t path = show_kept(frame);
	last_path_ = path;
	if (path == PATH_KEPT) {
		return;
	}
	bind::engine_method::object_call(view(), names_.show_walk_frame, { bind::Variant(frame) });
	last_keep_ = record_frame(frame);
}

BodyStep::KeptSlot *BodyStep::kept_slot(std::int64_t frame) {
	if (look_facing_ < 0 || look_facing_ >= kMaxKeptFacings || frame < 0 || frame >= frame_count_ || frame_count_ > kMaxKeptFrames) {
		return nullptr;
	}
	const auto facing = static_cast<std::size_t>(look_facing_);
	if (kept_.size() <= facing) {
		kept_.resize(facing + 1);
	}
	std::vector<KeptSlot> &row = kept_[facing];
	if (row.size() < static_cast<std::size_t>(frame_count_)) {
		row.resize(static_cast<std::size_t>(frame_count_));
	}
	return &row[static_cast<std::size_t>(frame)];
}

std::uint64_t BodyStep::view_material_id() const {
	return bind::instance_id_of(object_get(view(), names_.material).to_object());
}

std::int64_t BodyStep::show_kept(std::int64_t frame) {
	const KeptSlot *target_slot = kept_slot(frame);
	if (target_slot == nullptr || *target_slot == nullptr) {
		return PATH_SHOWN_UNKEPT;
	}
	const KeptSlot target = *target_slot;
	const KeptSlot *current_slot = kept_slot(frame_);
	if (current_slot == nullptr || *current_slot == nullptr) {
		return PATH_SHOWN_FROM_UNKEPT;
	}
	const KeptSlot current = *current_slot;
	const std::uint64_t worn = view_material_id();
	if (current->sharp_id != worn) {
		return PATH_SHOWN_WEARING;
	}
	// The view is looked up before each set: a property's setter may run
	// script code that frees it.
	object_set(view(), names_.frame_index, bind::Variant(frame));
	object_set(view(), names_.frame_look, target->look_value);
	object_set(view(), names_.sprite_texture, target->texture_value);
	object_set(view(), names_.feet_correction, target->feet_value);
	if (target->sharp_id != worn) {
		object_set(view(), names_.material, target->sharp_value);
	}
	bind::engine_method::canvas_item_queue_redraw(view());
	return PATH_KEPT;
}

std::int64_t BodyStep::record_frame(std::int64_t frame) {
	if (kept_slot(frame) == nullptr) {
		return KEEP_NO_RECORD;
	}
	const bind::Variant look = object_get(view(), names_.frame_look);
	const bind::Variant texture = object_get(view(), names_.sprite_texture);
	if (look.to_object() == nullptr || texture.to_object() == nullptr) {
		return KEEP_NO_RECORD;
	}
	const bool masked = holds_non_empty_dictionary(object_get(look.to_object(), names_.mask));
	const bind::Variant sharp = object_get(look.to_object(), names_.sharp);
	const std::uint64_t sharp_id = bind::instance_id_of(sharp.to_object());
	if (masked) {
		return KEEP_MASKED;
	}
	if (view_material_id() != sharp_id) {
		return KEEP_WEARING;
	}
	const bind::Variant feet = object_get(view(), names_.feet_correction);
	// The slot is taken afresh: the property reads may have run script code
	// that changed the walk shape or emptied the cache.
	KeptSlot *slot = kept_slot(frame);
	if (slot == nullptr) {
		return KEEP_NO_RECORD;
	}
	*slot = std::make_shared<const KeptFrame>(KeptFrame{ look, texture, feet, sharp, sharp_id });
	return KEEP_KEPT;
}

} // namespace qm::client_native
