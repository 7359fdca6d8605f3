/*
 * Plays scenarios written as JSON request lines against the host and turns each mismatch that
 * check_case reports into a test failure. The lines of a scenario build on one another: one
 * creates an object under an "id", later ones address it by that name, and "record" reads back
 * what its script noted. Names and objects therefore persist from line to line until they are
 * freed or the fixture tears down. The matching rule itself, answer_is_expected, is tested
 * directly with a table of requests and answers.
 */
#include "engine_fixture.hpp"

#include "qm_host/object_names.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/requests.hpp"
#include "qm_host/scene.hpp"

namespace qm::host::testing {
namespace {

// Runs the lines in order; each must answer its "expect" (or, without
// one, no error and no message). The objects they made are released at the end.
class Scene : public EngineTest {
protected:
	void TearDown() override {
		// Names outlive a call of run(), and a name whose object is alive cannot be given again.
		// Several tests create a "view", so without this release a later one could be told that
		// the name is taken. It comes before the base fixture's teardown.
		release_named_objects();
		EngineTest::TearDown();
	}

	// Takes the lines as text and parses each just before it runs, so a line sees the state left
	// by those before it. Reordering lines can change their answers even where their own text
	// stays the same.
	static void run(const std::vector<const char *> &p_lines) {
		for (const char *line : p_lines) {
			for (const std::string &failure : check_case(Json::parse(line))) {
				// A non-fatal failure: the remaining lines still run, so one early mismatch, such
				// as an object that was not created, can bring further failures after it. The
				// first one reported is the one to look at first.
				ADD_FAILURE() << failure;
			}
		}
	}
};

// A request's answer is as expected when it is what "expect" says, with the
// message lists it leaves out empty; without "expect", when it is neither
// an error nor carries a message.
TEST(AnswerIsExpected, ALineWithoutExpectAllowsNoErrorAndNoMessage) {
	// The rows pair one request with answers that differ in a single point. A missing message list
	// counts as empty, so an "expect" with just a result still fails when the answer carries the
	// warning "w" or the error "e". The count in "interface_calls" matters only when "expect"
	// names it: an answer with 3 passes where it is not mentioned and fails where 2 is expected.
	const struct {
		const char *request;
		const char *answer;
		// The verdict answer_is_expected should give, not whether the request itself succeeded.
		bool expected;
	} cases[] = {
		{ R"({"on": "a"})", R"({"result": 1, "warnings": [], "errors": []})", true },
		{ R"({"on": "a"})", R"({"result": 1})", true },
		{ R"({"on": "a"})", R"({"result": 1, "warnings": ["w"], "errors": []})", false },
		{ R"({"on": "a"})", R"({"result": 1, "warnings": [], "errors": ["e"]})", false },
		{ R"({"on": "a"})", R"({"error": "x"})", false },
		{ R"({"on": "a"})", R"({"call_error": "x", "interface_calls": 0})", false },
		{ R"({"on": "a", "expect": {"result": 1, "warnings": ["w"]}})", R"({"result": 1, "warnings": ["w"], "errors": [], "interface_calls": 3})", true },
		{ R"({"on": "a", "expect": {"result": 1}})", R"({"result": 1, "warnings": ["w"], "errors": []})", false },
		{ R"({"on": "a", "expect": {"result": 1}})", R"({"result": 1, "warnings": [], "errors": ["e"]})", false },
		{ R"({"on": "a", "expect": {"result": 1, "interface_calls": 2}})", R"({"result": 1, "interface_calls": 3})", false },
	};
	for (const auto &c : cases) {
		// Both texts go into the trace because the comparison below prints no more than two
		// booleans, which would not tell which row failed.
		SCOPED_TRACE(std::string(c.request) + " answered " + c.answer);
		EXPECT_EQ(answer_is_expected(Json::parse(c.request), Json::parse(c.answer)), c.expected);
	}
}

// Follows a name through its life: given, refused while its object lives, freed, refused a second
// free, then given again. An "error" answer means the request could not be carried out as written,
// while "call_error" carries the message a script would get, as for the undeclared class.
TEST_F(Scene, ObjectsAreNamedByTheirRequestsAndAnswersUseTheNames) {
	// Order matters here. "holder" must take its reference and callable while "view" is alive, so
	// that after the free the reference reads null and the callable still gives its name. The
	// malformed scripts come before the "alive" check, and the last line creates "badprops"
	// successfully, which shows that the refused attempt did not keep the name.
	run({
		R"({"new": "Node2D", "id": "view", "expect": {"result": {"$object": "view"}}})",
		R"({"new": "Node2D", "id": "view", "expect": {"error": "the name \"view\" is taken"}})",
		R"({"new": "NoSuchClass", "id": "x", "expect": {"call_error": "Identifier \"NoSuchClass\" not declared in the current scope."}})",
		R"({"on": "nobody", "call": "get_class", "expect": {"error": "no live object named \"nobody\""}})",
		R"({"new": "Object", "id": "holder", "script": {"properties": {"target": {"$object": "view"}, "hook": {"$callable": ["view", "queue_redraw"]}, "nothing": {"$callable": null}}}})",
		R"({"on": "holder", "get": ["target", "hook", "nothing"], "expect": {"result": {"target": {"$object": "view"}, "hook": {"$callable": ["view", "queue_redraw"]}, "nothing": {"$callable": null}}}})",
		R"({"on": "holder", "call": "get", "args": ["target"], "expect": {"result": {"$object": "view"}}})",
		R"({"free": "view"})",
		R"({"note": "A freed object reads as null; its callable still names it.", "on": "holder", "get": ["target", "hook"], "expect": {"result": {"target": null, "hook": {"$callable": ["view", "queue_redraw"]}}}})",
		R"({"free": "view", "expect": {"error": "\"view\" is released already"}})",
		R"({"new": "Node2D", "id": "view", "note": "a name whose object is gone can be given again"})",
		R"({"on": "view", "call": "get_class", "expect": {"result": "Node2D"}})",
		R"({"new": "Node2D", "id": 5, "expect": {"error": "\"new\" needs an \"id\" to name the object"}})",
		R"({"new": "Node2D", "expect": {"error": "\"new\" needs an \"id\" to name the object"}})",
		R"({"new": "Object", "id": "badprops", "script": {"properties": ["_a"]}, "expect": {"error": "bad value: a script's properties are an object"}})",
		R"({"new": "Object", "id": "badbody", "script": {"methods": {"act": {"on": "view"}}}, "expect": {"error": "bad value: the body of method act is a list of requests"}})",
		R"({"new": "Object", "id": "badmethods", "script": {"methods": "act"}, "expect": {"error": "bad value: a script's methods are a list of names or an object of bodies"}})",
		R"({"new": "RefCounted", "id": "badref", "script": 5, "expect": {"error": "bad value: a script is {\"methods\": ..., \"properties\": {...}}"}})",
		R"({"note": "A refused new leaves nothing behind.", "alive": ["badprops", "badbody", "badmethods", "badref"], "expect": {"result": {"badprops": false, "badbody": false, "badmethods": false, "badref": false}}})",
		R"({"new": "Object", "id": "badprops", "expect": {"result": {"$object": "badprops"}}})",
	});
}

