/*
 * Runs a Host against a small extension library, or an entry function linked into the test, and
 * checks what registers, what calls answer and what the shutdown check reports. Lifecycle tests
 * build their own Host, take it through open or start, and read the ShutdownReport that stop
 * returns. Calls tests get a started Host from SetUp, and TearDown requires a clean stop, so what
 * a test creates has to be released by the time its body ends. Registered classes, messages,
 * live-value counts and named objects are reached through free functions, not through the Host, so
 * leftovers of one step can show in the next.
 */
#include "engine_fixture.hpp"

#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/object_names.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/recording_script.hpp"
#include "qm_host/requests.hpp"
#include "qm_host/scene.hpp"
#include "qm_host/variant_text.hpp"

#include <cstdio>

namespace qm::host::testing {
namespace {

// Sets the library path and leaves the other options at their defaults. It returns by value, so a
// test can change its own copy, as the refusal cases do, before a Host is built from it.
HostOptions fake_library() {
	HostOptions options;
	options.library_path = QM_FAKE_EXTENSION;
	return options;
}

// Keeps the order in which registered_classes() yields the classes. Callers compare the result
// with an ordered list, so a change of registration order fails them even when the set of names is
// the same.
std::vector<std::string> class_names() {
	std::vector<std::string> names;
	for (const ExtensionClass *cls : registered_classes()) {
		names.push_back(cls->name);
	}
	return names;
}

// Holds no Host of its own: these tests choose the options, may stop the host with problems on
// purpose, or need two hosts one after the other, none of which the Calls fixture allows.
class Lifecycle : public EngineTest {};

TEST_F(Lifecycle, LevelsUpRegisterAndLevelsDownUnregisterWithoutLeaks) {
	Host host(fake_library());
	ASSERT_TRUE(host.start()) << host.load_error();
	EXPECT_EQ(class_names(), (std::vector<std::string>{"FakeCodec", "FakeThing", "FakeNode"}));
	const ShutdownReport report = host.stop();
	EXPECT_TRUE(report.clean()) << report.text();
	EXPECT_TRUE(registered_classes().empty());
}

TEST_F(Lifecycle, OnlyTheLevelTheLibraryAsksForRegistersAnything) {
	Host host(fake_library());
	// open() runs the entry, so the initialization struct can be read, but brings no level up.
	// start() would register the classes before the loop could look at the single levels.
	ASSERT_TRUE(host.open());
	EXPECT_EQ(host.initialization().minimum_initialization_level, GDEXTENSION_INITIALIZATION_SCENE);
	// SCENE is left out because it is the level the library registers at; the other three must
	// pass without leaving a class behind.
	for (GDExtensionInitializationLevel level : {GDEXTENSION_INITIALIZATION_CORE, GDEXTENSION_INITIALIZATION_SERVERS, GDEXTENSION_INITIALIZATION_EDITOR}) {
		host.initialize_level(level);
		EXPECT_TRUE(registered_classes().empty()) << "level " << level;
	}
	// Opening has called the entry already, so this is a second call into the same loaded library,
	// and it has to succeed too.
	EXPECT_TRUE(host.call_entry());
	EXPECT_TRUE(host.stop().clean());
}

TEST_F(Lifecycle, AStartedEngineCountsItsFramesFromZero) {
	{
		// The inner scope destroys this Host before the next one is built. The count it leaves is
		// 2, so the 0 read below shows that starting a host resets the counter and does not carry
		// it on.
		Host host(fake_library());
		ASSERT_TRUE(host.start()) << host.load_error();
		process_frame(0.5);
		process_frame(0.5);
		EXPECT_EQ(process_frames(), 2u);
		EXPECT_TRUE(host.stop().clean());
	}
	Host again(fake_library());
	ASSERT_TRUE(again.start()) << again.load_error();
	EXPECT_EQ(process_frames(), 0u);
	EXPECT_TRUE(again.stop().clean());
}

TEST_F(Lifecycle, ALeakedValueOrMemoryBlockFailsTheShutdownCheck) {
	Host host(fake_library());
	ASSERT_TRUE(host.start());
	// The call itself has to succeed; what it leaves behind is one live Callable, which the report
	// below counts.
	EXPECT_FALSE(call_static("FakeCodec", "leak", {}, CallPath::Variant).refused);
	// A block of the engine's allocator that the library never gives back.
	void *block = get_proc<GDExtensionInterfaceMemAlloc2>("mem_alloc2")(16, false);
	ASSERT_NE(block, nullptr);
	const ShutdownReport report = host.stop();
	// The list is compared whole and in order: the value leak comes first, then the memory block,
	// and nothing else may be reported.
	EXPECT_EQ(report.problems, (std::vector<std::string>{"leaked 1 Callable", "leaked 1 memory blocks"}));
	// Free the block before the counters are reset. Freeing lowers the block count, so the other
	// order would leave it at -1 for whatever reads the counters next.
	get_proc<GDExtensionInterfaceMemFree2>("mem_free2")(block, false);
	live_values() = LiveValues{}; // the leaks were the point of this test
}

// A library that the system keeps loaded after it is closed has not run its
// exit-time destructors, so its unload cannot be checked: the check says so.
TEST_F(Lifecycle, ALibraryThatStaysLoadedFailsTheShutdownCheck) {
	HostOptions options;
	options.library_path = QM_FAKE_EXTENSION_NODELETE;
	Host host(options);
	ASSERT_TRUE(host.start()) << host.load_error();
	// Comparing the whole list also shows that this library is otherwise in order: its classes
	// were unregistered and its values released, and the one problem is that it stays loaded.
	EXPECT_EQ(host.stop().problems, std::vector<std::string>{"the library stayed loaded after it was closed (its exit-time destructors have not run)"});
}

// A script's new() hands the object to a Variant, which takes the reference
// the object was made with (init_ref): the count is 1, and each init_ref
// after that is a reference of its own. One never dropped outlives the scene,
// and the shutdown check reports the object.
TEST_F(Lifecycle, AReferenceTakenByInitRefAndNeverDroppedFailsTheShutdownCheck) {
	Host host(fake_library());
	ASSERT_TRUE(host.start());
	// The requests run in order and share the object through its id "counted". A case that passes
	// gives an empty list of problems, so a failure prints what was wrong with that request.
	for (const char *line : {
				 R"({"new": "RefCounted", "id": "counted"})",
				 R"({"on": "counted", "call": "get_reference_count", "expect": {"result": 1}})",
				 R"({"on": "counted", "call": "init_ref", "expect": {"result": true}})",
				 R"({"on": "counted", "call": "get_reference_count", "expect": {"result": 2}})",
				 R"({"on": "counted", "call": "init_ref", "expect": {"result": true}})",
				 R"({"on": "counted", "call": "get_reference_count", "expect": {"result": 3}})",
				 R"({"on": "counted", "call": "unreference", "expect": {"result": false}})",
		 }) {
		EXPECT_EQ(check_case(Json::parse(line)), std::vector<std::string>{});
	}
	const HostObject *counted = named_object("counted");
	ASSERT_NE(counted, nullptr);
	// The count runs 1 after new, 2 and 3 after the two init_ref calls, 2 after unreference
	// (false, since it did not reach zero), and 1 once the name lets go. The text is built first,
	// while the object can still be found by its name.
	const std::string leaked = "leaked object <RefCounted#" + std::to_string(counted->id) + "> (refcount 1)";
	release_named_objects(); // the name's reference, as qmhost does before its check
	EXPECT_EQ(host.stop().problems, std::vector<std::string>{leaked});
}

TEST_F(Lifecycle, ALeftRegisteredClassFailsTheShutdownCheck) {
	{
		Host host(fake_library());
		ASSERT_TRUE(host.open());
		// Bringing up SCENE alone is enough for the library to register its own classes. The
		// report below names none of them, so the library took those back and only the class added
		// by hand remains.
		host.initialize_level(GDEXTENSION_INITIALIZATION_SCENE);
		// A class the library registers but never takes back.
		register_extension_class(host.library_token(), "Straggler", "RefCounted", GDExtensionClassCreationInfo6{});
		const ShutdownReport report = host.stop();
		EXPECT_EQ(report.problems, std::vector<std::string>{"class 'Straggler' was not unregistered"});
	}
	// The next engine starts without it.
	Host again(fake_library());
	// Asked before the new host is opened or started, so the class has to be gone through the end
	// of the previous host and not through anything this one loads.
	EXPECT_FALSE(class_exists("Straggler"));
	EXPECT_TRUE(registered_classes().empty());
}

// One way to make the library's entry refuse. The options start as those of fake_library() and get
// a single change each, so the refusal can be put down to that change.
struct RefusalCase {
	const char *name;
	HostOptions options;
	// The errors expected in messages(), in order. Empty means that the library had no function to
	// print through, in which case its reason is looked for in the entry's captured output
	// instead.
	std::vector<std::string> printed;
};

TEST_F(Lifecycle, RefusedEntriesReturnFalseAndThePrintedReasonIsKept) {
	std::vector<RefusalCase> cases;
	{
		RefusalCase c{"legacy interface", fake_library(), {"Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0."}};
		c.options.legacy_interface = true;
		cases.push_back(c);
	}
	{
		RefusalCase c{"withheld function", fake_library(), {"Unable to load GDExtension interface function variant_destroy()"}};
		c.options.withheld = {"variant_destroy"};
		cases.push_back(c);
	}
	{
		RefusalCase c{"older engine", fake_library(), {"engine too old"}};
		c.options.version = EngineVersion{4, 6, 3};
		cases.push_back(c);
	}
	{
		RefusalCase c{"no error printer", fake_library(), {}};
		// Without print_error the library cannot report through the interface, so its complaint
		// goes to the process output, where entry_output() picks it up.
		c.options.withheld = {"print_error"};
		cases.push_back(c);
	}
	for (const RefusalCase &c : cases) {
		SCOPED_TRACE(c.name);
		Host host(c.options);
		EXPECT_FALSE(host.start());
		// A refused start leaves nothing open, which is why this loop has no stop() call.
		EXPECT_FALSE(host.is_open());
		// Compared whole for each case, so the errors of the previous case must not carry over
		// into the next host.
		EXPECT_EQ(messages().errors, c.printed);
		// The host's own text is the same for the four cases; it says that the entry failed, while
		// the reason is found in the messages or in the entry output.
		EXPECT_EQ(host.load_error(), "GDExtension initialization function 'quillmere_native_init' returned an error.");
		EXPECT_EQ(host.entry_output(), c.printed.empty() ? "ERROR: Unable to load GDExtension interface function print_error().\n" : "");
	}
}

// Gives each test a freshly started host and turns the shutdown check into a condition of passing:
// a test that leaks an object or value fails in TearDown even if its own expectations hold.
class Calls : public EngineTest {
protected:
	void SetUp() override {
		EngineTest::SetUp();
		// Made before the assertion below because GoogleTest skips the test body after a fatal
		// failure in SetUp but still runs TearDown, which uses host_.
		host_ = std::make_unique<Host>(fake_library());
		ASSERT_TRUE(host_->start());
	}
	void TearDown() override {
		// Stop first, then destroy the host, then let the base class tear down: the reverse of
		// SetUp. Locals of the test body are already gone here, so a Variant declared there no
		// longer holds its object.
		const ShutdownReport report = host_->stop();
		EXPECT_TRUE(report.clean()) << report.text();
		host_.reset();
		EngineTest::TearDown();
	}
	std::unique_ptr<Host> host_;
};

TEST_F(Calls, BothPathsAgreeOnResultsKeyOrderAndWarnings) {
	// The keys go in as "z", then "a", so insertion order differs from sorted order. A path that
	// sorted or reordered them would differ in what echo gives back.
	Dictionary nested;
	nested.set(Variant("z"), Variant(PackedByteArray(std::vector<uint8_t>{1, 2})));
	nested.set(Variant("a"), Variant(1.5));
	const std::vector<std::pair<std::string, std::vector<Variant>>> cases = {
		{"add", {Variant(2), Variant(40)}},
		{"echo", {Variant(nested)}},
		{"warn", {}},
	};
	for (const auto &[method, args] : cases) {
		SCOPED_TRACE(method);
		// Makes the same call once through Variants and once through typed pointers and compares
		// the two outcomes; difference says where they part.
		const BothWays both = call_static_both_ways("FakeCodec", method, args);
		EXPECT_TRUE(both.agree) << both.difference;
		EXPECT_FALSE(both.by_variant.refused) << both.by_variant.call_error;
	}
	// Agreement alone would also hold if both paths were wrong in the same way, so the sum and the
	// warning are pinned to fixed values as well.
	EXPECT_EQ(call_static("FakeCodec", "add", {Variant(2), Variant(40)}, CallPath::Ptr).result.as<int64_t>(), 42);
	EXPECT_EQ(call_static("FakeCodec", "warn", {}, CallPath::Ptr).warnings, std::vector<std::string>{"a1"});
	// A return the method never writes reads as what the caller's slot held:
	// nil for a call, the return type's default for a typed call.
	EXPECT_EQ(stringify(call_static("FakeCodec", "mute", {}, CallPath::Variant).result), "<null>");
	const CallOutcome typed = call_static("FakeCodec", "mute", {}, CallPath::Ptr);
	// The type is asserted before the value is read as a bool, since a nil result here would make
	// the next line meaningless.
	ASSERT_EQ(typed.result.type(), GDEXTENSION_VARIANT_TYPE_BOOL);
	EXPECT_FALSE(typed.result.as<bool>());
}

TEST_F(Calls, RefusedCallsGetTheScriptLanguagesTexts) {
	struct Case {
		std::string method;
		std::vector<Variant> args;
		CallPath path;
		std::string text;
	};
	// The wording depends on the path. For echo without arguments the Variant path says "Expected
	// 1 argument(s)", while the typed path says "Expected at least 1 but received 0". Argument
	// numbers count from 1, so add(1, "2") blames argument 2. A null object and a nil both read as
	// "null".
	const std::vector<Case> cases = {
		{"echo", {}, CallPath::Variant, "Invalid call to function 'echo' in base 'FakeCodec'. Expected 1 argument(s)."},
		{"add", {Variant(1)}, CallPath::Variant, "Invalid call to function 'add' in base 'FakeCodec'. Expected 2 argument(s)."},
		{"echo", {Variant(1)}, CallPath::Variant, "Invalid type in function 'echo' in base 'FakeCodec'. Cannot convert argument 1 from int to Dictionary."},
		{"nothing", {}, CallPath::Variant, "Invalid call. Nonexistent function 'nothing' in base 'FakeCodec'."},
		{"echo", {}, CallPath::Ptr, "Too few arguments for \"echo()\" call. Expected at least 1 but received 0."},
		{"add", {Variant(1), Variant(2), Variant(3)}, CallPath::Ptr, "Too many arguments for \"add()\" call. Expected at most 2 but received 3."},
		{"add", {Variant(1), Variant("2")}, CallPath::Ptr, "Invalid argument for \"add()\" function: argument 2 should be \"int\" but is \"String\"."},
		{"echo", {Variant(static_cast<HostObject *>(nullptr))}, CallPath::Ptr, "Invalid argument for \"echo()\" function: argument 1 should be \"Dictionary\" but is \"null\"."},
		{"echo", {Variant()}, CallPath::Ptr, "Invalid argument for \"echo()\" function: argument 1 should be \"Dictionary\" but is \"null\"."},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const CallOutcome outcome = call_static("FakeCodec", c.method, c.args, c.path);
		EXPECT_TRUE(outcome.refused);
		EXPECT_EQ(outcome.call_error, c.text);
	}
	// An unknown class is refused before its method matters, so the text names the class and not
	// "decode".
	EXPECT_EQ(call_static("Missing", "decode", {}, CallPath::Variant).call_error, "Identifier \"Missing\" not declared in the current scope.");
}

TEST_F(Calls, ATypedCallConvertsAnIntForAFloatParameterAsATypedScriptDoes) {
	struct Case {
		const char *name;
		Variant arg;
		double half;
	};
	// Both rows must give 1.5. The integer 3 has to become 3.0 before the call: a typed call
	// passes raw memory, and the bits of integer 3 read as a double are a number next to zero,
	// whose half would not be 1.5.
	const std::vector<Case> cases = {
		{"a float", Variant(3.0), 1.5},
		{"an int, converted", Variant(int64_t(3)), 1.5},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const CallOutcome outcome = call_static("FakeCodec", "half", {c.arg}, CallPath::Ptr);
		ASSERT_FALSE(outcome.refused) << outcome.call_error;
		ASSERT_EQ(outcome.result.type(), GDEXTENSION_VARIANT_TYPE_FLOAT);
		// Exact comparison is fine here because 3.0 and 1.5 have exact binary forms.
		EXPECT_EQ(outcome.result.as<double>(), c.half);
	}
	// Conversion stops at numbers: the String "3" is refused although its text would read as one.
	EXPECT_EQ(call_static("FakeCodec", "half", {Variant("3")}, CallPath::Ptr).call_error,
			"Invalid argument for \"half()\" function: argument 1 should be \"float\" but is \"String\".");
}

// The engine hands a property's check its class name and hint text in place:
// what the library writes there stays even when it answers false; the rest
// of a description is taken only from a true answer.
TEST_F(Calls, APropertyCheckKeepsItsInPlaceEditsAndTakesTheRestOnlyWhenItAnswersTrue) {
	HostObject *thing = instantiate("FakeThing");
	ASSERT_NE(thing, nullptr);
	// Takes over the reference the object was made with, so the object is released when the body
	// ends, before TearDown checks for leaks.
	const Variant held(thing);
	const PropertyDescription given{GDEXTENSION_VARIANT_TYPE_FLOAT, "speed", "Node", 0, "0,10", 6};
	// The hint doubles as the switch that tells the library's check what to do. With 0 nothing
	// changes. With 1 the class name and hint text are edited but the answer is false, so type
	// FLOAT and usage 6 stay. With 2 the answer is true, so type INT, hint 7 and usage 9 are taken
	// as well.
	const struct {
		uint32_t hint;
		PropertyDescription validated;
	} cases[] = {
		{0, given},
		{1, {GDEXTENSION_VARIANT_TYPE_FLOAT, "speed", "Edited", 1, "edited in place", 6}},
		{2, {GDEXTENSION_VARIANT_TYPE_INT, "speed", "Edited", 7, "edited in place", 9}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.hint);
		// A fresh copy per row, because the check edits the description in place and one row's
		// edits would otherwise reach the next.
		PropertyDescription property = given;
		property.hint = c.hint;
		validate_property(*thing, property);
		EXPECT_EQ(property, c.validated) << property.type << " " << property.class_name << " " << property.hint << " " << property.hint_string << " " << property.usage;
	}
}

TEST_F(Calls, AbstractClassesAreNotInstantiatedAndOthersAre) {
	EXPECT_EQ(instantiate("FakeCodec"), nullptr);
	EXPECT_EQ(messages().errors, std::vector<std::string>{"Class 'FakeCodec' or its base class cannot be instantiated."});
	HostObject *thing = instantiate("FakeThing");
	ASSERT_NE(thing, nullptr);
	EXPECT_EQ(thing->class_name(), "FakeThing");
	EXPECT_EQ(thing->refcount, 1);
	EXPECT_EQ(object_to_string(*thing), "<FakeThing#" + std::to_string(thing->id) + ">");
	EXPECT_FALSE(get_property(*thing, "anything").has_value());
	EXPECT_TRUE(property_list(*thing).empty());
	const Variant held(thing); // a script's variable takes the reference it was made with
	// Still 1, not 2: if the Variant had added a reference of its own, the object would survive
	// the Variant and TearDown would report it as leaked.
	EXPECT_EQ(thing->refcount, 1);
	EXPECT_EQ(call_method(thing, "get_class", {}, CallPath::Variant).result.as<String>().utf8(), "FakeThing");
}

// An extension class registered abstract without a create callback is
// abstract to the script language too: a script's new() is refused before
// it runs. The other classes are created.
TEST_F(Calls, ANewRequestIsRefusedForAnAbstractExtensionClassWithoutACreateCallback) {
	// A warning and an error printed before the requests are not theirs.
	EXPECT_EQ(call_static("FakeCodec", "warn", {}, CallPath::Variant).warnings, std::vector<std::string>{"a1"});
	EXPECT_EQ(instantiate("FakeCodec"), nullptr);
	// The refused request leaves no object under "codec", and the alive request then answers false
	// for that id instead of failing. The other two ids have live objects.
	for (const char *line : {
				 R"({"new": "FakeCodec", "id": "codec", "expect": {"call_error": "Native class \"FakeCodec\" cannot be constructed as it is abstract."}})",
				 R"({"new": "FakeThing", "id": "thing", "expect": {"result": {"$object": "thing"}}})",
				 R"({"new": "FakeNode", "id": "node", "expect": {"result": {"$object": "node"}}})",
				 R"({"alive": ["codec", "thing", "node"], "expect": {"result": {"codec": false, "thing": true, "node": true}}})",
		 }) {
		EXPECT_EQ(check_case(Json::parse(line)), std::vector<std::string>{});
	}
	release_named_objects();
}

