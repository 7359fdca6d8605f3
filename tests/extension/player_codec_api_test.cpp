// The script API of the self, notice, quest and interact codecs: methods in
// binding order with their argument names and types, then the constants
// enumeration by enumeration, as registered and as `qmhost --print-api`
// prints them.
#include <vector>

#include "library_fixture.hpp"
#include "script_api.hpp"

namespace qm::test {
namespace {

constexpr host::VariantType kInt = GDEXTENSION_VARIANT_TYPE_INT;
constexpr host::VariantType kBool = GDEXTENSION_VARIANT_TYPE_BOOL;
constexpr host::VariantType kString = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr host::VariantType kBytes = GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY;
constexpr host::VariantType kDictionary = GDEXTENSION_VARIANT_TYPE_DICTIONARY;

const ApiMethod kDecode{ "decode", { { "bytes", kBytes } }, kDictionary };
const ApiMethod kRouteFrame{ "route_frame", { { "channel", kInt }, { "payload", kBytes } }, kDictionary };

std::vector<StaticClassApi> player_codec_apis() {
	return {
		{ "SelfStateCodec", { kDecode, kRouteFrame }, { { "StateKind", "NONE", 0 }, { "StateKind", "TRAINER", 1 }, { "StateKind", "IDENTITY", 2 } } },
		{ "NoticeStateCodec",
				{ kDecode, kRouteFrame, { "encode_feedback_state", { { "text", kString }, { "answers_channel", kInt } }, kBytes },
						{ "encode_refusal_state", { { "refused_channel", kInt }, { "member", kInt }, { "error_code", kInt }, { "reason", kString } }, kBytes } },
				{ { "StateKind", "NONE", 0 }, { "StateKind", "FEEDBACK", 1 }, { "StateKind", "REFUSAL", 2 }, { "Moment", "MOMENT_NONE", 0 },
						{ "Moment", "MOMENT_BLACKOUT", 1 } } },
		{ "QuestStateCodec", { { "encode_track", { { "quest_slug", kString } }, kBytes }, kDecode, kRouteFrame },
				{ { "IntentKind", "INTENT_NONE", 0 }, { "IntentKind", "TRACK", 1 }, { "StateKind", "NONE", 0 }, { "StateKind", "QUEST_STATE", 1 },
						{ "Status", "ACTIVE", 0 }, { "Status", "COMPLETED", 1 }, { "ObjectiveKind", "CATCH", 0 }, { "ObjectiveKind", "TALK", 1 },
						{ "ObjectiveKind", "REACH", 2 }, { "ObjectiveKind", "FACT", 3 }, { "ObjectiveKind", "DEFEAT", 4 } } },
		{ "InteractStateCodec",
				{ { "encode_interact", { { "target_id", kInt }, { "target_generation", kInt } }, kBytes }, kDecode, kRouteFrame,
						{ "encode_actor_card_state", { { "target", kDictionary }, { "has_vitals", kBool }, { "current_hp", kInt }, { "max_hp", kInt } }, kBytes } },
				{ { "IntentKind", "INTENT_NONE", 0 }, { "IntentKind", "ENTITY", 1 }, { "StateKind", "NONE", 0 }, { "StateKind", "ACTOR_CARD", 1 } } },
	};
}

class PlayerCodecApiTest : public LibraryTest {};

TEST_F(PlayerCodecApiTest, MethodsThenConstantsAreRegisteredInOrder) {
	for (const StaticClassApi &api : player_codec_apis()) {
		expect_registered_api(api);
	}
}

TEST_F(PlayerCodecApiTest, PrintedApiListsMethodsThenConstantsInOrder) {
	for (const StaticClassApi &api : player_codec_apis()) {
		EXPECT_EQ(printed_api(api.name), expected_printed_api(api));
	}
}

} // namespace
} // namespace qm::test
