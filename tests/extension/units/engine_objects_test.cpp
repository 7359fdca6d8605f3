// Engine objects through the binding layer: engine method calls, script
// hooks, and object and reference arguments of bound methods.
#include <gtest/gtest.h>

#include "in_process_library.hpp"
#include "qm_bind/callable.hpp"
#include "qm_bind/class_db.hpp"
#include "qm_bind/object.hpp"
#include "qm_host/calls.hpp"
#include "qm_host/class_db.hpp"
#include "qm_host/object.hpp"
#include "qm_host/scene.hpp"

namespace qm::test {
namespace {

// A class of this test's own, bound like the library's instance classes.
class ProbeBody : public bind::Wrapped {
	QM_CLASS(ProbeBody, RefCounted)

public:
	void set_value(std::int64_t value) { value_ = value; }
	std::int64_t get_value() const { return value_; }
	// Taking and returning a Ref sends one object through both the argument and the return
	// conversion. ReferencesCountWhileHeldAndOnlyThen checks that neither leaves a reference
	// behind.
	bind::Ref<ProbeBody> pass_through(const bind::Ref<ProbeBody> &other) { return other; }
	// An invalid Ref gives -1, a value these tests do not store, so -1 in a result means the
	// argument arrived as null.
	std::int64_t value_of(const bind::Ref<ProbeBody> &other) const { return other.is_valid() ? other->value_ : -1; }
	// The node goes to the engine call without a null check here; the tests expect a null node to
	// read as (0, 0).
	bind::Vector2 position_of(bind::Node2DPtr node) const { return bind::engine_method::node_2d_get_global_position(node.get()); }

	// The comparison adds 1 for the post-initialise notification and 0 for others. A count rather
	// than a flag lets a second delivery show up as 2.
	void notification(std::int32_t what) override { postinitialize_notifications += what == bind::kNotificationPostinitialize; }

	// The strings given here are the names the tests later pass to the host's call and lookup
	// functions, so a rename has to be made in both places.
	static void bind_methods(bind::ClassBinder<ProbeBody> &binder) {
		binder.method<&ProbeBody::set_value>("set_value", { "value" });
		binder.method<&ProbeBody::get_value>("get_value");
		binder.method<&ProbeBody::pass_through>("pass_through", { "other" });
		binder.method<&ProbeBody::value_of>("value_of", { "other" });
		binder.method<&ProbeBody::position_of>("position_of", { "node" });
	}

	// Public because the notification test reads it directly from the instance behind the host
	// object.
	int postinitialize_notifications = 0;

private:
	std::int64_t value_ = 0;
};

// A node class of this test's own that overrides the engine's virtuals.
class ProbeNode : public bind::Wrapped {
	QM_CLASS(ProbeNode, Node)

public:
	void _ready() { ++ready_calls; }
	// Keeps the deltas in order of arrival, so one comparison checks the number, order and values
	// of the calls.
	void _process(double delta) { processed.push_back(delta); }

	// Nothing is bound here: the overrides reach the engine through engine_virtuals(), which is
	// handed to register_class separately.
	static void bind_methods(bind::ClassBinder<ProbeNode> &) {}
	// An entry ties a member function to a virtual's name and signature hash. The name alone is
	// not enough, as StaleProbeNode shows by using "_process" with another hash.
	static std::vector<bind::VirtualOverride> engine_virtuals() {
		return {
			bind::virtual_override<&ProbeNode::_process>("_process", 373806689),
			bind::virtual_override<&ProbeNode::_ready>("_ready", 3218959716),
		};
	}

	int ready_calls = 0;
	std::vector<double> processed;
};

// The same overrides under hashes of another signature: the engine must not
// find them.
class StaleProbeNode : public bind::Wrapped {
	QM_CLASS(StaleProbeNode, Node)

public:
	void _process(double) { ++calls; }
	static void bind_methods(bind::ClassBinder<StaleProbeNode> &) {}
	// Stays 0 as long as the mismatched hash keeps the engine from finding the override.
	int calls = 0;
};

// Registers the probe classes with the binding layer, so that tests can create them by name
// through the host and inspect both sides: the host object and the C++ instance behind it.
class EngineObjectsTest : public ::testing::Test {
protected:
	void SetUp() override {
		in_process_library();
		// SetUp runs before every test, but the classes are registered once per process. The
		// initialiser of a function-local static runs on the first pass alone, after
		// in_process_library().
		static const bool registered = [] {
			bind::ClassDB::register_class<ProbeBody>(false);
			bind::ClassDB::register_class<ProbeNode>(false, ProbeNode::engine_virtuals());
			// The name is the one ProbeNode uses for its override, but the hash is 12345 instead
			// of 373806689.
			bind::ClassDB::register_class<StaleProbeNode>(false, { bind::virtual_override<&StaleProbeNode::_process>("_process", 12345) });
			return true;
		}();
		(void)registered;
	}