TEST_F(Calls, ReadyNodesThatOverrideProcessAreProcessedEachFrame) {
	HostObject *node = instantiate("FakeNode");
	ASSERT_NE(node, nullptr);
	EXPECT_FALSE(node->processing);
	// Counts as a frame but does not reach the node, which is what separates the two totals below.
	process_frame(0.5); // not ready yet: not processing
	EXPECT_TRUE(enter_tree(*node));
	EXPECT_TRUE(node->processing);
	process_frame(0.25);
	process_frame(0.125);
	EXPECT_EQ(process_frames(), 3u);
	// The node saw 0.25 and 0.125, which make the .375; the first frame's 0.5 would have made it
	// .875. These fractions are exact in binary, so the sum can be compared with equality.
	EXPECT_EQ(get_property(*node, "seen")->as<double>(), 1000.375);
	// A Node has no reference count to end its life, so the test destroys it itself before
	// TearDown looks for leaks.
	destroy_object(node);
}

TEST_F(Calls, CaseFilesRunThroughBothPaths) {
	// These pass on both paths. The echo rows send values that plain JSON would lose: 2.0 must
	// stay a float beside the integer 1, "$name" marks a string kept apart from a plain one, and
	// "$dict" lists key and value pairs so that a key can be the integer 1.
	const std::vector<Json> cases = {
		Json::parse(R"({"call": "FakeCodec.add", "args": [1, 2], "expect": {"result": 3}})"),
		Json::parse(R"({"call": "FakeCodec.echo", "args": [{"b": {"$name": "n"}, "a": [1, 2.0]}], "expect": {"result": {"b": {"$name": "n"}, "a": [1, 2.0]}}})"),
		Json::parse(R"({"call": "FakeCodec.echo", "args": [{"$dict": [[1, "x"]]}], "expect": {"result": {"$dict": [[1, "x"]]}}})"),
		Json::parse(R"({"call": "FakeCodec.warn", "args": [], "expect": {"result": null, "warnings": ["a1"], "errors": []}})"),
		Json::parse(R"({"call": "FakeCodec.echo", "args": [], "expect": {"call_error": "Invalid call to function 'echo' in base 'FakeCodec'. Expected 1 argument(s)."}})"),
	};
	for (const Json &c : cases) {
		EXPECT_EQ(check_case(c), std::vector<std::string>{});
	}
	const Json wrong = Json::parse(R"({"call": "FakeCodec.add", "args": [1, 2], "expect": {"result": 4}})");
	// One problem per path: a static call that names no path is run through both, and each gives 3
	// where 4 was expected.
	EXPECT_EQ(check_case(wrong).size(), 2u);
	// A refusal's text is the Variant path's; the ptrcall path need only refuse.
	EXPECT_EQ(check_case(Json::parse(R"({"call": "FakeCodec.echo", "args": [], "expect": {"call_error": "another text"}})")).size(), 1u);
	// Without "expect" a call may answer anything but an error or a message.
	EXPECT_EQ(check_case(Json::parse(R"({"call": "FakeCodec.add", "args": [1, 2]})")), std::vector<std::string>{});
	// The unasked warning is a problem on both paths, hence 2; the next request names the ptrcall
	// path, runs once and gives 1.
	EXPECT_EQ(check_case(Json::parse(R"({"call": "FakeCodec.warn", "args": []})")).size(), 2u);
	EXPECT_EQ(check_case(Json::parse(R"({"call": "FakeCodec.warn", "args": [], "path": "ptrcall"})")).size(), 1u);
	// A request other than a static call runs once and fails the same way,
	// saying what it expected and what it got.
	EXPECT_EQ(check_case(Json::parse(R"({"new": "Node", "id": "n", "expect": {"result": {"$object": "n"}}})")), std::vector<std::string>{});
	// The message repeats the request without its "expect", then gives the expected part and the
	// whole answer. The text is compared exactly, so the key order and the empty lists are part of
	// it.
	EXPECT_EQ(check_case(Json::parse(R"({"on": "n", "call": "is_processing", "expect": {"result": true}})")),
			std::vector<std::string>{R"({"on":"n","call":"is_processing"}: expected {"result":true}, got {"result":false,"warnings":[],"errors":[],"interface_calls":0})"});
	EXPECT_EQ(check_case(Json::parse(R"({"on": "nobody", "call": "is_processing"})")),
			std::vector<std::string>{R"({"on":"nobody","call":"is_processing"}: expected "no error and no message", got {"error":"no live object named \"nobody\"","warnings":[],"errors":[]})"});
	// The Node made as "n" is held by its name alone and would otherwise be reported as leaked in
	// TearDown.
	release_named_objects();
}

