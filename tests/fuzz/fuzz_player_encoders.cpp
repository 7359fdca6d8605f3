// Script-made values into every encoder of the player codecs, through their
// bound methods as a typed script calls them. The first byte chooses the
// encoder; the rest are the choices that make its arguments from a good
// example (value_like): a value of another type reaches the typed method as
// the engine converts it to the declared type, texts are any engine String
// or StringName, the actor card's target any Dictionary.
//
// Each call must either refuse, with an empty array and exactly the one
// warning "wire encode refused: " and the reason of the first value out of
// range, or return bytes that read back to what was given and push nothing.
// Notices and actor cards are read back by the codec's decode (and
// route_frame must agree); intents, which the library never decodes, are
// verified as their envelope and read by the schema's accessors. What was
// given reads back with the wire's normalisations only: a text as the
// engine's UTF-8 of it (and, decoded, as the engine reads that UTF-8 back),
// the target's id and generation as the engine's int of the value (0 when
// absent), a feedback's moment as 0. Nothing may be printed but what the
// engine's own conversion of the target's values prints.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "catch_state_generated.h"
#include "dex_state_generated.h"
#include "fuzz_input.hpp"
#include "fuzz_reader_model.hpp"
#include "fuzz_values.hpp"
#include "in_process_library.hpp"
#include "interact_state_generated.h"
#include "qm_host/builtins.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/unicode.hpp"
#include "quest_state_generated.h"
#include "vendor_state_generated.h"