// A script's record takes calls and sets that arrive through the object, in order. Reading the
// record empties it, so the second "record" answers an empty list. A method listed by name without
// a body answers null.
TEST_F(Scene, ARecordingScriptRecordsCallsAndSetsOfItsOwnMembersOnly) {
	// For "view", the record holds the _hook call and the set to 3; the later set to 4 changes the
	// value but is absent, since it came from a "set" request. Not-a-number is spelled as the text
	// "nan", because JSON has no number for it. For "shadow", three calls leave two entries: the
	// typed call to is_processing reaches the class and answers false, while the typed call to
	// "call" still looks the name up in the script and answers null.
	run({
		R"({"new": "Node2D", "id": "view", "script": {"methods": ["_hook"], "properties": {"_frame": 0}}})",
		R"({"on": "view", "call": "call", "args": ["_hook", 1.5, {"$float": "inf"}], "expect": {"result": null}})",
		R"({"on": "view", "call": "set", "args": ["_frame", 3]})",
		R"({"note": "Unknown names: set is ignored, get reads null, call fails.", "on": "view", "call": "set", "args": ["_other", 3]})",
		R"({"on": "view", "call": "get", "args": ["_other"], "expect": {"result": null}})",
		R"({"on": "view", "call": "_missing", "expect": {"call_error": "Invalid call. Nonexistent function '_missing' in base 'Node2D'."}})",
		R"({"on": "view", "call": "is_class", "expect": {"call_error": "Invalid call to function 'is_class' in base 'Node2D'. Expected 1 argument(s)."}})",
		R"({"on": "view", "call": "is_class", "args": ["Node", 1], "expect": {"call_error": "Invalid call to function 'is_class' in base 'Node2D'. Expected 1 argument(s)."}})",
		R"({"note": "The table's own sets are the script's own code: not recorded.", "on": "view", "set": {"_frame": 4}})",
		R"({"on": "view", "call": "get", "args": ["_frame"], "expect": {"result": 4}})",
		R"({"record": "view", "expect": {"result": [{"call": "_hook", "args": [1.5, {"$float": "inf"}]}, {"set": "_frame", "value": 3}]}})",
		R"({"record": "view", "expect": {"result": []}})",
		R"({"note": "Engine properties come after the script's.", "on": "view", "call": "set", "args": ["global_position", {"$vector2": ["nan", 2]}]})",
		R"({"on": "view", "get": ["global_position", "processing", "redraw_requests", "material"], "expect": {"result": {"global_position": {"$vector2": ["nan", 2.0]}, "processing": false, "redraw_requests": 0, "material": null}}})",
		R"({"on": "view", "get": ["_nothing"], "expect": {"error": "a Node2D has no _nothing to get"}})",
		R"({"on": "view", "set": {"redraw_requests": 1}, "expect": {"error": "cannot set redraw_requests to 1 on a Node2D"}})",
		R"({"note": "A script method of an engine method's name: an untyped call asks the script first (Object::callp), a typed one calls the class's bind.", "new": "Node", "id": "shadow", "script": {"methods": ["is_processing"]}})",
		R"({"on": "shadow", "call": "is_processing", "path": "call", "expect": {"result": null}})",
		R"({"on": "shadow", "call": "is_processing", "path": "ptrcall", "expect": {"result": false}})",
		R"({"on": "shadow", "call": "call", "args": ["is_processing"], "path": "ptrcall", "expect": {"result": null}})",
		R"({"record": "shadow", "expect": {"result": [{"call": "is_processing", "args": []}, {"call": "is_processing", "args": []}]}})",
	});
}