TEST_F(Calls, AMethodBodysRequestThatPrintsUnaskedIsNotedAsUnexpected) {
	// The counter is static and may already be above zero, so the checks below are made relative
	// to this value.
	const int64_t unread = RecordingScript::unread_unexpected();
	for (const char *line : {
				 R"({"new": "Object", "id": "actor", "script": {"methods": {"act": [{"call": "FakeCodec.add", "args": [1, 2]}, {"call": "FakeCodec.warn", "args": []}, {"call": "FakeCodec.warn", "args": [], "expect": {"result": null, "warnings": ["a1"]}}]}}})",
				 R"({"note": "What the body's requests push shows in the call's own answer too.", "on": "actor", "call": "act", "expect": {"result": null, "warnings": ["a1", "a1"]}})",
		 }) {
		// Of the three requests in the body, the first prints nothing and the last expects its
		// warning, so just the middle one is noted. The answer of "act" still shows both warnings,
		// since both were printed while it ran.
		EXPECT_EQ(check_case(Json::parse(line)), std::vector<std::string>{});
	}
	EXPECT_EQ(RecordingScript::unread_unexpected(), unread + 1);
	// Reading the record also marks its unexpected entries as read, which brings the counter back
	// to where it began.
	const Json record = answer_request(Json::parse(R"({"record": "actor"})"))["result"];
	EXPECT_EQ(RecordingScript::unread_unexpected(), unread);
	// One entry for the call to "act" itself and one for the noted request, in that order. The
	// size is asserted before the entries are indexed.
	ASSERT_EQ(record.size(), 2u) << record.dump();
	EXPECT_EQ(record[0], Json::parse(R"({"call": "act", "args": []})"));
	EXPECT_EQ(record[1]["unexpected"], Json::parse(R"({"call": "FakeCodec.warn", "args": []})"));
	EXPECT_EQ(record[1]["answer"]["warnings"], Json::parse(R"(["a1"])"));
	release_named_objects();
}