	// Calls a method by Variant and by pointer, expects equal outcomes and returns the Variant
	// result as JSON for comparison with literals. It uses EXPECT because gtest's ASSERT macros
	// need a function returning void. Methods called this way must tolerate running twice.
	static host::Json both_ways(host::HostObject *object, const char *method, const std::vector<host::Variant> &args) {
		const host::BothWays both = host::call_method_both_ways(object, method, args);
		EXPECT_FALSE(both.by_variant.refused) << both.by_variant.call_error;
		EXPECT_TRUE(both.agree) << both.difference;
		return host::json_from_variant(both.by_variant.result);
	}
};

TEST_F(EngineObjectsTest, InstanceMethodsRunOnTheirInstance) {
	host::HostObject *probe = host::instantiate("ProbeBody");
	ASSERT_NE(probe, nullptr);
	// Storing 41 a second time changes nothing, so the setter can go through both call paths.
	both_ways(probe, "set_value", { host::Variant(std::int64_t(41)) });
	EXPECT_EQ(both_ways(probe, "get_value", {}), 41);
	const host::ExtensionMethod *getter = host::find_extension_method("ProbeBody", "get_value");
	ASSERT_NE(getter, nullptr);
	// The const flag follows from get_value being a const member function; the binder call in
	// bind_methods does not state it.
	EXPECT_TRUE(getter->is_const());
	EXPECT_FALSE(getter->is_static());
	host::release_object(probe);
}

TEST_F(EngineObjectsTest, ThePostInitialisationNotificationReachesTheEngineObjectThenTheInstanceOnce) {
	host::HostObject *asked = host::instantiate("ProbeBody");
	ASSERT_NE(asked, nullptr);
	EXPECT_EQ(asked->postinitialize_notifications, 1);
	// The instance is read back as Wrapped first and cast down to ProbeBody from there. This has
	// to happen before release_object, which may end the instance's life.
	EXPECT_EQ(static_cast<const ProbeBody *>(static_cast<bind::Wrapped *>(asked->instance))->postinitialize_notifications, 1);
	host::release_object(asked);

	// With false as the second argument the object is created without the notification, so both
	// counters must still be 0.
	host::HostObject *unasked = host::instantiate("ProbeBody", false);
	ASSERT_NE(unasked, nullptr);
	EXPECT_EQ(unasked->postinitialize_notifications, 0);
	EXPECT_EQ(static_cast<const ProbeBody *>(static_cast<bind::Wrapped *>(unasked->instance))->postinitialize_notifications, 0);
	host::release_object(unasked);
}

TEST_F(EngineObjectsTest, GenericObjectAccessReachesEngineMethodsAndProperties) {
	host::HostObject *node = host::instantiate("Node2D");
	ASSERT_NE(node, nullptr);
	// Engine methods answer Object::call as well as script methods do.
	EXPECT_FALSE(bind::engine_method::object_call(node, bind::StringName("is_processing"), {}).to_bool());
	bind::engine_method::node_set_process(node, true);
	// The change was made through the binding layer and is read from the host's own field, which
	// shows that the call reached this node.
	EXPECT_TRUE(node->processing);
	// Object::get and Object::set: an unknown property reads as null and ignores sets.
	bind::engine_method::object_set(node, bind::StringName("nothing"), bind::Variant(std::int64_t(1)));
	EXPECT_TRUE(bind::engine_method::object_get(node, bind::StringName("nothing")).is_nil());
	// The node serves as its own property value, so the read below can be checked by identity.
	bind::engine_method::object_set(node, bind::StringName("material"), bind::Variant::from_object(node));
	EXPECT_EQ(bind::engine_method::object_get(node, bind::StringName("material")).to_object(), node);
	// Lookup by instance id: null once the object is freed.
	const std::uint64_t id = bind::instance_id_of(node);
	// The id was taken while the node was alive. Being a plain number, it can still be looked up
	// after the node is destroyed.
	EXPECT_EQ(bind::object_from_instance_id(id), node);
	host::destroy_object(node);
	EXPECT_EQ(bind::object_from_instance_id(id), nullptr);
	EXPECT_EQ(bind::object_from_instance_id(0), nullptr);
}

TEST_F(EngineObjectsTest, CallablesKnowTheirTargetAndCompareByTargetAndMethod) {
	host::HostObject *node = host::instantiate("Node2D");
	ASSERT_NE(node, nullptr);
	// The handler's result is not used: it exists so that "_on_look" can be found on the node.
	// "_on_move" has no handler, which makes that callable invalid although its target is alive.
	node->script_methods["_on_look"] = [](host::HostObject &, const std::vector<host::Variant> &, GDExtensionCallError &) { return host::Variant(); };
	const bind::Callable look(node, bind::StringName("_on_look"));
	// Built separately from look, so their equality comes from target and method rather than from
	// a shared object.
	const bind::Callable same(node, bind::StringName("_on_look"));
	const bind::Callable missing(node, bind::StringName("_on_move"));
	const bind::Callable empty;
	EXPECT_TRUE(look.is_valid());
	EXPECT_FALSE(missing.is_valid());
	EXPECT_FALSE(empty.is_valid());
	EXPECT_EQ(look.get_object(), node);
	EXPECT_EQ(empty.get_object(), nullptr);
	EXPECT_TRUE(look == same);
	EXPECT_FALSE(look == missing);
	EXPECT_FALSE(look == empty);
	host::destroy_object(node);
	// Once the target is freed: invalid, no target, and still equal.
	EXPECT_FALSE(look.is_valid());
	// The local node pointer dangles from here on, so the result is compared with nullptr and not
	// with node.
	EXPECT_EQ(look.get_object(), nullptr);
	EXPECT_TRUE(look == same);
}

TEST_F(EngineObjectsTest, ReferencesCountWhileHeldAndOnlyThen) {
	host::HostObject *probe = host::instantiate("ProbeBody");
	host::HostObject *other = host::instantiate("ProbeBody");
	ASSERT_TRUE(probe && other);
	// Held as a script's variables hold what new() gave them.
	const host::Variant probe_held(probe), other_held(other);
	both_ways(other, "set_value", { host::Variant(std::int64_t(7)) });
	// Taken after other_held exists, so the count already includes that hold and later differences
	// come from the calls alone.
	const std::int64_t before = other->refcount;
	EXPECT_EQ(both_ways(probe, "value_of", { host::Variant(other) }), 7);
	// The cast gives the null its pointer type, so that the Variant is built as a null object.
	EXPECT_EQ(both_ways(probe, "value_of", { host::Variant(static_cast<host::HostObject *>(nullptr)) }), -1);
	{
		// Both results refer to other while they live. The inner scope destroys them before the
		// count is compared; without it the count would still include them.
		const host::BothWays passed = host::call_method_both_ways(probe, "pass_through", { host::Variant(other) });
		EXPECT_TRUE(passed.agree) << passed.difference;
		EXPECT_EQ(passed.by_variant.result.object(), other);
		EXPECT_EQ(passed.by_ptr.result.object(), other);
	}
	EXPECT_EQ(other->refcount, before);
}

TEST_F(EngineObjectsTest, ObjectArgumentsOfAnotherClassArriveAsNull) {
	host::HostObject *probe = host::instantiate("ProbeBody");
	host::HostObject *node = host::instantiate("Node2D");
	ASSERT_TRUE(probe && node);
	const host::Variant probe_held(probe); // as a script's variable holds it
	// 3.5 and -2.0 are exact in float, so the comparison with JSON doubles needs no tolerance.
	node->global_position = host::Vector2{ 3.5f, -2.0f };
	EXPECT_EQ(both_ways(probe, "position_of", { host::Variant(node) }), host::Json({ { "$vector2", { 3.5, -2.0 } } }));
	EXPECT_EQ(both_ways(probe, "position_of", { host::Variant(static_cast<host::HostObject *>(nullptr)) }), host::Json({ { "$vector2", { 0.0, 0.0 } } }));
	// An untyped script may pass any object; the method sees null instead,
	// without a call error.
	const host::CallOutcome not_a_node = host::call_method(probe, "position_of", { host::Variant(probe) }, host::CallPath::Variant);
	EXPECT_FALSE(not_a_node.refused) << not_a_node.call_error;
	EXPECT_EQ(host::json_from_variant(not_a_node.result), host::Json({ { "$vector2", { 0.0, 0.0 } } }));
	// The reverse mismatch: a Node2D where a ProbeBody reference is expected gives the -1 of an
	// invalid Ref.
	const host::CallOutcome not_a_probe = host::call_method(probe, "value_of", { host::Variant(node) }, host::CallPath::Variant);
	EXPECT_FALSE(not_a_probe.refused) << not_a_probe.call_error;
	EXPECT_EQ(host::json_from_variant(not_a_probe.result), host::Json(-1));
	host::destroy_object(node);
}

TEST_F(EngineObjectsTest, EngineMethodsReachTheEngineObject) {
	host::HostObject *node = host::instantiate("Node2D");
	ASSERT_NE(node, nullptr);
	EXPECT_FALSE(bind::engine_method::node_is_processing(node));
	// Set on the host side and read through the binding, the opposite direction to
	// node_set_process in the generic access test.
	node->processing = true;
	EXPECT_TRUE(bind::engine_method::node_is_processing(node));
	bind::engine_method::canvas_item_queue_redraw(node);
	bind::engine_method::canvas_item_queue_redraw(node);
	// Two requests in the same frame count as two: the host records the calls and does not merge
	// them.
	EXPECT_EQ(node->redraw_requests, 2);
	// The class check follows inheritance: a Node2D is also a CanvasItem, but it is not a
	// RefCounted.
	EXPECT_TRUE(bind::engine_method::object_is_class(node, bind::StringName("CanvasItem")));
	EXPECT_FALSE(bind::engine_method::object_is_class(node, bind::StringName("RefCounted")));
	// The counter belongs to the process, so the test compares with its current value instead of
	// assuming that it starts at 0.
	const std::uint64_t frames = host::process_frames();
	EXPECT_EQ(bind::engine_method::engine_get_process_frames(), frames);
	// process_frames() returns a reference, so this line moves the host's own counter forward by
	// 3.
	host::process_frames() += 3;
	EXPECT_EQ(bind::engine_method::engine_get_process_frames(), frames + 3);
	host::destroy_object(node);
}

TEST_F(EngineObjectsTest, EngineVirtualsReachTheirOverridesWhenTheHashMatches) {
	host::HostObject *node = host::instantiate("ProbeNode");
	host::HostObject *stale = host::instantiate("StaleProbeNode");
	ASSERT_TRUE(node && stale);
	host::enter_tree(*node);
	host::enter_tree(*stale);
	// ProbeNode never asks for processing itself: finding its _process override turns it on. The
	// stale class has no override the engine can find, so it stays off.
	EXPECT_TRUE(node->processing);
	EXPECT_FALSE(stale->processing);
	// Two frames with different deltas show that _process runs once per frame with that frame's
	// delta, while _ready stays at one call.
	host::process_frame(0.25);
	host::process_frame(0.5);
	const auto *probe = static_cast<const ProbeNode *>(static_cast<bind::Wrapped *>(node->instance));
	EXPECT_EQ(probe->ready_calls, 1);
	EXPECT_EQ(probe->processed, (std::vector<double>{ 0.25, 0.5 }));
	EXPECT_EQ(static_cast<const StaleProbeNode *>(static_cast<bind::Wrapped *>(stale->instance))->calls, 0);
	host::destroy_object(node);
	host::destroy_object(stale);
}

TEST_F(EngineObjectsTest, ScriptHooksAndCallablesAreCalled) {
	host::HostObject *node = host::instantiate("Node2D");
	ASSERT_NE(node, nullptr);
	// The handler captures this by reference, so it must outlive the node's use of the handler;
	// the node is destroyed before the function ends.
	std::vector<std::int64_t> seen;
	node->script_methods["_step_frame"] = [&](host::HostObject &, const std::vector<host::Variant> &args, GDExtensionCallError &) {
		seen.push_back(args.at(0).as<std::int64_t>());
		// Returns the size after the push, so the result numbers the calls: 5 gives 1, 9 gives 2
		// and 11 gives 3.
		return host::Variant(std::int64_t(seen.size()));
	};
	const bind::StringName hook("_step_frame");
	EXPECT_TRUE(bind::has_script_method(node, hook));
	EXPECT_FALSE(bind::has_script_method(node, bind::StringName("_missing")));
	EXPECT_EQ(bind::call_script_method(node, hook, { bind::Variant(std::int64_t(5)) }).to_int(), 1);
	// A missing hook yields nil rather than a failure, so the result alone does not tell it from a
	// hook that returns nil.
	EXPECT_TRUE(bind::call_script_method(node, bind::StringName("_missing"), {}).is_nil());
	const bind::Callable callable(node, hook);
	EXPECT_EQ(callable.call({ bind::Variant(std::int64_t(9)) }).to_int(), 2);
	EXPECT_EQ(bind::engine_method::object_call(node, hook, { bind::Variant(std::int64_t(11)) }).to_int(), 3);
	EXPECT_TRUE(bind::engine_method::object_call(node, bind::StringName("_missing"), {}).is_nil());
	// The script call, the Callable and Object::call each reached the same handler once, and the
	// calls to "_missing" left no entry.
	EXPECT_EQ(seen, (std::vector<std::int64_t>{ 5, 9, 11 }));
	host::destroy_object(node);
}

} // namespace
} // namespace qm::test