// Compares three ways to write the same state. A "set" request refuses a value of the wrong type
// with an error, Object::set ignores it silently, and a method call converts where the engine's
// rules permit and otherwise fails with a call error.
TEST_F(Scene, EngineStateIsSetOnlyWithValuesOfItsTypeOnObjectsThatHaveIt) {
	// The number 1 is refused for processing in a "set" request, yet set_process accepts 0 as
	// false, so processing goes from true to false. The plain list [1, 2] is not a vector, and
	// global_position stays at (8, -2) through both attempts. Refusals are followed by a "get",
	// because an error alone would not show that the old value survived.
	run({
		R"({"new": "Node2D", "id": "view"})",
		R"({"new": "Object", "id": "plain"})",
		R"({"new": "RefCounted", "id": "shader"})",
		R"({"on": "view", "set": {"processing": true, "global_position": {"$vector2": [8, -2]}, "material": {"$object": "shader"}}, "expect": {"result": null}})",
		R"({"on": "view", "set": {"processing": 1}, "expect": {"error": "cannot set processing to 1 on a Node2D"}})",
		R"({"on": "view", "set": {"processing": null}, "expect": {"error": "cannot set processing to null on a Node2D"}})",
		R"({"on": "view", "set": {"global_position": [1, 2]}, "expect": {"error": "cannot set global_position to [1,2] on a Node2D"}})",
		R"({"on": "view", "set": {"material": 5}, "expect": {"error": "cannot set material to 5 on a Node2D"}})",
		R"({"note": "The refused sets changed nothing.", "on": "view", "get": ["processing", "global_position", "material"], "expect": {"result": {"processing": true, "global_position": {"$vector2": [8.0, -2.0]}, "material": {"$object": "shader"}}}})",
		R"({"on": "view", "set": {"material": null}, "expect": {"result": null}})",
		R"({"on": "view", "get": ["material"], "expect": {"result": {"material": null}}})",
		R"({"on": "plain", "set": {"processing": true}, "expect": {"error": "cannot set processing to true on a Object"}})",
		R"({"on": "plain", "set": {"global_position": {"$vector2": [1, 1]}}, "expect": {"error": "cannot set global_position to {\"$vector2\":[1,1]} on a Object"}})",
		R"({"on": "plain", "get": ["processing"], "expect": {"error": "a Object has no processing to get"}})",
		R"({"on": "plain", "get": ["global_position"], "expect": {"error": "a Object has no global_position to get"}})",
		R"({"note": "An engine method checks its arguments' types as the engine's method binds do.", "on": "view", "call": "set_process", "args": ["yes"], "path": "call", "expect": {"call_error": "Invalid type in function 'set_process' in base 'Node2D'. Cannot convert argument 1 from String to bool."}})",
		R"({"on": "view", "call": "set_process", "args": [0], "path": "call", "expect": {"result": null}})",
		R"({"on": "view", "get": ["processing"], "expect": {"result": {"processing": false}}})",
		R"({"note": "Object::set with a value of another type leaves the property as it was.", "on": "view", "set": {"material": {"$object": "shader"}}})",
		R"({"on": "view", "call": "set", "args": ["material", 5]})",
		R"({"on": "view", "call": "set", "args": ["global_position", [1, 2]]})",
		R"({"on": "view", "get": ["material", "global_position"], "expect": {"result": {"material": {"$object": "shader"}, "global_position": {"$vector2": [8.0, -2.0]}}}})",
		R"({"note": "Null is of the material's type: Object::set with null clears it.", "on": "view", "call": "set", "args": ["material", null]})",
		R"({"on": "view", "get": ["material"], "expect": {"result": {"material": null}}})",
	});
}