TEST_F(Calls, TheClassListShowsMethodsAndConstantsInBindingOrder) {
	// Two instance methods, one of them const.
	const StringName look("look"), poke("poke");
	GDExtensionClassMethodInfo instance_method{};
	// The cast is needed because the C struct holds a non-const name pointer. Both names are
	// locals that outlive the two registrations.
	instance_method.name = const_cast<StringName *>(&look);
	instance_method.method_flags = GDEXTENSION_METHOD_FLAG_NORMAL | GDEXTENSION_METHOD_FLAG_CONST;
	register_extension_method("FakeThing", instance_method);
	// The same struct is filled again for the second method. The list below still shows "look" as
	// const, so the registry has taken the flags at registration and does not read the struct
	// later.
	instance_method.name = const_cast<StringName *>(&poke);
	instance_method.method_flags = GDEXTENSION_METHOD_FLAG_NORMAL;
	register_extension_method("FakeThing", instance_method);
	const Json classes = describe_classes();
	// Asserted before the indexing below, which depends on the registration order: 0 is FakeCodec,
	// 1 is FakeThing.
	ASSERT_EQ(classes.size(), 3u);
	EXPECT_EQ(classes[0]["name"], "FakeCodec");
	EXPECT_EQ(classes[0]["parent"], "RefCounted");
	EXPECT_EQ(classes[0]["abstract"], true);
	EXPECT_EQ(classes[0]["methods"][0], Json::parse(R"({"name": "add", "args": ["a", "b"], "static": true, "const": false})"));
	EXPECT_EQ(classes[0]["constants"], Json::parse(R"([
		{"enum": "FakeCodec.Mode", "name": "NONE", "value": 0, "bitfield": false},
		{"enum": "FakeCodec.Mode", "name": "PLAY", "value": 1, "bitfield": false}])"));
	EXPECT_EQ(classes[1]["abstract"], false);
	EXPECT_EQ(classes[1]["methods"], Json::parse(R"([
		{"name": "look", "args": [], "static": false, "const": true},
		{"name": "poke", "args": [], "static": false, "const": false}])"));
}

