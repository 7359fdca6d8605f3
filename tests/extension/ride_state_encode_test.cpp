// RideStateCodec's three encoders: the ride and register intents, and a ride
// state from a Dictionary of the decoder's shape.
#include <cstdint>
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "ride_state_generated.h"
#include "ride_state_payloads.hpp"

namespace qm::test {
namespace {

namespace intent = ride_wire::action_intent;
namespace reg = ride_wire::register_intent;
namespace state = ride_wire::state;

// Calls the codec's encoders through the script interface and inspects the bytes they return.
// Intents are run through the FlatBuffers verifier here, then read by raw field offset, which
// shows which fields are present as well as their values. Ride states are read the same way or
// sent back through the codec's decoder. Refused input is checked by the text of its warning.
bool verifies_as_intent(const Bytes &bytes) {
	flatbuffers::Verifier verifier(bytes.data(), bytes.size());
	return verifier.VerifyBuffer<wire::RideIntentEnvelope>(nullptr);
}

class RideStateEncodeTest : public LibraryTest {
protected:
	// The bytes of an encoder's successful call, which pushes no warning.
	Bytes encode(const char *method, const std::vector<Variant> &args) {
		const host::CallOutcome outcome = call("RideStateCodec", method, args);
		// The message after << is evaluated only when the expectation fails, that is, when there
		// is at least one warning, so front() has an element to return.
		EXPECT_TRUE(outcome.warnings.empty()) << outcome.warnings.front();
		const Bytes bytes = bytes_of(outcome.result);
		// A refused call returns an empty array, so emptiness would mean that the encoder had
		// refused.
		EXPECT_FALSE(bytes.empty());
		return bytes;
	}

	// The warning of a refused call, which returns an empty array.
	std::string refusal(const char *method, const std::vector<Variant> &args) { return refusal_warning("RideStateCodec", method, args); }

