// The library's exported entry and its class table: the thirteen classes are
// registered at the SCENE level, in this order; each brings its own bindings.

#include "body/body_frames.hpp"
#include "body/body_step.hpp"
#include "codecs/player/catch_state_codec.hpp"
#include "codecs/player/dex_state_codec.hpp"
#include "codecs/player/effect_state_codec.hpp"
#include "codecs/player/interact_state_codec.hpp"
#include "codecs/player/notice_state_codec.hpp"
#include "codecs/player/quest_state_codec.hpp"
#include "codecs/player/self_state_codec.hpp"
#include "codecs/player/vendor_state_codec.hpp"
#include "codecs/world/chunk_occupancy.hpp"
#include "codecs/world/entity_state_codec.hpp"
#include "codecs/world/ride_state_codec.hpp"
#include "core/export.hpp"
#include "qm_bind/class_db.hpp"
#include "qm_bind/init.hpp"

namespace {

using namespace qm::client_native;
using qm::bind::ClassDB;

void initialize_native_module(GDExtensionInitializationLevel level) {
	// The engine runs the initializer once per level from the minimum upwards, so in the editor it
	// comes again for the EDITOR level. Without this check the classes would be registered a
	// second time.
	if (level != GDEXTENSION_INITIALIZATION_SCENE) {
		return;
	}
	// Names the flag at the calls below. Scripts cannot create an instance of a class registered
	// as abstract.
	constexpr bool abstract = true;
	ClassDB::register_class<EffectStateCodec>(abstract);
	ClassDB::register_class<NoticeStateCodec>(abstract);
	ClassDB::register_class<QuestStateCodec>(abstract);
	ClassDB::register_class<SelfStateCodec>(abstract);
	ClassDB::register_class<InteractStateCodec>(abstract);
	ClassDB::register_class<CatchStateCodec>(abstract);
	ClassDB::register_class<VendorStateCodec>(abstract);
	ClassDB::register_class<DexStateCodec>(abstract);
	ClassDB::register_class<EntityStateCodec>(abstract);
	ClassDB::register_class<RideStateCodec>(abstract);
	ClassDB::register_class<ChunkOccupancy>(abstract);
	// From here the flag is false, so scripts can create BodyStep and BodyFrames objects.
	ClassDB::register_class<BodyStep>(!abstract);
	ClassDB::register_class<BodyFrames>(!abstract, BodyFrames::engine_virtuals());
}

// Nothing to undo: the bindings unregister the classes themselves.
void uninitialize_native_module(GDExtensionInitializationLevel) {}

} // namespace

// The engine looks this symbol up by name, so extern "C" keeps it unmangled, and a rename must be
// matched in the extension's configuration.
extern "C" QM_EXPORT GDExtensionBool quillmere_native_init(GDExtensionInterfaceGetProcAddress get_proc_address, GDExtensionClassLibraryPtr library, GDExtensionInitialization *initialization) {
	qm::bind::InitObject init(get_proc_address, library, initialization);
	init.register_initializer(initialize_native_module);
	init.register_terminator(uninitialize_native_module);
	// With SCENE as the minimum, the initializer is not run for the earlier CORE and SERVERS
	// levels. The result of init() then tells the engine whether the entry succeeded.
	init.set_minimum_library_initialization_level(GDEXTENSION_INITIALIZATION_SCENE);
	return init.init();
}
