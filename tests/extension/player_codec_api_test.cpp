// The script API of the self, notice, quest and interact codecs: methods in
// binding order with their argument names and types, then the constants
// enumeration by enumeration, as registered and as `qmhost --print-api`
// prints them.
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "script_api.hpp"

namespace qm::test {
namespace {

// Pins down what scripts can see of four codecs. One table holds each class's methods and
// constants, and both tests walk it: the first compares it with what the library registered in the
// host, the second with the printed listing. A change to a binding therefore needs one edit here,
// and order counts as much as content.
constexpr host::VariantType kInt = GDEXTENSION_VARIANT_TYPE_INT;
constexpr host::VariantType kBool = GDEXTENSION_VARIANT_TYPE_BOOL;
constexpr host::VariantType kString = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr host::VariantType kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
constexpr host::VariantType kDictionary = GDEXTENSION_VARIANT_TYPE_DICTIONARY;

// Shared by all four classes, which have the same signatures for these two methods but bind them
// at different places: first in SelfStateCodec, after encode_track in QuestStateCodec.
const BoundMethod kDecode{ "decode", { { "bytes", kBytes } }, kDictionary };
const BoundMethod kRouteFrame{ "route_frame", { { "channel", kInt }, { "payload", kBytes } }, kDictionary };

// The lists are in binding order, and each constant carries the full name of its enumeration, its
// own name and its value.
struct ClassApi {
	std::string name;
	std::vector<BoundMethod> methods;
	std::vector<BoundConstant> constants;
};

// Values start again at 0 in each enumeration, but names must not repeat within a class, because
// the engine keeps a class's integer constants under one set of names. Hence NONE beside
// INTENT_NONE in QuestStateCodec, and beside MOMENT_NONE in NoticeStateCodec.
std::vector<ClassApi> player_codec_apis() {
	return {
		{ "SelfStateCodec", { kDecode, kRouteFrame },
				{ { "SelfStateCodec.StateKind", "NONE", 0 }, { "SelfStateCodec.StateKind", "TRAINER", 1 }, { "SelfStateCodec.StateKind", "IDENTITY", 2 } } },
		{ "NoticeStateCodec",
				{ kDecode, kRouteFrame, { "encode_feedback_state", { { "text", kString }, { "answers_channel", kInt } }, kBytes },
						{ "encode_refusal_state", { { "refused_channel", kInt }, { "member", kInt }, { "error_code", kInt }, { "reason", kString } }, kBytes } },
				{ { "NoticeStateCodec.StateKind", "NONE", 0 }, { "NoticeStateCodec.StateKind", "FEEDBACK", 1 }, { "NoticeStateCodec.StateKind", "REFUSAL", 2 },
						{ "NoticeStateCodec.Moment", "MOMENT_NONE", 0 }, { "NoticeStateCodec.Moment", "MOMENT_BLACKOUT", 1 } } },
		{ "QuestStateCodec", { { "encode_track", { { "quest_slug", kString } }, kBytes }, kDecode, kRouteFrame },
				{ { "QuestStateCodec.IntentKind", "INTENT_NONE", 0 }, { "QuestStateCodec.IntentKind", "TRACK", 1 }, { "QuestStateCodec.StateKind", "NONE", 0 },
						{ "QuestStateCodec.StateKind", "QUEST_STATE", 1 }, { "QuestStateCodec.Status", "ACTIVE", 0 }, { "QuestStateCodec.Status", "COMPLETED", 1 },
						{ "QuestStateCodec.ObjectiveKind", "CATCH", 0 }, { "QuestStateCodec.ObjectiveKind", "TALK", 1 }, { "QuestStateCodec.ObjectiveKind", "REACH", 2 },
						{ "QuestStateCodec.ObjectiveKind", "FACT", 3 }, { "QuestStateCodec.ObjectiveKind", "DEFEAT", 4 } } },
		{ "InteractStateCodec",
				{ { "encode_interact", { { "target_id", kInt }, { "target_generation", kInt } }, kBytes }, kDecode, kRouteFrame,
						{ "encode_actor_card_state", { { "target", kDictionary }, { "has_vitals", kBool }, { "current_hp", kInt }, { "max_hp", kInt } }, kBytes } },
				{ { "InteractStateCodec.IntentKind", "INTENT_NONE", 0 }, { "InteractStateCodec.IntentKind", "ENTITY", 1 },
						{ "InteractStateCodec.StateKind", "NONE", 0 }, { "InteractStateCodec.StateKind", "ACTOR_CARD", 1 } } },
	};
}

class PlayerCodecApiTest : public LibraryTest {};

// Checks the registration itself, so a wrong argument name or type shows up here even if the
// printer would hide it.
TEST_F(PlayerCodecApiTest, MethodsThenConstantsAreRegisteredInOrder) {
	for (const ClassApi &api : player_codec_apis()) {
		SCOPED_TRACE(api.name);
		expect_static_api(api.name, api.methods, api.constants);
	}
}

TEST_F(PlayerCodecApiTest, PrintedApiListsMethodsThenConstantsInOrder) {
	for (const ClassApi &api : player_codec_apis()) {
		// The expected text is built from the same table, so this test adds only the printer's
		// layout and order.
		EXPECT_EQ(printed_api(api.name), expected_printed_api(api.name, api.methods, api.constants));
	}
}

} // namespace
} // namespace qm::test