// A mismatch inside a method body does not fail the call that ran it. It is appended to the record
// of the object whose method ran, as the request together with its answer, so a scenario has to
// read that record to notice it.
TEST_F(Scene, AMethodBodyRunsRequestsAndNotesThoseThatAnswerUnexpectedly) {
	// The first request in "act" succeeds and shows up in the record of "log". The second expects
	// "log" to be dead and the third addresses an unknown name, so both are noted. That the third
	// is noted at all shows that a body carries on after a mismatch. The entry for the call to
	// "act" comes before those its body produced.
	run({
		R"({"new": "Object", "id": "log", "script": {"methods": ["seen"]}})",
		R"({"new": "Object", "id": "actor", "script": {"methods": {"act": [{"on": "log", "call": "seen", "args": [1]}, {"alive": ["log"], "expect": {"result": {"log": false}}}, {"on": "ghost", "call": "x"}]}}})",
		R"({"on": "actor", "call": "act"})",
		R"({"record": "log", "expect": {"result": [{"call": "seen", "args": [1]}]}})",
		R"({"record": "actor", "expect": {"result": [{"call": "act", "args": []}, {"unexpected": {"alive": ["log"], "expect": {"result": {"log": false}}}, "answer": {"result": {"log": true}}}, {"unexpected": {"on": "ghost", "call": "x"}, "answer": {"error": "no live object named \"ghost\""}}]}})",
	});
}

