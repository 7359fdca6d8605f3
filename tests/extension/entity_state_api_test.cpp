// The script API that EntityStateCodec registers: its methods in binding
// order, then its 37 constants enumeration by enumeration.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"

namespace qm::test {
namespace {

// Compares the registration record of EntityStateCodec with two literal tables, one of methods and
// one of constants. No codec method is called here; the data comes from the host's class record
// alone. Entries are matched by index, so adding, removing or moving a binding means changing the
// table at the same place. Each test checks the record and its sizes fatally before it indexes
// into them.
class EntityStateApiTest : public LibraryTest {};

TEST_F(EntityStateApiTest, MethodsAreStaticAndBoundInOrder) {
	const host::ExtensionClass *codec = host::find_extension_class("EntityStateCodec");
	ASSERT_NE(codec, nullptr);
	// Scripts cannot create an instance of an abstract class, which is why each method below has
	// to be static.
	EXPECT_TRUE(codec->is_abstract());
	EXPECT_EQ(codec->parent, "RefCounted");

	// arguments and types run in parallel and must have the same length in each row, because one
	// index reads both.
	struct Method {
		std::string name;
		std::vector<std::string> arguments;
		std::vector<host::VariantType> types;
		host::VariantType result;
	};
	const Method expected[] = {
		{ "decode", { "bytes" }, { GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY }, GDEXTENSION_VARIANT_TYPE_DICTIONARY },
		{ "route_frame", { "channel", "payload" }, { GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY }, GDEXTENSION_VARIANT_TYPE_DICTIONARY },
		{ "encode_snapshot", { "fields" }, { GDEXTENSION_VARIANT_TYPE_DICTIONARY }, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY },
		{ "encode_delta", { "fields" }, { GDEXTENSION_VARIANT_TYPE_DICTIONARY }, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY },
		{ "encode_despawn", { "entity", "reason" }, { GDEXTENSION_VARIANT_TYPE_DICTIONARY, GDEXTENSION_VARIANT_TYPE_INT }, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY },
		{ "encode_batch", { "batch" }, { GDEXTENSION_VARIANT_TYPE_DICTIONARY }, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY },
	};
	// Fatal, because the loop takes its bound from the table and indexes the registered methods
	// with it.
	ASSERT_EQ(codec->methods.size(), std::size(expected));
	for (std::size_t i = 0; i < std::size(expected); ++i) {
		const host::ExtensionMethod &method = codec->methods[i];
		SCOPED_TRACE(expected[i].name);
		EXPECT_EQ(method.name, expected[i].name);
		EXPECT_TRUE(method.is_static());
		EXPECT_TRUE(method.has_return);
		EXPECT_EQ(method.return_info.type, expected[i].result);
		EXPECT_TRUE(method.default_arguments.empty());
		// Guards the inner loop, whose bound is the registered argument count while it reads the
		// expected names and types.
		ASSERT_EQ(method.arguments.size(), expected[i].arguments.size());
		for (std::size_t a = 0; a < method.arguments.size(); ++a) {
			EXPECT_EQ(method.arguments[a].name, expected[i].arguments[a]);
			// Types are compared besides names, since the encoders differ here: encode_despawn
			// takes a Dictionary and an int, the other three a single Dictionary.
			EXPECT_EQ(method.arguments[a].type, expected[i].types[a]);
		}
	}
}

TEST_F(EntityStateApiTest, ConstantsFollowTheirEnumerationsInOrder) {
	const host::ExtensionClass *codec = host::find_extension_class("EntityStateCodec");
	ASSERT_NE(codec, nullptr);
	// The enumeration is written without its class, which the loop puts in front before comparing.
	struct Constant {
		const char *enumeration;
		const char *name;
		std::int64_t value;
	};
	// Values restart at 0 with each enumeration, but the names share one class and must not
	// repeat. That is why only StateKind has a plain NONE and others have EMOTE_NONE or
	// FISHING_PHASE_NONE. NPC_USE_NONE is 2 and not 0, because 0 is TALK.
	const Constant expected[] = {
		{ "StateKind", "NONE", 0 }, { "StateKind", "SNAPSHOT", 1 }, { "StateKind", "DELTA", 2 }, { "StateKind", "DESPAWN", 3 }, { "StateKind", "BATCH", 4 },
		{ "EntityKind", "PLAYER", 0 }, { "EntityKind", "NPC", 1 }, { "EntityKind", "WILD", 2 }, { "EntityKind", "SUMMON", 3 },
		{ "SpawnReason", "APPEAR", 0 }, { "SpawnReason", "SEND_OUT", 1 },
		{ "NpcUse", "TALK", 0 }, { "NpcUse", "PC", 1 }, { "NpcUse", "NPC_USE_NONE", 2 }, { "NpcUse", "PICKUP", 3 },
		{ "DespawnReason", "VANISH", 0 }, { "DespawnReason", "RECALL", 1 },
		{ "Emote", "EMOTE_NONE", 0 }, { "Emote", "HAPPY", 1 }, { "Emote", "ALERT", 2 }, { "Emote", "CURIOUS", 3 }, { "Emote", "WAVE", 4 },
		{ "Emote", "CHEER", 5 }, { "Emote", "HEART", 6 }, { "Emote", "QUESTION", 7 }, { "Emote", "EXCLAIM", 8 },
		{ "SummonOrder", "NORMAL", 0 }, { "SummonOrder", "HOLD", 1 }, { "SummonOrder", "FOCUS", 2 }, { "SummonOrder", "MOVE_TO", 3 },
		{ "FishingPhase", "FISHING_PHASE_NONE", 0 }, { "FishingPhase", "CAST", 1 }, { "FishingPhase", "BITE", 2 }, { "FishingPhase", "HOOKED", 3 },
		{ "FishingPhase", "MISSED", 4 },
		{ "TraversalMedium", "LAND", 0 }, { "TraversalMedium", "WATER", 1 },
	};
	// The total catches a constant added at the end, which the loop over the expected rows would
	// not reach.
	ASSERT_EQ(codec->constants.size(), std::size(expected));
	for (std::size_t i = 0; i < std::size(expected); ++i) {
		const host::ExtensionConstant &constant = codec->constants[i];
		SCOPED_TRACE(expected[i].name);
		// For the first row this gives "EntityStateCodec.StateKind".
		EXPECT_EQ(constant.enum_name, std::string("EntityStateCodec.") + expected[i].enumeration);
		EXPECT_EQ(constant.name, expected[i].name);
		// The number is compared as well as the name, so reordering an enumeration without
		// changing its names still fails.
		EXPECT_EQ(constant.value, expected[i].value);
		EXPECT_FALSE(constant.bitfield);
	}
}

} // namespace
} // namespace qm::test