// A method's default arguments are kept as given, every one and in order,
// and released with the class when it is unregistered (the fixture's
// shutdown check would find them leaked).
TEST_F(Calls, RegisteredDefaultArgumentsAreKeptInOrder) {
	const StringName nudge("nudge");
	Variant defaults[] = {Variant(int64_t(7)), Variant("far")};
	// The interface takes an array of pointers to Variants, not an array of Variants, and
	// default_argument_count has to match its length.
	GDExtensionVariantPtr default_pointers[] = {&defaults[0], &defaults[1]};
	GDExtensionClassMethodInfo method{};
	method.name = const_cast<StringName *>(&nudge);
	method.method_flags = GDEXTENSION_METHOD_FLAG_NORMAL;
	method.default_argument_count = 2;
	method.default_arguments = default_pointers;
	register_extension_method("FakeThing", method);
	const ExtensionMethod *registered = find_extension_method("FakeThing", "nudge");
	ASSERT_NE(registered, nullptr);
	std::vector<std::string> kept;
	for (const Variant &value : registered->default_arguments) {
		// Stringified to compare values of different types in one list: the integer gives 7 and
		// the String gives far, without quotes.
		kept.push_back(stringify(value));
	}
	EXPECT_EQ(kept, (std::vector<std::string>{"7", "far"}));
}