// Nodes are processed in the order they entered the tree, here a, b, c. During the frame b frees c
// before its turn comes, so "third" must never reach the log, and the walk over the nodes has to
// cope with one disappearing under it.
TEST_F(Scene, NodesInTheTreeAreProcessedInOrderAndFreedOnesAreSkipped) {
	// The empty _ready body is there to be recorded: entering the tree calls it, and reading the
	// record of "a" before the frame clears it, so the next read holds just _process with the
	// delta 0.25. "idle" has no script, and entering the tree leaves its processing off.
	run({
		R"({"new": "Object", "id": "log", "script": {"methods": ["first", "second", "third"]}})",
		R"({"new": "Node", "id": "a", "script": {"methods": {"_process": [{"on": "log", "call": "first"}], "_ready": []}}})",
		R"({"new": "Node", "id": "b", "script": {"methods": {"_process": [{"on": "log", "call": "second"}, {"free": "c"}]}}})",
		R"({"new": "Node", "id": "c", "script": {"methods": {"_process": [{"on": "log", "call": "third"}]}}})",
		R"({"new": "Node", "id": "idle"})",
		R"({"enter_tree": "a"})",
		R"({"enter_tree": "b"})",
		R"({"enter_tree": "c"})",
		R"({"enter_tree": "idle"})",
		R"({"enter_tree": "a", "expect": {"error": "\"a\" is in the tree already"}})",
		R"({"enter_tree": "log", "expect": {"error": "a Object is not a Node"}})",
		R"({"record": "a", "expect": {"result": [{"call": "_ready", "args": []}]}})",
		R"({"on": "idle", "get": ["processing"], "expect": {"result": {"processing": false}}})",
		R"({"frames": 1, "delta": 0.25, "expect": {"result": 1}})",
		R"({"record": "a", "expect": {"result": [{"call": "_process", "args": [0.25]}]}})",
		R"({"record": "log", "expect": {"result": [{"call": "first", "args": []}, {"call": "second", "args": []}]}})",
		R"({"alive": ["b", "c"], "expect": {"result": {"b": true, "c": false}}})",
	});
	// One frame was requested and one is counted, so entering the tree does not run a frame by
	// itself.
	EXPECT_EQ(process_frames(), 1u);
}

// For a reference-counted object, "free" gives up the name's reference and does not destroy the
// object outright. The name is then spent, so a second "free" is refused, but "alive" can still be
// asked about it.
TEST_F(Scene, ANameHoldsItsRefCountedObjectUntilFreed) {
	// The count goes from 2 (the name and the property "kept") to 1 after the "free", so the
	// object is still alive. Setting "kept" to null drops the last reference, and the object is
	// gone.
	run({
		R"({"new": "RefCounted", "id": "shared"})",
		R"({"new": "Object", "id": "holder", "script": {"properties": {"kept": {"$object": "shared"}}}})",
		R"({"note": "The name and the property; a call on the object takes none.", "on": "shared", "call": "get_reference_count", "expect": {"result": 2}})",
		R"({"free": "shared"})",
		R"({"free": "shared", "expect": {"error": "\"shared\" is released already"}})",
		R"({"alive": ["shared"], "expect": {"result": {"shared": true}}})",
		R"({"on": "holder", "set": {"kept": null}})",
		R"({"alive": ["shared"], "expect": {"result": {"shared": false}}})",
	});
}

