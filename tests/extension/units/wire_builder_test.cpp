// Building payloads: shared tables, the finished bytes and the refusal.
#include <gtest/gtest.h>

#include "core/payload_verification.hpp"
#include "core/result_dictionary.hpp"
#include "core/wire_builder.hpp"
#include "core/wire_values.hpp"
#include "in_process_library.hpp"
#include "qm_host/ledger.hpp"

namespace qm::test {
namespace {

using namespace client_native;

// Builds payloads with the wire builder and reads them back through the verifier and the readers,
// so both directions are checked against each other.
class WireBuilderTest : public ::testing::Test {
protected:
	void SetUp() override {
		in_process_library();
		host::clear_messages();
	}

	static bind::Dictionary dictionary(const host::Json &json) {
		const host::Variant value = host::variant_from_json(json);
		bind::Variant copy;
		copy = *reinterpret_cast<const bind::Variant *>(&value);
		return copy.to<bind::Dictionary>();
	}

	// Builds an EntityRef from the Dictionary and reads it back as scripts see it.
	static WireResult<host::Json> round_trip_entity_ref(const host::Json &ref) {
		WireBuilder builder;
		const auto built = build_entity_ref_from_dictionary(builder, dictionary(ref));
		// A refused reference leaves no table offset to finish, so the error goes back before
		// Finish is called.
		if (!built.ok()) {
			return WireResult<host::Json>::failure(built.error());
		}
		builder.Finish(built.value());
		// The verified root points into the builder's memory, so it is turned into JSON while the
		// builder is still alive.
		const auto verified = verify_payload<wire::EntityRef>({ builder.GetBufferPointer(), builder.GetSize() });
		EXPECT_TRUE(verified.ok());
		return WireResult<host::Json>::success(json_of(bind::Variant(entity_ref_to_dictionary(verified.value()))));
	}
};

TEST_F(WireBuilderTest, EntityRefsFromDictionaries) {
	// Missing and null fields become 0, key order does not matter, and other types are converted
	// first: 3.9 becomes 3 and true becomes 1. The range check then refuses -1 and 4294967296, one
	// beyond each end of uint32.
	const struct {
		host::Json source;
		host::Json read_back; // null: refused with `error`
		const char *error;
	} cases[] = {
		{ host::Json::object(), { { "id", 0 }, { "generation", 0 } }, "" },
		{ { { "id", -5 }, { "generation", 4294967295 } }, { { "id", -5 }, { "generation", 4294967295 } }, "" },
		{ { { "generation", 7 }, { "id", INT64_MIN } }, { { "id", INT64_MIN }, { "generation", 7 } }, "" },
		{ { { "id", 3.9 }, { "generation", true } }, { { "id", 3 }, { "generation", 1 } }, "" },
		{ { { "id", nullptr } }, { { "id", 0 }, { "generation", 0 } }, "" },
		{ { { "generation", -1 } }, nullptr, "generation -1 is out of range" },
		{ { { "generation", 4294967296 } }, nullptr, "generation 4294967296 is out of range" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.source.dump());
		const WireResult<host::Json> result = round_trip_entity_ref(c.source);
		// A null read_back marks a refusal, so the error text is compared and no value is read.
		if (c.read_back.is_null()) {
			EXPECT_EQ(result.error(), c.error);
		} else {
			ASSERT_TRUE(result.ok()) << result.error();
			EXPECT_EQ(result.value(), c.read_back);
		}
	}
}

TEST_F(WireBuilderTest, DefaultFieldsAreLeftOut) {
	WireBuilder builder;
	// Zero is the default of both fields, so the builder stores neither; a reader gets 0 back from
	// the schema default.
	const auto ref = build_entity_ref(builder, 0, 0);
	ASSERT_TRUE(ref.ok());
	builder.Finish(ref.value());
	const auto *table = flatbuffers::GetRoot<wire::EntityRef>(builder.GetBufferPointer());
	// Asks the vtable whether the field is present, which the id accessor cannot show because it
	// returns 0 either way. The cast is needed since generated tables inherit privately from
	// flatbuffers::Table.
	EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table *>(table)->CheckField(wire::EntityRef::VT_ID));
	EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table *>(table)->CheckField(wire::EntityRef::VT_GENERATION));
}