TEST_F(Calls, RegistrationRefusesWhatTheEngineRefuses) {
	register_extension_class(host_->library_token(), "FakeCodec", "RefCounted", GDExtensionClassCreationInfo6{});
	register_extension_class(host_->library_token(), "Orphan", "NoSuchParent", GDExtensionClassCreationInfo6{});
	// The name is already taken by a constant of FakeCodec, so this is refused even with another
	// value and no enum. The count of 2 checked below shows that nothing was added.
	register_extension_constant("FakeCodec", "", "NONE", 5, false);
	const StringName add("add");
	GDExtensionClassMethodInfo again{};
	again.name = const_cast<StringName *>(&add);
	register_extension_method("FakeCodec", again);
	register_extension_method("Orphan", again);
	// One error for each of the five calls above, in call order. "Orphan" shows up twice: its
	// class was refused, so the method registered on it afterwards finds no class.
	EXPECT_EQ(messages().errors, (std::vector<std::string>{
		"Attempt to register extension class 'FakeCodec', which appears to be already registered.",
		"Attempt to register an extension class 'Orphan' using non-existing parent class 'NoSuchParent'.",
		"Method/function failed.",
		"Method already bound 'FakeCodec::add'.",
		"Attempt to register extension method 'add' for unexisting class 'Orphan'.",
	}));
	EXPECT_EQ(find_extension_class("FakeCodec")->constants.size(), 2u);

	// Starts a new list, so that the comparison below sees the errors of this step and not the
	// five above.
	clear_messages();
	register_extension_class(host_->library_token(), "FakeChild", "FakeCodec", GDExtensionClassCreationInfo6{});
	unregister_extension_class("FakeCodec");
	EXPECT_EQ(messages().errors, std::vector<std::string>{"Attempt to unregister class 'FakeCodec' while other extension classes inherit from it."});
	EXPECT_TRUE(find_extension_class("FakeCodec")->registered);
	// The child has to go before the test ends. While it exists its parent cannot be unregistered,
	// and the library takes FakeCodec back at shutdown.
	unregister_extension_class("FakeChild");

	clear_messages();
	// A leading digit, a character outside identifiers and an empty name: each breaks the
	// identifier rule in its own way.
	for (const char *name : {"1Fake", "Fake-Thing", ""}) {
		register_extension_class(host_->library_token(), name, "RefCounted", GDExtensionClassCreationInfo6{});
		EXPECT_FALSE(class_exists(name)) << name;
	}
	EXPECT_EQ(messages().errors, (std::vector<std::string>{
		"Attempt to register extension class '1Fake', which is not a valid class identifier.",
		"Attempt to register extension class 'Fake-Thing', which is not a valid class identifier.",
		"Attempt to register extension class '', which is not a valid class identifier.",
	}));
}