// A new request is a script's new(): the classes the engine registers as
// creatable are created, and the script language refuses an abstract class
// and an engine singleton before the script runs, printing nothing.
TEST_F(Scene, ANewRequestCreatesWhatAScriptMayCreateAndIsRefusedAsTheScriptIs) {
	// Asking get_class afterwards shows that the object has the requested class and not merely a
	// base of it. The refusals expect a "call_error" and leave out the message lists, which then
	// have to be empty; that is how the absence of printed messages is checked.
	run({
		R"({"new": "Object", "id": "object", "expect": {"result": {"$object": "object"}}})",
		R"({"new": "RefCounted", "id": "counted", "expect": {"result": {"$object": "counted"}}})",
		R"({"new": "Node", "id": "node", "expect": {"result": {"$object": "node"}}})",
		R"({"new": "Node2D", "id": "view", "expect": {"result": {"$object": "view"}}})",
		R"({"on": "object", "call": "get_class", "expect": {"result": "Object"}})",
		R"({"on": "counted", "call": "get_class", "expect": {"result": "RefCounted"}})",
		R"({"on": "node", "call": "get_class", "expect": {"result": "Node"}})",
		R"({"on": "view", "call": "get_class", "expect": {"result": "Node2D"}})",
		R"({"new": "CanvasItem", "id": "canvas", "expect": {"call_error": "Native class \"CanvasItem\" cannot be constructed as it is abstract."}})",
		R"({"new": "Engine", "id": "engine", "expect": {"call_error": "Cannot construct native class \"Engine\" because it is an engine singleton."}})",
		R"({"note": "A refused new leaves nothing behind.", "alive": ["canvas", "engine"], "expect": {"result": {"canvas": false, "engine": false}}})",
	});
}

// Each piece of engine state belongs to the class that has it and its
// subclasses: redraw_requests and material to CanvasItem, global_position to
// Node2D, processing to Node. Elsewhere a get or a set is refused, and the
// object's own Object::set and Object::get do not reach it.
TEST_F(Scene, EngineStateIsReadAndSetOnlyOnTheClassesThatHaveIt) {
	// The values offered to "node" are of types that a Node2D accepts for material and
	// global_position, so the refusals come from the class and not from the value. The two
	// Object::set calls carry no "expect" and must therefore pass without error or message; the
	// null reads after them show that nothing was stored. Processing works on the same node, which
	// places it at Node, and is refused on "counted", which is not a Node.
	run({
		R"({"new": "Node", "id": "node"})",
		R"({"new": "RefCounted", "id": "counted"})",
		R"({"on": "node", "get": ["redraw_requests"], "expect": {"error": "a Node has no redraw_requests to get"}})",
		R"({"on": "node", "set": {"redraw_requests": 0}, "expect": {"error": "cannot set redraw_requests to 0 on a Node"}})",
		R"({"on": "node", "get": ["material"], "expect": {"error": "a Node has no material to get"}})",
		R"({"on": "node", "set": {"material": {"$object": "counted"}}, "expect": {"error": "cannot set material to {\"$object\":\"counted\"} on a Node"}})",
		R"({"on": "node", "get": ["global_position"], "expect": {"error": "a Node has no global_position to get"}})",
		R"({"on": "node", "set": {"global_position": {"$vector2": [1, 2]}}, "expect": {"error": "cannot set global_position to {\"$vector2\":[1,2]} on a Node"}})",
		R"({"on": "node", "call": "set", "args": ["material", {"$object": "counted"}]})",
		R"({"on": "node", "call": "set", "args": ["global_position", {"$vector2": [1, 2]}]})",
		R"({"on": "node", "call": "get", "args": ["material"], "expect": {"result": null}})",
		R"({"on": "node", "call": "get", "args": ["global_position"], "expect": {"result": null}})",
		R"({"on": "node", "set": {"processing": true}})",
		R"({"on": "node", "get": ["processing"], "expect": {"result": {"processing": true}}})",
		R"({"on": "counted", "get": ["processing"], "expect": {"error": "a RefCounted has no processing to get"}})",
		R"({"on": "counted", "set": {"processing": false}, "expect": {"error": "cannot set processing to false on a RefCounted"}})",
		R"({"on": "counted", "get": ["redraw_requests"], "expect": {"error": "a RefCounted has no redraw_requests to get"}})",
	});
}

} // namespace
} // namespace qm::host::testing
