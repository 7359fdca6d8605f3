// Arbitrary bytes into EntityStateCodec.decode and route_frame, through the
// library's bound methods as a typed script calls them (route_frame on the
// entity channel answers exactly as decode with `routed` added); then the round trip
// of every message that decodes: its result handed to its encoder must give
// a payload that decodes to the same dictionary (for a batch, row by row as
// far as the row's flags carry its values). Every encoder handed a result of
// another shape must answer with a payload or with one refusal warning.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "in_process_library.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/json_values.hpp"

namespace {

using qm::test::fuzz_check;
using qm::host::CallOutcome;
using qm::host::CallPath;
using qm::host::Json;
using qm::host::Variant;

constexpr const char *kClass = "EntityStateCodec";

CallOutcome call(const char *method, const std::vector<Variant> &args) {
	return qm::test::fuzz_call(kClass, method, args);
}

// An encoder's answer: a payload without warnings, or no bytes and exactly
// one refusal warning.
Variant encode(const char *method, const std::vector<Variant> &args) {
	const CallOutcome outcome = call(method, args);
	fuzz_check(outcome.result.type() == GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	if (outcome.result.as<qm::host::PackedByteArray>().size() == 0) {
		fuzz_check(outcome.warnings.size() == 1 && outcome.warnings[0].rfind("wire encode refused: ", 0) == 0);
	} else {
		fuzz_check(outcome.warnings.empty());
	}
	return outcome.result;
}

// Encodes and decodes again; the encoder must not refuse.
Json round_trip(const char *method, const std::vector<Variant> &args) {
	const Variant payload = encode(method, args);
	fuzz_check(payload.as<qm::host::PackedByteArray>().size() != 0);
	return qm::host::json_from_variant(call("decode", { payload }).result);
}

std::vector<std::int64_t> column(const Json &result, const char *key) {
	const Json &value = result.at(key);
	if (value.contains("$bytes")) {
		const std::string hex = value.at("$bytes").get<std::string>();
		std::vector<std::int64_t> bytes;
		for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
			bytes.push_back(std::stoll(hex.substr(i, 2), nullptr, 16));
		}
		return bytes;
	}
	const char *tag = value.contains("$int64s") ? "$int64s" : "$int32s";
	return value.at(tag).get<std::vector<std::int64_t>>();
}

// What a decoded batch becomes once encoded and decoded again: a row keeps
// its position only when it says it has one, and its facing only when it
// says it has one.
Json batch_as_encoded(Json batch) {
	const std::int64_t origin_x = batch.at("origin_x").get<std::int64_t>();
	const std::int64_t origin_y = batch.at("origin_y").get<std::int64_t>();
	const std::vector<std::int64_t> has_position = column(batch, "has_position");
	const std::vector<std::int64_t> has_facing = column(batch, "has_facing");
	std::vector<std::int64_t> tile_x = column(batch, "tile_x");
	std::vector<std::int64_t> tile_y = column(batch, "tile_y");
	std::vector<std::int64_t> sub_x = column(batch, "sub_x");
	std::vector<std::int64_t> sub_y = column(batch, "sub_y");
	std::vector<std::int64_t> z = column(batch, "z");
	std::vector<std::int64_t> facing = column(batch, "facing");
	for (std::size_t i = 0; i < has_position.size(); ++i) {
		if (has_position[i] == 0) {
			tile_x[i] = origin_x;
			tile_y[i] = origin_y;
			sub_x[i] = sub_y[i] = z[i] = 0;
		}
		if (has_facing[i] == 0) {
			facing[i] = 0;
		}
	}
	const auto hex = [](const std::vector<std::int64_t> &bytes) {
		static const char digits[] = "0123456789abcdef";
		std::string text;
		for (const std::int64_t byte : bytes) {
			text.push_back(digits[(byte >> 4) & 15]);
			text.push_back(digits[byte & 15]);
		}
		return Json{ { "$bytes", text } };
	};
	batch["tile_x"] = Json{ { "$int32s", tile_x } };
	batch["tile_y"] = Json{ { "$int32s", tile_y } };
	batch["sub_x"] = hex(sub_x);
	batch["sub_y"] = hex(sub_y);
	batch["z"] = Json{ { "$int32s", z } };
	batch["facing"] = hex(facing);
	return batch;
}

void check_round_trip(const Variant &result) {
	const Json decoded = qm::host::json_from_variant(result);
	switch (decoded.at("kind").get<std::int64_t>()) {
		case 1:
			fuzz_check(round_trip("encode_snapshot", { result }) == decoded);
			break;
		case 2:
			fuzz_check(round_trip("encode_delta", { result }) == decoded);
			break;
		case 3:
			fuzz_check(round_trip("encode_despawn", { qm::host::variant_from_json(decoded.at("entity")), Variant(decoded.at("despawn_reason").get<std::int64_t>()) }) == decoded);
			break;
		case 4:
			fuzz_check(round_trip("encode_batch", { result }) == batch_as_encoded(decoded));
			break;
		default:
			fuzz_check(false);
	}
}

} // namespace

void qm::test::fuzz_one_input(const std::uint8_t *data, std::size_t size) {
	const Variant payload(qm::host::PackedByteArray(std::vector<std::uint8_t>(data, data + size)));
	const CallOutcome decoded = qm::test::fuzz_decode_and_route({ kClass, 4 }, payload);

	const Json answer = qm::host::json_from_variant(decoded.result);
	if (answer.at("ok").get<bool>()) {
		check_round_trip(decoded.result);
	}
	// Whatever the result's shape, each encoder encodes it or refuses it once.
	for (const char *method : { "encode_snapshot", "encode_delta", "encode_batch" }) {
		encode(method, { decoded.result });
	}
	encode("encode_despawn", { decoded.result, Variant(std::int64_t(size) - 128) });
}