TEST_F(Calls, InterfaceCallsAreCountedPerFunction) {
	// Starting the host in SetUp has already made interface calls; without a reset they would be
	// counted here.
	reset_call_counts();
	call_static("FakeCodec", "add", {Variant(1), Variant(2)}, CallPath::Variant);
	EXPECT_EQ(call_count("variant_get_type"), 2);
	EXPECT_EQ(call_count("variant_to.INT"), 2);
	EXPECT_EQ(call_count("variant_new_copy"), 1);
	EXPECT_EQ(call_count("no_such_function"), 0); // never looked up
	// For add(1, 2) the library asks the type of two arguments and converts two, then makes one
	// Variant for the sum, copies it out and destroys its own. The map is compared whole, so
	// asking for "no_such_function" just before must not have added an entry for it.
	EXPECT_EQ(call_counts(), (std::map<std::string, int64_t>{{"get_variant_from_type_constructor", 1}, {"get_variant_to_type_constructor", 2}, {"variant_destroy", 1},
									 {"variant_from.INT", 1}, {"variant_get_type", 2}, {"variant_new_copy", 1}, {"variant_to.INT", 2}}));
	reset_call_counts();
	call_static("FakeCodec", "add", {Variant(1), Variant(2)}, CallPath::Ptr);
	// A typed call passes and returns plain integers in memory, so adding them needs nothing from
	// the interface.
	EXPECT_EQ(total_call_count(), 0);
}

