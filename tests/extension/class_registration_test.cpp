// What scripts and the engine see of the registered classes: parents,
// abstract flags, instances, their text form and their (absent) properties.
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/ledger.hpp"
#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/requests.hpp"

namespace qm::test {
namespace {

// Compares what the library registered with literal tables, then creates live objects to see how
// the host treats them. The table tests read only the host's class records, while the instance
// tests take each name in kInstantiable through instantiate, a few queries and discard_object. The
// codec test covers the opposite case, the classes whose creation must be refused. The host's
// message list is shared by the calls within a test, so a test either clears it before an exact
// comparison or checks at its end that no error was added.
class ClassRegistrationTest : public LibraryTest {
protected:
	// The classes that scripts can create instances of.
	static constexpr const char *kInstantiable[] = { "BodyStep", "BodyFrames" };
};

TEST_F(ClassRegistrationTest, ClassesHaveTheirParentsAndAbstractFlags) {
	// Rows are matched by index with registered_classes(), so their order is the registration
	// order. A newly registered class needs its row at the same position, not just somewhere in
	// the table.
	const struct {
		const char *name;
		const char *parent;
		bool abstract;
	} expected[] = {
		{ "EffectStateCodec", "RefCounted", true }, { "NoticeStateCodec", "RefCounted", true },
		{ "QuestStateCodec", "RefCounted", true }, { "SelfStateCodec", "RefCounted", true },
		{ "InteractStateCodec", "RefCounted", true }, { "CatchStateCodec", "RefCounted", true },
		{ "VendorStateCodec", "RefCounted", true }, { "DexStateCodec", "RefCounted", true },
		{ "EntityStateCodec", "RefCounted", true }, { "RideStateCodec", "RefCounted", true },
		{ "ChunkOccupancy", "RefCounted", true }, { "BodyStep", "RefCounted", false },
		{ "BodyFrames", "Node", false },
	};
	const std::vector<host::ExtensionClass *> classes = host::registered_classes();
	// A fatal check, because the loop below runs over the registered classes and uses the same
	// index into expected. With one class more than rows it would read past the table.
	ASSERT_EQ(classes.size(), std::size(expected));
	for (std::size_t i = 0; i < classes.size(); ++i) {
		SCOPED_TRACE(expected[i].name);
		const GDExtensionClassCreationInfo6 &info = classes[i]->info;
		EXPECT_EQ(classes[i]->name, expected[i].name);
		EXPECT_EQ(classes[i]->parent, expected[i].parent);
		EXPECT_EQ(classes[i]->is_abstract(), expected[i].abstract);
		// These flags must be the same for abstract and instantiable classes alike, so they have
		// no column in the table.
		EXPECT_FALSE(info.is_virtual);
		EXPECT_TRUE(info.is_exposed);
		EXPECT_FALSE(info.is_runtime);
		EXPECT_EQ(info.icon_path, nullptr);
		// The reference callbacks stay unset even for the classes derived from RefCounted.
		EXPECT_EQ(info.reference_func, nullptr);
		EXPECT_EQ(info.unreference_func, nullptr);
		// An extension can supply virtual methods either through this pair of callbacks or through
		// get_virtual_func. The library uses the latter, so the pair must be null.
		EXPECT_EQ(info.get_virtual_call_data_func, nullptr);
		EXPECT_EQ(info.call_virtual_with_data_func, nullptr);
		// Abstract classes have a create callback too. Creation is therefore refused because of
		// the abstract flag and not because a callback is missing.
		EXPECT_NE(info.create_instance_func, nullptr);
		EXPECT_NE(info.get_virtual_func, nullptr);
		// The callback is called rather than compared with null, so it has to be set. Given a null
		// object it must answer null.
		EXPECT_EQ(info.recreate_instance_func(info.class_userdata, nullptr), nullptr);
	}
}

TEST_F(ClassRegistrationTest, ScriptsCannotCreateCodecInstances) {
	// These are the eleven classes marked abstract in the table of the first test. A class that
	// changes sides has to move here or to kInstantiable as well.
	for (const char *name : { "EffectStateCodec", "NoticeStateCodec", "QuestStateCodec", "SelfStateCodec", "InteractStateCodec",
				 "CatchStateCodec", "VendorStateCodec", "DexStateCodec", "EntityStateCodec", "RideStateCodec", "ChunkOccupancy" }) {
		// Both halves of the loop body can leave errors behind. Without clearing, the exact
		// comparison below would also see those of the previous class.
		host::clear_messages();
		EXPECT_EQ(host::instantiate(name), nullptr) << name;
		// Comparing the whole list demands exactly one error, so an extra message fails as surely
		// as a missing one.
		EXPECT_EQ(host::messages().errors, std::vector<std::string>{ std::string("Class '") + name + "' or its base class cannot be instantiated." });
		// A script's new(): the script language lets it run (the class has a
		// create callback), and the class database refuses it then.
		const Json refused{ { "new", name }, { "id", "codec" },
			{ "expect", { { "error", std::string("cannot create a ") + name },
							{ "errors", { std::string("Class '") + name + "' or its base class cannot be instantiated.", std::string("Class type: '") + name + "' is not instantiable." } } } } };
		// This second route reports two errors, the one from the class database and the one about
		// the class type. Comparing with an empty list, rather than asking empty(), makes a
		// failure print the returned strings.
		EXPECT_EQ(host::check_case(refused), std::vector<std::string>{});
	}
}

TEST_F(ClassRegistrationTest, InstancesShowTheirClassAndIdAndHaveNoProperties) {
	for (const char *name : kInstantiable) {
		SCOPED_TRACE(name);
		host::HostObject *object = host::instantiate(name);
		// The lines below dereference the object, so a failed creation must end the test here.
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->class_name(), name);
		// The text form is the class name and the instance id between angle brackets: a BodyStep
		// with id 42 reads "<BodyStep#42>".
		EXPECT_EQ(host::object_to_string(*object), std::string("<") + name + "#" + std::to_string(object->id) + ">");
		// The name is one that neither class knows. Reading must give no value and writing must
		// report false, and the list checked next must still be empty after that write.
		EXPECT_FALSE(host::get_property(*object, "anything").has_value());
		EXPECT_FALSE(host::set_property(*object, "anything", Variant(std::int64_t(1))));
		EXPECT_TRUE(host::property_list(*object).empty());
		// Nothing is compared right after this call. It has to return normally and leave the error
		// list empty, which is checked after the loop.
		host::send_notification(*object, 12345, false);
		// The test holds a raw pointer, so each object is handed back before the next one is
		// created.
		host::discard_object(object);
	}
	// The list is not cleared between the classes, so this one check covers the whole life of both
	// objects, including discard_object.
	EXPECT_TRUE(host::messages().errors.empty());
}

// The editor asks every object whether a property can revert and has it
// validate each property's description; the library's classes add nothing.
TEST_F(ClassRegistrationTest, InstancesRevertNothingAndLeavePropertyDescriptionsAsTheyAre) {
	// Three different shapes: one with a hint string, one that also names a class, and one with
	// empty texts. A callback that fills in or rewrites a field would show on at least one of
	// them.
	const host::PropertyDescription descriptions[] = {
		{ GDEXTENSION_VARIANT_TYPE_INT, "frame", "", 1, "0,7,1", 6 },
		{ GDEXTENSION_VARIANT_TYPE_OBJECT, "material", "Material", 17, "CanvasItemMaterial,ShaderMaterial", 4102 },
		{ GDEXTENSION_VARIANT_TYPE_NIL, "", "", 0, "", 0 },
	};
	for (const char *name : kInstantiable) {
		SCOPED_TRACE(name);
		host::HostObject *object = host::instantiate(name);
		ASSERT_NE(object, nullptr);
		for (const host::PropertyDescription &description : descriptions) {
			SCOPED_TRACE(description.name);
			EXPECT_FALSE(host::property_can_revert(*object, description.name));
			EXPECT_FALSE(host::property_get_revert(*object, description.name).has_value());
			// validate_property may change its argument in place, so it gets a copy and the table
			// entry stays as the reference.
			host::PropertyDescription validated = description;
			host::validate_property(*object, validated);
			EXPECT_TRUE(validated == description) << "validated as " << validated.type << " " << validated.name << " " << validated.class_name << " "
												  << validated.hint << " " << validated.hint_string << " " << validated.usage;
		}
		host::discard_object(object);
	}
	EXPECT_TRUE(host::messages().errors.empty());
}

TEST_F(ClassRegistrationTest, ConstantsCarryTheirEnumerationName) {
	const host::ExtensionClass *effect = host::find_extension_class("EffectStateCodec");
	ASSERT_NE(effect, nullptr);
	// Fatal, since the constants are read by index below.
	ASSERT_EQ(effect->constants.size(), 2u);
	// The enumeration name is qualified with the class name, while the constant's own name is not.
	EXPECT_EQ(effect->constants[0].enum_name, "EffectStateCodec.StateKind");
	EXPECT_EQ(effect->constants[0].name, "NONE");
	EXPECT_EQ(effect->constants[0].value, 0);
	EXPECT_EQ(effect->constants[1].name, "PLAY");
	EXPECT_EQ(effect->constants[1].value, 1);
	// The values are alternatives, not flags to be combined.
	EXPECT_FALSE(effect->constants[1].bitfield);
}

TEST_F(ClassRegistrationTest, MethodsCarryArgumentNamesAndNoDefaults) {
	const host::ExtensionClass *effect = host::find_extension_class("EffectStateCodec");
	ASSERT_NE(effect, nullptr);
	ASSERT_EQ(effect->methods.size(), 2u);
	// Methods are kept in binding order, so index 1 is the second one bound. Binding another
	// method ahead of it would break this test.
	const host::ExtensionMethod &route = effect->methods[1];
	EXPECT_EQ(route.name, "route_frame");
	EXPECT_TRUE(route.is_static());
	EXPECT_FALSE(route.is_const());
	ASSERT_EQ(route.arguments.size(), 2u);
	EXPECT_EQ(route.arguments[0].name, "channel");
	EXPECT_EQ(route.arguments[0].type, GDEXTENSION_VARIANT_TYPE_INT);
	// Metadata lies in its own list, parallel to arguments, so index 0 belongs to "channel".
	EXPECT_EQ(route.argument_metadata[0], GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64);
	EXPECT_EQ(route.arguments[1].name, "payload");
	EXPECT_EQ(route.arguments[1].type, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY);
	EXPECT_TRUE(route.has_return);
	EXPECT_EQ(route.return_info.type, GDEXTENSION_VARIANT_TYPE_DICTIONARY);
	// Without defaults a caller must pass both arguments.
	EXPECT_TRUE(route.default_arguments.empty());
	// Arguments and the result are registered without a hint and with the
	// default usage (storage and editor).
	for (const host::PropertyDescription &described : { route.arguments[0], route.arguments[1], route.return_info }) {
		SCOPED_TRACE(described.name);
		EXPECT_EQ(described.hint, 0u);
		EXPECT_EQ(described.hint_string, "");
		// 6 is the sum of 2 for storage and 4 for the editor.
		EXPECT_EQ(described.usage, 6u);
	}
}

// The metadata says which C++ type stands behind an int or a float (what
// the engine's API dump and the bindings of other languages build on): a
// 64-bit int, a double, none for other types.
TEST_F(ClassRegistrationTest, ArgumentsAndResultsCarryTheMetadataOfTheirCppTypes) {
	constexpr auto kNone = GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE;
	constexpr auto kInt64 = GDEXTENSION_METHOD_ARGUMENT_METADATA_INT_IS_INT64;
	constexpr auto kDouble = GDEXTENSION_METHOD_ARGUMENT_METADATA_REAL_IS_DOUBLE;
	const struct {
		const char *method;
		// One entry for each argument, in order. An empty list means a method without arguments.
		std::vector<int> arguments;
		int result;
	} cases[] = {
		{ "set_walk_shape", { kInt64, kNone, kDouble, kInt64 }, kNone },
		{ "still", { kDouble }, kNone },
		{ "stride", {}, kInt64 },
		{ "walk_cycle_px", {}, kDouble },
		{ "timed_step", { kDouble }, kInt64 },
		{ "attach", { kNone }, kNone },
	};
	const host::ExtensionClass *body = host::find_extension_class("BodyStep");
	ASSERT_NE(body, nullptr);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.method);
		// Looked up by name, so this test does not depend on the binding order.
		const host::ExtensionMethod *method = body->find_method(c.method);
		ASSERT_NE(method, nullptr);
		// Both sides become vectors of int, so a single comparison covers the number of arguments
		// and each value.
		EXPECT_EQ(std::vector<int>(method->argument_metadata.begin(), method->argument_metadata.end()), c.arguments);
		EXPECT_EQ(static_cast<int>(method->return_metadata), c.result);
	}
}

} // namespace
} // namespace qm::test