TEST_F(WireBuilderTest, IdenticalVtablesAreShared) {
	WireBuilder builder;
	const auto first = build_entity_ref(builder, 1, 1);
	// GetSize grows with what has been built so far, so the later difference is the cost of the
	// second table alone.
	const auto size_after_first = builder.GetSize();
	// Both fields are again non-default, which gives the same vtable as the first table. A zero in
	// one of them would need a different vtable.
	const auto second = build_entity_ref(builder, 2, 2);
	ASSERT_TRUE(first.ok() && second.ok());
	// The second table brings its fields and vtable offset only: 8 + 4 + 4 bytes.
	EXPECT_EQ(builder.GetSize() - size_after_first, 16u);
}

TEST_F(WireBuilderTest, StringWrapperAlwaysWritesItsValue) {
	// The empty string shows that a present but empty value is still written; the other text has a
	// two-byte UTF-8 character.
	for (const char *text : { "", "caf\xc3\xa9" }) {
		// A fresh builder for each text, because a finished one cannot take another buffer until
		// it is cleared.
		WireBuilder builder;
		builder.Finish(build_string_wrapper(builder, bind::String(text)));
		const auto verified = verify_payload<wire::StringWrapper>({ builder.GetBufferPointer(), builder.GetSize() });
		ASSERT_TRUE(verified.ok());
		// A left-out field would be null here, whereas an empty string is a non-null value of
		// length 0.
		ASSERT_NE(verified.value()->value(), nullptr);
		EXPECT_EQ(verified.value()->value()->str(), text);
		EXPECT_EQ(read_string_field0(verified.value()).utf8(), text);
	}
}

TEST_F(WireBuilderTest, FinishedBytesAreABareBuffer) {
	WireBuilder builder;
	builder.Finish(build_entity_ref(builder, 9, 9).value());
	const bind::PackedByteArray bytes = builder_to_bytes(builder);
	const std::span<const std::uint8_t> view = bytes.view();
	// Equal sizes mean no length prefix or padding was added. This must hold before std::equal,
	// which reads as many bytes from the builder as the view has.
	ASSERT_EQ(view.size(), builder.GetSize());
	EXPECT_TRUE(std::equal(view.begin(), view.end(), builder.GetBufferPointer()));
}

TEST_F(WireBuilderTest, RefusalPushesOneWarningAndGivesNoBytes) {
	// Called directly with a ready text, so the warning's prefix is shown to come from
	// refuse_encode and not from the range check.
	const bind::PackedByteArray bytes = refuse_encode("generation -1 is out of range");
	EXPECT_EQ(bytes.size(), 0);
	EXPECT_EQ(host::messages().warnings, std::vector<std::string>{ "wire encode refused: generation -1 is out of range" });
	EXPECT_TRUE(host::messages().errors.empty());
}

TEST_F(WireBuilderTest, AbsentWireValuesReadAsDefaults) {
	// A null pointer stands for a table or string that the payload left out. The readers answer
	// with the default, so their callers need no null check.
	EXPECT_EQ(json_of(bind::Variant(entity_ref_to_dictionary(nullptr))), host::Json({ { "id", 0 }, { "generation", 0 } }));
	EXPECT_EQ(read_uint32_field0(nullptr), 0u);
	EXPECT_TRUE(read_string_field0(nullptr).is_empty());
	EXPECT_TRUE(to_godot_string(nullptr).is_empty());
}

TEST_F(WireBuilderTest, ResultDictionaries) {
	// Not const, because mark_routed takes the dictionary by reference and changes it.
	bind::Dictionary ok = make_ok_result(3);
	EXPECT_EQ(json_of(bind::Variant(ok)), host::Json({ { "ok", true }, { "error", "" }, { "kind", 3 } }));
	EXPECT_EQ(json_of(bind::Variant(make_error_result("bad"))), host::Json({ { "ok", false }, { "error", "bad" } }));
	EXPECT_EQ(json_of(bind::Variant(make_unrouted_result())), host::Json({ { "routed", false } }));
	// mark_routed changes the result itself: a copy made before sees it too.
	const bind::Dictionary shared = ok;
	bind::Dictionary &marked = mark_routed(ok);
	// The same object comes back, so the call can be chained without making another dictionary.
	EXPECT_EQ(&marked, &ok);
	// Copies of a Dictionary share their contents, so "routed" also appears in the copy taken
	// before the call.
	EXPECT_EQ(json_of(bind::Variant(shared)), host::Json({ { "ok", true }, { "error", "" }, { "kind", 3 }, { "routed", true } }));
}

} // namespace
} // namespace qm::test
