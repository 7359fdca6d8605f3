// Arbitrary bytes into CatchStateCodec, VendorStateCodec and DexStateCodec,
// through their bound methods as typed scripts call them. The first byte
// chooses the channel and the rest is the payload. On its own channel
// route_frame must answer exactly as decode, with `routed` added; on another
// channel, {routed: false}. What decodes goes back out through the encoders
// that can carry it, and the intent read back must hold the same values: a
// sequence's ball and target as a throw (and its thrower told apart from the
// local entity), offers' slugs as purchases, sell prices' ordinals as sales.
// The dex intents carry no decoded value, so the payload's own bytes are
// their target: they must encode exactly when the generation fits 32 bits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catch_state_generated.h"
#include "dex_state_generated.h"
#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "vendor_state_generated.h"

namespace {

using qm::host::CallOutcome;
using qm::host::Json;
using qm::host::Variant;
using qm::test::fuzz_check;
using Bytes = std::vector<std::uint8_t>;

constexpr qm::test::FuzzChannel kChannels[] = { { "CatchStateCodec", 11 }, { "VendorStateCodec", 14 }, { "DexStateCodec", 12 } };
// At most this many list elements go back out per input, to keep runs fast.
constexpr std::size_t kRoundTrips = 4;

Variant int_value(std::int64_t value) {
	return Variant(value);
}

// The bytes of an encoder's call that must succeed: no warning, a payload
// that verifies as the intent envelope.
template <typename Envelope>
Bytes encoded(const char *codec, const char *method, const std::vector<Variant> &args) {
	const CallOutcome outcome = qm::test::fuzz_call(codec, method, args);
	fuzz_check(outcome.warnings.empty() && outcome.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	const Bytes bytes = outcome.result.as<qm::host::PackedByteArray>().values();
	flatbuffers::Verifier verifier(bytes.data(), bytes.size());
	fuzz_check(verifier.VerifyBuffer<Envelope>(nullptr));
	return bytes;
}

void check_target(const qm::wire::EntityRef *target, std::int64_t id, std::int64_t generation) {
	fuzz_check(target != nullptr && target->id() == id && static_cast<std::int64_t>(target->generation()) == generation);
}

void throw_back(const Json &decoded, const Variant &result) {
	const Json &target = decoded.at("target");
	const std::int64_t ball = decoded.at("ball_item").get<std::int64_t>();
	const Bytes bytes = encoded<qm::wire::CatchIntentEnvelope>("CatchStateCodec", "encode_throw_ball",
			{ int_value(ball), int_value(target.at("id").get<std::int64_t>()), int_value(target.at("generation").get<std::int64_t>()) });
	const auto *intent = flatbuffers::GetRoot<qm::wire::CatchIntentEnvelope>(bytes.data())->message_as_CatchThrowBallIntent();
	fuzz_check(intent != nullptr && intent->ball() == ball);
	check_target(intent->target(), target.at("id").get<std::int64_t>(), target.at("generation").get<std::int64_t>());

	const std::int64_t thrower = decoded.at("thrower").at("id").get<std::int64_t>();
	const auto others = [&](std::int64_t local) {
		return qm::test::fuzz_call("CatchStateCodec", "is_others_throw", { result, int_value(local) }).result.as<bool>();
	};
	fuzz_check(!others(thrower));
	fuzz_check(others(static_cast<std::int64_t>(static_cast<std::uint64_t>(thrower) + 1)) == (thrower != 0));
}

void trade_back(const Json &decoded) {
	const std::int64_t quantity = decoded.at("max_quantity_per_trade").get<std::int64_t>();
	const Json &offers = decoded.at("offers");
	for (std::size_t i = 0; i < offers.size() && i < kRoundTrips; ++i) {
		const std::string slug = offers[i].at("offer_slug").get<std::string>();
		const Bytes bytes = encoded<qm::wire::VendorIntentEnvelope>("VendorStateCodec", "encode_purchase", { Variant(slug.c_str()), int_value(quantity) });
		const auto *intent = flatbuffers::GetRoot<qm::wire::VendorIntentEnvelope>(bytes.data())->message_as_VendorPurchaseIntent();
		fuzz_check(intent != nullptr && intent->offer_slug() != nullptr && intent->offer_slug()->value() != nullptr);
		fuzz_check(intent->offer_slug()->value()->str() == slug && intent->quantity() != nullptr && intent->quantity()->value() == quantity);
	}
	const Json &prices = decoded.at("sell_prices");
	for (std::size_t i = 0; i < prices.size() && i < kRoundTrips; ++i) {
		const std::int64_t ordinal = prices[i].at("item_ordinal").get<std::int64_t>();
		const Bytes bytes = encoded<qm::wire::VendorIntentEnvelope>("VendorStateCodec", "encode_sell", { int_value(ordinal), int_value(quantity) });
		const auto *intent = flatbuffers::GetRoot<qm::wire::VendorIntentEnvelope>(bytes.data())->message_as_VendorSellIntent();
		fuzz_check(intent != nullptr && intent->item_ordinal() == ordinal && intent->quantity() != nullptr && intent->quantity()->value() == quantity);
	}
}

// The payload's first 16 bytes (zero-padded) as a target id and generation.
void dex_intents(const std::uint8_t *data, std::size_t size) {
	std::uint8_t raw[16] = {};
	std::memcpy(raw, data, size < sizeof(raw) ? size : sizeof(raw));
	std::int64_t id = 0, generation = 0;
	std::memcpy(&id, raw, 8);
	std::memcpy(&generation, raw + 8, 8);
	// Small generations half of the time, so that both outcomes are common.
	if ((raw[15] & 0x80) == 0) {
		generation &= 0x1FFFFFFFF;
	}
	const bool fits = generation >= 0 && generation <= 0xFFFFFFFF;
	for (const char *method : { "encode_scan", "encode_sight" }) {
		if (!fits) {
			const CallOutcome refused = qm::test::fuzz_call("DexStateCodec", method, { int_value(id), int_value(generation) });
			fuzz_check(refused.result.as<qm::host::PackedByteArray>().size() == 0);
			fuzz_check(refused.warnings == std::vector<std::string>{ "wire encode refused: generation " + std::to_string(generation) + " is out of range" });
			continue;
		}
		const Bytes bytes = encoded<qm::wire::DexIntentEnvelope>("DexStateCodec", method, { int_value(id), int_value(generation) });
		const auto *envelope = flatbuffers::GetRoot<qm::wire::DexIntentEnvelope>(bytes.data());
		const auto *scan = envelope->message_as_DexScanIntent();
		const auto *sight = envelope->message_as_DexSightIntent();
		check_target(scan != nullptr ? scan->target() : sight != nullptr ? sight->target() : nullptr, id, generation);
		fuzz_check((scan != nullptr) == (std::strcmp(method, "encode_scan") == 0));
	}
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	if (size == 0) {
		return;
	}
	const qm::test::FuzzChannel &channel = kChannels[data[0] % std::size(kChannels)];
	const Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data + 1, data + size)));
	const CallOutcome decoded = qm::test::fuzz_decode_and_route(channel, payload);
	const Json answer = qm::host::json_from_variant(decoded.result);

	const bool ok = answer.at("ok").get<bool>();
	if (channel.number == 11 && ok) {
		throw_back(answer, decoded.result);
	} else if (channel.number == 14 && ok && answer.at("kind") == 1) {
		trade_back(answer);
	} else if (channel.number == 12) {
		dex_intents(data + 1, size - 1);
	}
}