namespace {

using qm::host::Json;
using qm::host::Variant;
using qm::host::VariantType;
using qm::test::fuzz_check;
using qm::test::FuzzChoices;
using Args = std::vector<Variant>;
using Bytes = std::vector<std::uint8_t>;
namespace wire = qm::wire;

constexpr VariantType kInt = GDEXTENSION_VARIANT_TYPE_INT;
constexpr VariantType kString = GDEXTENSION_VARIANT_TYPE_STRING;
constexpr VariantType kStringName = GDEXTENSION_VARIANT_TYPE_STRING_NAME;

// ---- Arguments, each of its declared type

// `value` as the engine converts it to `type`, which is what a value of
// another type becomes on its way into a typed method.
Variant converted(const Variant &value, VariantType type) {
	if (value.type() == type) {
		return value;
	}
	// Storage for the few types made here: int, bool, String, Dictionary.
	alignas(16) std::uint8_t slot[32] = {};
	static_assert(sizeof(qm::host::String) <= sizeof(slot) && sizeof(qm::host::Dictionary) <= sizeof(slot));
	qm::host::variant_to_type(type)(slot, const_cast<Variant *>(&value));
	Variant made = Variant::from_ptr(type, slot);
	if (const GDExtensionPtrDestructor destroy = qm::host::builtin_destructor(type)) {
		destroy(slot);
	}
	return made;
}

// Any code points, as an engine String can hold them: NUL, lone surrogates,
// a leading byte-order mark, values past U+10FFFF.
qm::host::String code_point_text(FuzzChoices &choices) {
	static constexpr char32_t kEdges[] = { 0, 0xFEFF, 0xD800, 0xDFFF, 0xFFFD, 0x10FFFF, 0x110000, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, U'a' };
	std::u32string text(choices.below(9), U'\0');
	for (char32_t &c : text) {
		c = choices.chance(160) ? kEdges[choices.below(std::size(kEdges))] : static_cast<char32_t>(choices.integer());
	}
	return qm::host::String(std::move(text));
}

Variant int_like(FuzzChoices &choices, std::int64_t good) {
	return converted(qm::test::value_like(choices, Variant(good)), kInt);
}

Variant bool_like(FuzzChoices &choices, bool good) {
	return converted(qm::test::value_like(choices, Variant(good)), GDEXTENSION_VARIANT_TYPE_BOOL);
}

// A String argument; a StringName is passed as it is, as typed scripts may.
Variant text_like(FuzzChoices &choices, const char *good) {
	if (choices.chance(24)) {
		return Variant(code_point_text(choices));
	}
	const Variant made = qm::test::value_like(choices, Variant(good));
	if (made.type() == kString && choices.chance(32)) {
		return Variant(qm::host::StringName(std::u32string_view(made.as<qm::host::String>().text())));
	}
	return made.type() == kStringName ? made : converted(made, kString);
}

template <typename T, std::size_t N>
const T &pick(FuzzChoices &choices, const T (&examples)[N]) {
	return examples[choices.below(N)];
}

struct Target {
	std::int64_t id, generation;
};

constexpr Target kTargets[] = { { 77, 3 }, { 0, 0 }, { -1, 4294967295 }, { INT64_MIN, 1 } };

Args target_args(FuzzChoices &choices) {
	const Target &good = pick(choices, kTargets);
	return { int_like(choices, good.id), int_like(choices, good.generation) };
}

Args track_args(FuzzChoices &choices) {
	static constexpr const char *kSlugs[] = { "first_steps", "", "\xC3\xB1u long quest slug" };
	return { text_like(choices, pick(choices, kSlugs)) };
}

Args feedback_args(FuzzChoices &choices) {
	static constexpr const char *kTexts[] = { "Saved.", "" };
	static constexpr std::int64_t kChannels[] = { 11, 0, 65535 };
	return { text_like(choices, pick(choices, kTexts)), int_like(choices, pick(choices, kChannels)) };
}

Args refusal_args(FuzzChoices &choices) {
	static constexpr std::int64_t kNumbers[] = { 14, 0, 65535, 3, 7 };
	static constexpr const char *kReasons[] = { "not enough money", "" };
	return { int_like(choices, pick(choices, kNumbers)), int_like(choices, pick(choices, kNumbers)), int_like(choices, pick(choices, kNumbers)),
		text_like(choices, pick(choices, kReasons)) };
}

Args actor_card_args(FuzzChoices &choices) {
	// An entity reference as decode gives it, one without keys, one with a
	// key the reader ignores, a whole decoded card, and values of other types
	// that the engine makes ints of (a numeric text beyond 64 bits among them).
	static const char *const kTargetJson[] = {
		R"({"id": 77, "generation": 3})",
		"{}",
		R"({"id": -1, "generation": 4294967295, "name": "Ferris"})",
		R"({"ok": true, "error": "", "kind": 1, "target": {"id": 5, "generation": 2}, "has_vitals": true})",
		R"({"id": 77.9, "generation": "3"})",
		R"({"id": "-99999999999999999999", "generation": true})",
	};
	static constexpr std::int64_t kHitPoints[] = { 35, 0, -2147483648, 2147483647 };
	const Variant target = converted(qm::test::value_like(choices, qm::host::variant_from_json(Json::parse(pick(choices, kTargetJson)))),
			GDEXTENSION_VARIANT_TYPE_DICTIONARY);
	return { target, bool_like(choices, choices.chance(128)), int_like(choices, pick(choices, kHitPoints)), int_like(choices, pick(choices, kHitPoints)) };
}

Args throw_ball_args(FuzzChoices &choices) {
	static constexpr std::int64_t kBalls[] = { 4, 0, 65535 };
	Args args{ int_like(choices, pick(choices, kBalls)) };
	for (Variant &target : target_args(choices)) {
		args.push_back(std::move(target));
	}
	return args;
}

constexpr std::int64_t kQuantities[] = { 3, 0, 4294967295 };

Args purchase_args(FuzzChoices &choices) {
	static constexpr const char *kSlugs[] = { "poke_ball", "" };
	return { text_like(choices, pick(choices, kSlugs)), int_like(choices, pick(choices, kQuantities)) };
}

Args sell_args(FuzzChoices &choices) {
	static constexpr std::int64_t kOrdinals[] = { 7, 0, 65535 };
	return { int_like(choices, pick(choices, kOrdinals)), int_like(choices, pick(choices, kQuantities)) };
}

// ---- What the given arguments must give

std::int64_t integer(const Variant &value) {
	return value.as<std::int64_t>();
}

const std::u32string &text_of(const Variant &value) {
	return value.type() == kStringName ? value.as<qm::host::StringName>().text() : value.as<qm::host::String>().text();
}

// The bytes that an encoder writes for a text argument.
Json written_bytes(const Variant &value) {
	return qm::host::encode_utf8(text_of(value));
}

// The text that decode gives back for those bytes: the engine's reading of
// them (a leading byte-order mark skipped, a NUL ending the text).
Json decoded_text(const Variant &value) {
	return qm::test::wire_text(qm::host::String(text_of(value))).utf8();
}

Json entity_ref(std::int64_t id, std::int64_t generation) {
	return Json{ { "id", id }, { "generation", generation } };
}

struct Range {
	const char *name;
	std::int64_t value, lowest, highest;
};

constexpr std::int64_t kU16 = 65535, kU32 = 4294967295, kI32Low = -2147483648, kI32High = 2147483647;

// The reason of the first value outside its range, in the encoder's order.
std::optional<std::string> first_out_of_range(std::initializer_list<Range> ranges) {
	for (const Range &range : ranges) {
		if (range.value < range.lowest || range.value > range.highest) {
			return std::string(range.name) + " " + std::to_string(range.value) + " is out of range";
		}
	}
	return std::nullopt;
}

// What a call must give: a refusal with its reason, or a message that its
// bytes read back as, with the engine errors that making it prints.
struct Expected {
	std::optional<std::string> refusal;
	Json message;
	std::vector<std::string> errors;
};

Json ok_result(std::int64_t kind) {
	return Json{ { "ok", true }, { "error", "" }, { "kind", kind } };
}

Expected expect_track(const Args &args) {
	return { std::nullopt, Json{ { "kind", 1 }, { "quest_slug", written_bytes(args[0]) } }, {} };
}

Expected expect_feedback(const Args &args) {
	Json message = ok_result(1);
	message["text"] = decoded_text(args[0]);
	message["answers_channel"] = integer(args[1]);
	message["moment"] = 0;
	return { first_out_of_range({ { "answers_channel", integer(args[1]), 0, kU16 } }), message, {} };
}

Expected expect_refusal(const Args &args) {
	Json message = ok_result(2);
	message["refused_channel"] = integer(args[0]);
	message["member"] = integer(args[1]);
	message["error_code"] = integer(args[2]);
	message["reason"] = decoded_text(args[3]);
	return { first_out_of_range({ { "refused_channel", integer(args[0]), 0, kU16 }, { "member", integer(args[1]), 0, kU16 },
					 { "error_code", integer(args[2]), 0, kU16 } }),
		message, {} };
}

// The target's id and generation are the engine's int of each value, an
// absent one 0; the conversion prints what the engine prints for it.
Expected expect_actor_card(const Args &args) {
	const auto &target = args[0].as<qm::host::Dictionary>();
	std::vector<std::string> errors;
	const auto engine_int = [&](const char *key) -> std::int64_t {
		const Variant *value = target.find(Variant(key));
		if (value == nullptr) {
			return 0;
		}
		const std::size_t printed = qm::host::messages().errors.size();
		const std::int64_t made = integer(converted(*value, kInt));
		const auto &all = qm::host::messages().errors;
		errors.insert(errors.end(), all.begin() + static_cast<std::ptrdiff_t>(printed), all.end());
		return made;
	};
	const std::int64_t generation = engine_int("generation");
	const std::int64_t id = engine_int("id");
	Json message = ok_result(1);
	message["target"] = entity_ref(id, generation);
	message["has_vitals"] = args[1].as<bool>();
	message["current_hp"] = integer(args[2]);
	message["max_hp"] = integer(args[3]);
	return { first_out_of_range({ { "generation", generation, 0, kU32 }, { "current_hp", integer(args[2]), kI32Low, kI32High },
					 { "max_hp", integer(args[3]), kI32Low, kI32High } }),
		message, errors };
}

// An intent aimed at the target of the last two arguments, under `kind`.
template <std::int64_t Kind>
Expected expect_target_intent(const Args &args) {
	const std::int64_t id = integer(args[args.size() - 2]), generation = integer(args.back());
	return { first_out_of_range({ { "generation", generation, 0, kU32 } }), Json{ { "kind", Kind }, { "target", entity_ref(id, generation) } }, {} };
}

Expected expect_throw_ball(const Args &args) {
	Expected expected = expect_target_intent<1>(args);
	expected.message["ball"] = integer(args[0]);
	if (const auto ball = first_out_of_range({ { "ball", integer(args[0]), 0, kU16 } })) {
		expected.refusal = ball;
	}
	return expected;
}

Expected expect_purchase(const Args &args) {
	return { first_out_of_range({ { "quantity", integer(args[1]), 0, kU32 } }),
		Json{ { "kind", 1 }, { "offer_slug", written_bytes(args[0]) }, { "quantity", integer(args[1]) } }, {} };
}

Expected expect_sell(const Args &args) {
	return { first_out_of_range({ { "item_ordinal", integer(args[0]), 0, kU16 }, { "quantity", integer(args[1]), 0, kU32 } }),
		Json{ { "kind", 2 }, { "item_ordinal", integer(args[0]) }, { "quantity", integer(args[1]) } }, {} };
}

// ---- Reading the bytes back

// A state payload, through the codec's decode (route_frame agreeing).
template <std::int64_t Channel>
Json decode_state(const char *codec, const Bytes &bytes) {
	const qm::host::CallOutcome decoded = qm::test::fuzz_decode_and_route({ codec, Channel }, Variant(qm::host::PackedByteArray(Bytes(bytes))));
	fuzz_check(decoded.errors.empty());
	return qm::host::json_from_variant(decoded.result);
}

// Absent tables and fields the encoders always write read as null, so that
// they never match what was given.
Json ref_json(const wire::EntityRef *ref) {
	return ref == nullptr ? Json() : entity_ref(ref->id(), ref->generation());
}

Json wrapped_text(const wire::StringWrapper *wrapper) {
	return wrapper == nullptr || wrapper->value() == nullptr ? Json() : Json(wrapper->value()->str());
}

Json wrapped_count(const wire::Uint32Wrapper *wrapper) {
	return wrapper == nullptr ? Json() : Json(wrapper->value());
}

// An intent payload, which must verify as its envelope: {kind} and what
// `read_member` adds of the member, through the schema's accessors.
template <typename Envelope, typename ReadMember>
Json read_intent(const Bytes &bytes, ReadMember read_member) {
	flatbuffers::Verifier verifier(bytes.data(), bytes.size());
	fuzz_check(verifier.VerifyBuffer<Envelope>(nullptr));
	const Envelope &envelope = *flatbuffers::GetRoot<Envelope>(bytes.data());
	Json read{ { "kind", static_cast<std::int64_t>(envelope.message_type()) } };
	read_member(envelope, read);
	return read;
}

Json read_track(const char *, const Bytes &bytes) {
	return read_intent<wire::QuestIntentEnvelope>(bytes, [](const auto &envelope, Json &read) {
		if (const auto *track = envelope.message_as_QuestTrackIntent()) {
			read["quest_slug"] = wrapped_text(track->quest_slug());
		}
	});
}

Json read_interact(const char *, const Bytes &bytes) {
	return read_intent<wire::InteractIntentEnvelope>(bytes, [](const auto &envelope, Json &read) {
		if (const auto *intent = envelope.message_as_InteractEntityIntent()) {
			read["target"] = ref_json(intent->target());
		}
	});
}

Json read_dex(const char *, const Bytes &bytes) {
	return read_intent<wire::DexIntentEnvelope>(bytes, [](const auto &envelope, Json &read) {
		if (const auto *scan = envelope.message_as_DexScanIntent()) {
			read["target"] = ref_json(scan->target());
		} else if (const auto *sight = envelope.message_as_DexSightIntent()) {
			read["target"] = ref_json(sight->target());
		}
	});
}

Json read_throw_ball(const char *, const Bytes &bytes) {
	return read_intent<wire::CatchIntentEnvelope>(bytes, [](const auto &envelope, Json &read) {
		if (const auto *intent = envelope.message_as_CatchThrowBallIntent()) {
			read["target"] = ref_json(intent->target());
			read["ball"] = intent->ball();
		}
	});
}

Json read_vendor(const char *, const Bytes &bytes) {
	return read_intent<wire::VendorIntentEnvelope>(bytes, [](const auto &envelope, Json &read) {
		if (const auto *purchase = envelope.message_as_VendorPurchaseIntent()) {
			read["offer_slug"] = wrapped_text(purchase->offer_slug());
			read["quantity"] = wrapped_count(purchase->quantity());
		} else if (const auto *sell = envelope.message_as_VendorSellIntent()) {
			read["item_ordinal"] = sell->item_ordinal();
			read["quantity"] = wrapped_count(sell->quantity());
		}
	});
}

// ---- The encoders

struct Encoder {
	const char *codec;
	const char *method;
	Args (*arguments)(FuzzChoices &);
	Expected (*expect)(const Args &);
	Json (*read_back)(const char *codec, const Bytes &);
};

constexpr Encoder kEncoders[] = {
	{ "QuestStateCodec", "encode_track", &track_args, &expect_track, &read_track },
	{ "NoticeStateCodec", "encode_feedback_state", &feedback_args, &expect_feedback, &decode_state<24> },
	{ "NoticeStateCodec", "encode_refusal_state", &refusal_args, &expect_refusal, &decode_state<24> },
	{ "InteractStateCodec", "encode_actor_card_state", &actor_card_args, &expect_actor_card, &decode_state<17> },
	{ "InteractStateCodec", "encode_interact", &target_args, &expect_target_intent<1>, &read_interact },
	{ "CatchStateCodec", "encode_throw_ball", &throw_ball_args, &expect_throw_ball, &read_throw_ball },
	{ "VendorStateCodec", "encode_purchase", &purchase_args, &expect_purchase, &read_vendor },
	{ "VendorStateCodec", "encode_sell", &sell_args, &expect_sell, &read_vendor },
	{ "DexStateCodec", "encode_scan", &target_args, &expect_target_intent<1>, &read_dex },
	{ "DexStateCodec", "encode_sight", &target_args, &expect_target_intent<3>, &read_dex },
};

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	if (size == 0) {
		return;
	}
	const Encoder &encoder = kEncoders[data[0] % std::size(kEncoders)];
	FuzzChoices choices(data + 1, size - 1);
	const Args args = encoder.arguments(choices);
	const Expected expected = encoder.expect(args);

	const qm::host::CallOutcome outcome = qm::test::fuzz_encode(encoder.codec, encoder.method, args, expected.refusal);
	fuzz_check(outcome.errors == expected.errors);
	if (!expected.refusal) {
		fuzz_check(encoder.read_back(encoder.codec, outcome.result.as<qm::host::PackedByteArray>().values()) == expected.message);
	}
}
