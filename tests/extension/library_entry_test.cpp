// Loading the library as the engine loads it: the entry's refusals, the
// initialisation record and the levels.
#include <string>
#include <vector>

#include "library_fixture.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/ledger.hpp"

namespace qm::test {
namespace {

// Checks how the extension library behaves when a host plays the engine: whether its entry accepts
// the engine it meets, at which level it registers its classes, and whether it takes them all away
// again. Each test sets up a Host from options_with, opens or starts it, then compares the host's
// own record of errors, classes and calls with exact expected values. That record is read through
// free functions rather than from the Host, so one library is loaded at a time and stopped before
// the next. The order of this list is part of the expectation, since it is compared as a whole
// vector.
const std::vector<std::string> kClassOrder = {
	"EffectStateCodec", "NoticeStateCodec", "QuestStateCodec", "SelfStateCodec", "InteractStateCodec",
	"CatchStateCodec", "VendorStateCodec", "DexStateCodec", "EntityStateCodec", "RideStateCodec",
	"ChunkOccupancy", "BodyStep", "BodyFrames",
};

// The interface functions that the library looks up at its entry, besides
// print_error and get_godot_version2.
const char *const kLookedUp[] = {
	"mem_alloc2", "mem_free2", "variant_new_copy", "variant_new_nil", "variant_destroy", "variant_call",
	"variant_stringify", "variant_get_type", "variant_can_convert_strict", "get_variant_from_type_constructor",
	"get_variant_to_type_constructor", "variant_get_ptr_builtin_method", "variant_get_ptr_constructor",
	"variant_get_ptr_destructor", "variant_get_ptr_utility_function", "variant_get_ptr_operator_evaluator", "string_new_with_latin1_chars",
	"string_new_with_utf8_chars_and_len2", "string_to_utf8_chars", "string_name_new_with_latin1_chars",
	"string_name_new_with_utf8_chars_and_len", "packed_byte_array_operator_index", "packed_byte_array_operator_index_const",
	"packed_int32_array_operator_index", "packed_int32_array_operator_index_const", "packed_int64_array_operator_index",
	"packed_int64_array_operator_index_const", "packed_string_array_operator_index", "packed_string_array_operator_index_const",
	"array_operator_index", "array_operator_index_const", "dictionary_operator_index", "dictionary_operator_index_const",
	"object_method_bind_call", "object_method_bind_ptrcall", "object_destroy", "global_get_singleton", "object_get_instance_binding",
	"object_set_instance_binding", "object_set_instance", "object_get_instance_from_id", "object_get_instance_id",
	"object_has_script_method", "object_call_script_method", "ref_get_object", "ref_set_object",
	"classdb_construct_object3", "classdb_get_method_bind", "classdb_register_extension_class6",
	"classdb_register_extension_class_method", "classdb_register_extension_class_integer_constant",
	"classdb_unregister_extension_class",
};

// Keeps the order in which the host lists the classes, so a comparison with kClassOrder catches a
// swapped, missing or doubled class alike.
std::vector<std::string> registered_names() {
	std::vector<std::string> names;
	for (const host::ExtensionClass *cls : host::registered_classes()) {
		names.push_back(cls->name);
	}
	return names;
}

// The defaults describe an engine that should be accepted, so a test names only what it changes. A
// name in the withheld set stands for an interface function the engine does not offer.
host::HostOptions options_with(host::EngineVersion version = {}, std::set<std::string> withheld = {}, bool legacy = false) {
	host::HostOptions options;
	options.library_path = library_path();
	options.version = version;
	options.withheld = std::move(withheld);
	options.legacy_interface = legacy;
	return options;
}

// The two expectations are kept apart because a failure to find print_error leaves no engine
// printer to report through, and that message is expected on standard output instead.
struct RefusalCase {
	const char *name;
	host::HostOptions options;
	std::vector<std::string> errors; // printed through the engine's error printer
	std::string output; // written to standard output
};

TEST(LibraryEntry, RefusesToLoadWhereTheEngineCannotRunIt) {
	// The version cases show that the parts are compared from major to patch: 4.6.9 is refused
	// though its patch 9 is above 0, and 3.9.0 is refused though its minor 9 is above 7.
	std::vector<RefusalCase> cases = {
		{ "legacy 4.0 interface", options_with({}, {}, true), { "Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0." }, "" },
		{ "no print_error", options_with({}, { "print_error" }), {}, "ERROR: Unable to load GDExtension interface function print_error().\n" },
		{ "no get_godot_version2", options_with({}, { "get_godot_version2" }), { "Unable to load GDExtension interface function get_godot_version2()" }, "" },
		{ "engine 4.6.9", options_with({ 4, 6, 9 }), { "Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot (4.6.9)." }, "" },
		{ "engine 4.0.0", options_with({ 4, 0, 0 }), { "Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot (4.0.0)." }, "" },
		{ "engine 3.9.0", options_with({ 3, 9, 0 }), { "Cannot load a GDExtension built for Godot 4.7.0 using an older version of Godot (3.9.0)." }, "" },
	};
	// Withholds one function at a time, so the single expected error must name exactly that
	// function. A lookup added to the entry is covered only once its name is in kLookedUp.
	for (const char *name : kLookedUp) {
		cases.push_back({ name, options_with({}, { name }), { std::string("Unable to load GDExtension interface function ") + name + "()" }, "" });
	}
	for (const RefusalCase &c : cases) {
		SCOPED_TRACE(c.name);
		// A new host for each case keeps the options and the outcome of one refusal out of the
		// next.
		host::Host library(c.options);
		EXPECT_FALSE(library.open());
		// The whole list is compared, so a second error after the first, such as from a lookup
		// that carries on, fails the case too.
		EXPECT_EQ(host::messages().errors, c.errors);
		EXPECT_EQ(library.entry_output(), c.output);
		EXPECT_TRUE(host::registered_classes().empty());
		// Stopping must work after a refused entry as well, and the report must show nothing left
		// behind.
		EXPECT_TRUE(library.stop().clean());
	}
}

// The lowest accepted version is 4.7.0 itself, and 5.0.0 shows that a higher major wins although
// its minor 0 is below 7.
TEST(LibraryEntry, LoadsIntoThisEngineVersionAndNewerOnes) {
	for (host::EngineVersion version : { host::EngineVersion{ 4, 7, 0 }, host::EngineVersion{ 4, 7, 5 }, host::EngineVersion{ 4, 8, 0 }, host::EngineVersion{ 5, 0, 0 } }) {
		SCOPED_TRACE(std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch));
		host::Host library(options_with(version));
		// An assertion rather than an expectation, since the checks after it mean nothing if the
		// library did not load.
		ASSERT_TRUE(library.start());
		EXPECT_EQ(registered_names(), kClassOrder);
		EXPECT_TRUE(host::messages().errors.empty());
		const host::ShutdownReport report = library.stop();
		EXPECT_TRUE(report.clean()) << report.text();
	}
}

TEST(LibraryEntry, AsksForTheSceneLevelAndActsOnlyThere) {
	// Opened but not started, so that the test can bring the levels up one by one.
	host::Host library(options_with());
	ASSERT_TRUE(library.open());
	EXPECT_EQ(library.initialization().minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
	// The scene level is left out of this loop, and the list is checked after each level, so a
	// class registered too early is pinned to the level that did it.
	for (GDExtensionInitializationLevel level : { GDEXTENSION_INITIALIZATION_CORE, GDEXTENSION_INITIALIZATION_SERVERS, GDEXTENSION_INITIALIZATION_EDITOR }) {
		library.initialize_level(level);
		EXPECT_TRUE(host::registered_classes().empty()) << level;
	}
	library.initialize_level(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_EQ(registered_names(), kClassOrder);
	const host::ShutdownReport report = library.stop();
	EXPECT_TRUE(report.clean()) << report.text();
}

// By the time of the second call the classes are already registered. The call must succeed and
// fill the record again, while the list stays at its 13 names instead of growing to 26.
TEST(LibraryEntry, ASecondEntryCallOnlyRefillsTheRecord) {
	host::Host library(options_with());
	ASSERT_TRUE(library.start());
	EXPECT_TRUE(library.call_entry());
	EXPECT_EQ(library.initialization().minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_NE(library.initialization().initialize, nullptr);
	EXPECT_EQ(registered_names(), kClassOrder);
	EXPECT_TRUE(host::messages().errors.empty());
	const host::ShutdownReport report = library.stop();
	EXPECT_TRUE(report.clean()) << report.text();
}

TEST(LibraryEntry, ShutdownUnregistersEveryClassLastRegisteredFirst) {
	host::Host library(options_with());
	ASSERT_TRUE(library.start());
	// An editor build also brings the editor level up and takes it down
	// first: the classes of the scene level stay until their own level goes.
	library.initialize_level(GDEXTENSION_INITIALIZATION_EDITOR);
	library.deinitialize_level(GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_EQ(registered_names(), kClassOrder);
	// Clears what loading and the editor level have counted, so the count below belongs to the
	// scene level's teardown alone.
	host::reset_call_counts();
	library.deinitialize_level(GDEXTENSION_INITIALIZATION_SCENE);
	EXPECT_TRUE(host::registered_classes().empty());
	EXPECT_EQ(host::call_count("classdb_unregister_extension_class"), static_cast<std::int64_t>(kClassOrder.size()));
	// BodyFrames, registered last, must go first, and EffectStateCodec must go last.
	const std::vector<std::string> reversed(kClassOrder.rbegin(), kClassOrder.rend());
	EXPECT_EQ(host::unregistration_order(), reversed);
	const host::ShutdownReport report = library.stop();
	EXPECT_TRUE(report.clean()) << report.text();
}

} // namespace
} // namespace qm::test