// An entry linked into the test that asks for every level and notes the
// order in which the host brings them up and takes them down; it prints a
// line each time it is called.
std::vector<std::string> &level_steps() {
	// The steps live in a static because the level callbacks are plain C function pointers and
	// cannot carry a reference to a test's local list.
	static std::vector<std::string> steps;
	return steps;
}

GDExtensionBool level_recording_entry(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *r_initialization) {
	std::printf("entry called\n");
	r_initialization->minimum_initialization_level = GDEXTENSION_INITIALIZATION_CORE;
	// A lambda without captures converts to the C function pointer the struct asks for. The user
	// data argument is ignored; the level is written as its number.
	r_initialization->initialize = [](void *, GDExtensionInitializationLevel p_level) { level_steps().push_back("up " + std::to_string(p_level)); };
	r_initialization->deinitialize = [](void *, GDExtensionInitializationLevel p_level) { level_steps().push_back("down " + std::to_string(p_level)); };
	return true;
}

TEST_F(Lifecycle, LevelsComeUpFromCoreAndGoDownInReverse) {
	// The list outlives a single test, so steps recorded by an earlier host have to be dropped
	// first.
	level_steps().clear();
	HostOptions options;
	options.entry = level_recording_entry;
	Host host(options);
	ASSERT_TRUE(host.start());
	// start() goes up to SCENE and leaves EDITOR to the caller. Once it is up, stop() has to take
	// it down as well, and first.
	host.initialize_level(GDEXTENSION_INITIALIZATION_EDITOR);
	EXPECT_TRUE(host.stop().clean());
	// CORE 0, SERVERS 1, SCENE 2, EDITOR 3, as the engine steps through them.
	EXPECT_EQ(level_steps(), (std::vector<std::string>{"up 0", "up 1", "up 2", "up 3", "down 3", "down 2", "down 1", "down 0"}));
}

// A library that destroys a String it never made (a slot destroyed twice, or
// never constructed) leaves the count below zero, which fails the check as a
// leak does.
TEST_F(Lifecycle, AValueDestroyedThatWasNeverMadeFailsTheShutdownCheck) {
	Host host(fake_library());
	ASSERT_TRUE(host.start());
	Slot<8> never_made{};
	// Three steps in one line: look up the interface function by name, ask it for the destructor
	// of String, and run that on the zeroed slot. No String was counted as made, so the count goes
	// from 0 to -1.
	get_proc<GDExtensionInterfaceVariantGetPtrDestructor>("variant_get_ptr_destructor")(GDEXTENSION_VARIANT_TYPE_STRING)(&never_made);
	EXPECT_EQ(host.stop().problems, std::vector<std::string>{"leaked -1 String"});
	live_values() = LiveValues{}; // the stray destroy was the point of this test
}

TEST_F(Lifecycle, WhatEveryEntryCallPrintsIsKept) {
	HostOptions options;
	options.entry = level_recording_entry;
	Host host(options);
	ASSERT_TRUE(host.start());
	EXPECT_TRUE(host.call_entry());
	// start() makes the first call and call_entry() the second. The output is appended, not
	// replaced, so both lines are there.
	EXPECT_EQ(host.entry_output(), "entry called\nentry called\n");
	EXPECT_TRUE(host.stop().clean());
}

} // namespace
} // namespace qm::host::testing