	// Uses the codec's own decoder, so tests built on this check that the two directions agree;
	// the field offsets are checked separately through EncodedEnvelope.
	Json decode(const Bytes &bytes) { return call_json("RideStateCodec", "decode", { bytes_value(bytes) })["result"]; }
};

TEST_F(RideStateEncodeTest, RideIntentCarriesTheActionAtItsSecondField) {
	struct ActionCase {
		std::int64_t action;
		std::vector<int> fields; // voffsets present in the intent table
	};
	// Action 0 equals the field's default and is left out, so its table has no fields. Action 1 is
	// stored at offset 6. Neither list contains the reserved field at offset 4, so writing it
	// would fail the test.
	const ActionCase cases[] = {
		{ 0, {} },
		{ 1, { intent::action } },
	};
	for (const ActionCase &c : cases) {
		SCOPED_TRACE(c.action);
		const Bytes bytes = encode("encode_ride", { Variant(c.action) });
		// Stops the test on failure, because the reads below follow offsets without checking them.
		ASSERT_TRUE(verifies_as_intent(bytes));
		const EncodedEnvelope envelope(bytes);
		EXPECT_EQ(envelope.tag(), 1);
		ASSERT_NE(envelope.message(), nullptr);
		EXPECT_EQ(EncodedEnvelope::fields(envelope.message()), c.fields);
		// GetField returns the given 0 when the field is absent, so the comparison holds for the
		// omitted action too.
		EXPECT_EQ(envelope.message()->GetField<std::uint8_t>(intent::action, 0), c.action);
	}
}

TEST_F(RideStateEncodeTest, RideIntentRefusesAnythingButTheTwoActions) {
	// 2 is the first number past the two actions, and 255 fits the byte on the wire but is still
	// refused. INT64_MIN has a low byte of 0, so a codec that narrowed before checking would
	// accept it as action 0.
	const std::int64_t refused[] = { 2, -1, 255, INT64_MAX, INT64_MIN };
	for (const std::int64_t action : refused) {
		SCOPED_TRACE(action);
		EXPECT_EQ(refusal("encode_ride", { Variant(action) }), "wire encode refused: action " + std::to_string(action) + " is not a RideAction");
	}
}

TEST_F(RideStateEncodeTest, RegisterIntentCarriesKindAndInstance) {
	struct RegisterCase {
		const char *kind;
		std::int64_t instance;
		bool has_instance;
	};
	// An instance of 0 is the default and is not stored. Negative and extreme 64-bit instances
	// must pass through unchanged, and the kind text is not checked against a list of rides.
	const RegisterCase cases[] = {
		{ "", 0, false },
		{ "saddle_horse", 42, true },
		{ "surf_board", -5, true },
		{ "\xC3\xB1u", INT64_MIN, true },
		{ "x", INT64_MAX, true },
	};
	for (const RegisterCase &c : cases) {
		SCOPED_TRACE(c.kind);
		const Bytes bytes = encode("encode_register", { Variant(c.kind), Variant(c.instance) });
		ASSERT_TRUE(verifies_as_intent(bytes));
		const EncodedEnvelope envelope(bytes);
		EXPECT_EQ(envelope.tag(), 2);
		const flatbuffers::Table *message = envelope.message();
		ASSERT_NE(message, nullptr);
		// Tests presence separately, because reading an absent field gives 0, the same as a stored
		// 0.
		EXPECT_EQ(message->CheckField(reg::instance), c.has_instance);
		EXPECT_EQ(message->GetField<std::int64_t>(reg::instance, 0), c.instance);
		// The wrapper and its string are written even for an empty kind.
		const auto *wrapper = message->GetPointer<const flatbuffers::Table *>(reg::kind);
		ASSERT_NE(wrapper, nullptr);
		const auto *kind = wrapper->GetPointer<const flatbuffers::String *>(ride_wire::string_wrapper::value);
		ASSERT_NE(kind, nullptr);
		EXPECT_EQ(kind->str(), c.kind);
	}
}

TEST_F(RideStateEncodeTest, RideStateOfAnEmptyDictionaryHoldsOnlyAnEmptyCanPass) {
	const Bytes bytes = encode("encode_ride_state", { value_of(Json::object()) });
	const EncodedEnvelope envelope(bytes);
	EXPECT_EQ(envelope.tag(), 1);
	ASSERT_NE(envelope.message(), nullptr);
	// The names vector is written even when the dictionary has no such key, unlike the other five
	// fields, which are left out.
	EXPECT_EQ(EncodedEnvelope::fields(envelope.message()), (std::vector<int>{ state::can_pass }));
	const auto *names = envelope.message()->GetPointer<const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>> *>(state::can_pass);
	ASSERT_NE(names, nullptr);
	EXPECT_EQ(names->size(), 0u);
	EXPECT_EQ(decode(bytes)["can_pass"], (Json{ { "$strings", Json::array() } }));
	EXPECT_EQ(decode(bytes)["ok"], true);
}

TEST_F(RideStateEncodeTest, RideStateWritesOnlyFieldsThatDifferFromTheirDefault) {
	struct FieldsCase {
		Json fields;
		std::vector<int> present;
	};
	// The second case gives four keys explicitly at their default values and still expects none of
	// them on the wire: presence depends on the value, not on the key. The third sets all six
	// fields, listed in ascending offset order.
	const FieldsCase cases[] = {
		{ { { "available", true } }, { state::available, state::can_pass } },
		{ { { "riding", false }, { "ride_kind", "" }, { "refusal", 0 }, { "needs_badges", 0 } }, { state::can_pass } },
		{ { { "available", true }, { "riding", true }, { "ride_kind", "a" }, { "can_pass", { { "$strings", { "" } } } }, { "refusal", 1 }, { "needs_badges", -1 } },
				{ state::available, state::riding, state::ride_kind, state::can_pass, state::refusal, state::needs_badges } },
	};
	for (const FieldsCase &c : cases) {
		SCOPED_TRACE(c.fields.dump());
		const Bytes bytes = encode("encode_ride_state", { value_of(c.fields) });
		const EncodedEnvelope envelope(bytes);
		ASSERT_NE(envelope.message(), nullptr);
		EXPECT_EQ(EncodedEnvelope::fields(envelope.message()), c.present);
	}
}

TEST_F(RideStateEncodeTest, RideStateRefusesTheFirstBadValueThenUnknownKeys) {
	struct RefusalCase {
		Json fields;
		const char *reason;
	};
	// Known keys are checked in a fixed order, whatever their order in the dictionary: with
	// ride_kind 5 before riding 1, riding is reported. Unknown keys come after that, so speed with
	// a bad riding also reports riding. Among unknown keys the first in the dictionary wins, zeta
	// before alpha. Types are not converted: 1 is no bool and 3.0 is no int. The keys ok, kind and
	// routed are accepted, which lets a decode result be passed in.
	const RefusalCase cases[] = {
		{ { { "available", 1 } }, "available is not a bool" },
		{ { { "riding", 1 } }, "riding is not a bool" },
		{ { { "ride_kind", 5 }, { "riding", 1 } }, "riding is not a bool" },
		{ { { "ride_kind", 5 } }, "ride_kind is not a String" },
		{ { { "ride_kind", { { "$name", "horse" } } } }, "ride_kind is not a String" },
		{ { { "can_pass", Json::array({ "bridge" }) } }, "can_pass is not a PackedStringArray" },
		{ { { "can_pass", "bridge" } }, "can_pass is not a PackedStringArray" },
		{ { { "can_pass", { { "$int32s", { 1 } } } } }, "can_pass is not a PackedStringArray" },
		{ { { "refusal", 256 } }, "refusal 256 is out of range" },
		{ { { "refusal", -1 } }, "refusal -1 is out of range" },
		{ { { "refusal", "3" } }, "refusal is not an int" },
		{ { { "refusal", 3.0 } }, "refusal is not an int" },
		{ { { "needs_badges", 2147483648 } }, "needs_badges 2147483648 is out of range" },
		{ { { "needs_badges", -2147483649 } }, "needs_badges -2147483649 is out of range" },
		{ { { "needs_badges", true } }, "needs_badges is not an int" },
		{ { { "needs_badges", 300 }, { "refusal", 300 } }, "refusal 300 is out of range" },
		{ { { "speed", 3 } }, "unknown key speed" },
		{ { { "zeta", 1 }, { "alpha", 2 } }, "unknown key zeta" },
		{ { { "riding", true }, { "ok", true }, { "kind", 1 }, { "routed", false }, { "ridng", true } }, "unknown key ridng" },
		{ { { "w", 1 }, { "x", 2 }, { "y", 3 }, { "z", 4 } }, "unknown key w" },
		{ { { "speed", 3 }, { "riding", "yes" } }, "riding is not a bool" },
	};
	for (const RefusalCase &c : cases) {
		SCOPED_TRACE(c.fields.dump());
		EXPECT_EQ(refusal("encode_ride_state", { value_of(c.fields) }), std::string("wire encode refused: ") + c.reason);
	}
}

TEST_F(RideStateEncodeTest, RideStateAcceptsValuesAtTheirBoundaries) {
	struct BoundaryCase {
		Json fields;
		const char *key;
		Json decoded;
	};
	// The limits are those of the wire types, one byte for refusal and a signed 32-bit number for
	// needs_badges, so refusal 9 passes although the enumeration ends at 7. A null value counts as
	// an unset field. The last case carries the result keys, including error, which do not stop
	// the encoding.
	const BoundaryCase cases[] = {
		{ { { "refusal", 255 } }, "refusal", 255 },
		{ { { "refusal", 9 } }, "refusal", 9 },
		{ { { "needs_badges", 2147483647 } }, "needs_badges", 2147483647 },
		{ { { "needs_badges", -2147483648 } }, "needs_badges", -2147483648 },
		{ { { "riding", nullptr } }, "riding", false },
		{ { { "can_pass", nullptr } }, "can_pass", { { "$strings", Json::array() } } },
		{ { { "ok", true }, { "error", "" }, { "kind", 1 }, { "routed", true }, { "riding", true } }, "riding", true },
	};
	for (const BoundaryCase &c : cases) {
		SCOPED_TRACE(c.fields.dump());
		const Json decoded = decode(encode("encode_ride_state", { value_of(c.fields) }));
		EXPECT_EQ(decoded["ok"], true);
		EXPECT_EQ(decoded[c.key], c.decoded);
	}
}

TEST_F(RideStateEncodeTest, DecodedStatesEncodeBackToTheSameValues) {
	// The empty braces send no names vector, while the encoder writes an empty one. The bytes can
	// therefore differ, which is why the test compares decoded values.
	const RideStateFields states[] = {
		{},
		{ 1, 1, "saddle_horse", std::vector<std::string>{ "bridge", "", "ford" }, 5, 8 },
		{ 0, 1, "", std::vector<std::string>{ "" }, 200, -3 },
		{ 1, 0, "\xC3\xB1u", std::vector<std::string>{ "\xE6\xA9\x8B", "a b" }, 255, INT32_MIN },
	};
	for (const RideStateFields &fields : states) {
		const Json first = decode(ride_state_payload(1, fields));
		SCOPED_TRACE(first.dump());
		ASSERT_EQ(first["ok"], true);
		// The decode result itself, and the routed one, go back in unchanged.
		const Json again = decode(encode("encode_ride_state", { value_of(first) }));
		EXPECT_EQ(again, first);
		const Json routed = call_json("RideStateCodec", "route_frame", { Variant(std::int64_t(16)), bytes_value(ride_state_payload(1, fields)) })["result"];
		// The routed result has an extra "routed" key. It must be accepted and dropped, because
		// the comparison is with the result that lacks it.
		EXPECT_EQ(decode(encode("encode_ride_state", { value_of(routed) })), first);
	}
}

} // namespace
} // namespace qm::test
