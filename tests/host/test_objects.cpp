/*
 * Calls the interface functions as an extension library would, looked up by name and given opaque
 * pointers, and then checks the effect from the host's side on the HostObject behind them. The
 * Objects fixture keeps the four functions that most object tests need, and bind() turns class,
 * method and hash into a method bind for ptrcall. Refusals are checked through messages().errors,
 * compared whole and in order. An object made by construct belongs to the test, which ends it with
 * destroy for a plain object or release_object for a counted one. Parsing of version text needs no
 * engine and is tested without the fixture.
 */
#include "engine_fixture.hpp"

#include "qm_host/class_db.hpp"
#include "qm_host/interface.hpp"
#include "qm_host/object_queries.hpp"

#include <cstring>
#include <set>

namespace qm::host::testing {
namespace {

// The function pointers are member initializers, so they are looked up when GoogleTest constructs
// the fixture, before SetUp runs. The lookup has to work by then.
class Objects : public EngineTest {
protected:
	GDExtensionInterfaceClassdbConstructObject3 construct = get_proc<GDExtensionInterfaceClassdbConstructObject3>("classdb_construct_object3");
	GDExtensionInterfaceClassdbGetMethodBind method_bind = get_proc<GDExtensionInterfaceClassdbGetMethodBind>("classdb_get_method_bind");
	GDExtensionInterfaceObjectMethodBindPtrcall ptrcall = get_proc<GDExtensionInterfaceObjectMethodBindPtrcall>("object_method_bind_ptrcall");
	GDExtensionInterfaceObjectDestroy destroy = get_proc<GDExtensionInterfaceObjectDestroy>("object_destroy");

	// Gives null, with an error in messages(), when the method is unknown or the hash does not
	// match. The two StringNames need to live just for the lookup.
	GDExtensionMethodBindPtr bind(const char *p_class, const char *p_method, int64_t p_hash) {
		const StringName cls(p_class), method(p_method);
		return method_bind(&cls, &method, p_hash);
	}
};

TEST_F(Objects, RefCountedObjectsComeAtOneWithTheHighIdBitAndDieAtZero) {
	const StringName ref_counted("RefCounted"), node("Node");
	GDExtensionObjectPtr counted = construct(&ref_counted);
	GDExtensionObjectPtr plain = construct(&node);
	auto id_of = get_proc<GDExtensionInterfaceObjectGetInstanceId>("object_get_instance_id");
	const uint64_t counted_id = id_of(counted);
	// Shifting by 63 leaves the top bit alone, which is set in the id of a counted object and
	// clear in that of a plain Node.
	EXPECT_NE(counted_id >> 63, 0u);
	EXPECT_EQ(id_of(plain) >> 63, 0u);

	GDExtensionMethodBindPtr count = bind("RefCounted", "get_reference_count", 3905245786);
	GDExtensionMethodBindPtr unreference = bind("RefCounted", "unreference", 2240911060);
	ASSERT_NE(count, nullptr);
	// ptrcall writes the result straight into the memory given, so the type has to match what the
	// method returns: 64 bits for an int here, one byte for the bools below.
	int64_t refs = 0;
	ptrcall(count, counted, nullptr, &refs);
	EXPECT_EQ(refs, 1);
	// The first reference a Ref takes of a new object is the one it came with.
	uint8_t taken = 0;
	ptrcall(bind("RefCounted", "init_ref", 2240911060), counted, nullptr, &taken);
	EXPECT_EQ(taken, 1);
	ptrcall(count, counted, nullptr, &refs);
	EXPECT_EQ(refs, 1);
	uint8_t die = 0;
	ptrcall(unreference, counted, nullptr, &die);
	// A true answer says that the count reached zero, not that the object is gone: freeing it is
	// left to the caller, hence the destroy that follows.
	EXPECT_EQ(die, 1);
	destroy(counted);
	destroy(plain);
	// Looked up by the saved id, since the pointer may no longer be used after destroy.
	EXPECT_EQ(get_proc<GDExtensionInterfaceObjectGetInstanceFromId>("object_get_instance_from_id")(counted_id), nullptr);
}

TEST_F(Objects, AMethodBindWithAnOutdatedHashIsRefused) {
	EXPECT_NE(bind("Node2D", "queue_redraw", 3218959716), nullptr); // inherited from CanvasItem
	// The method exists but the hash is wrong, which gives the "has changed" error. The next line
	// asks for a method that does not exist and gets the other text, so the two causes can be told
	// apart.
	EXPECT_EQ(bind("Node", "set_process", 1), nullptr);
	EXPECT_EQ(bind("Node", "no_such_method", 1), nullptr);
	EXPECT_EQ(messages().errors, (std::vector<std::string>{
		"Method 'Node.set_process' has changed and no compatibility fallback has been provided. Please open an issue.",
		"Parameter \"mb\" is null.",
	}));
}

TEST_F(Objects, EngineStateTheTestsDriveIsVisibleThroughPtrcall) {
	const StringName node2d("Node2D"), engine("Engine"), missing("Nothing");
	auto *view = static_cast<HostObject *>(construct(&node2d));
	// Set directly on the host's object, then read back through the method bind, which shows that
	// the getter reads this field.
	view->global_position = Vector2{3, 4};
	Vector2 position;
	ptrcall(bind("Node2D", "get_global_position", 3341600327), view, nullptr, &position);
	EXPECT_EQ(position, (Vector2{3, 4}));
	// A method without arguments or result takes null for both pointers.
	ptrcall(bind("CanvasItem", "queue_redraw", 3218959716), view, nullptr, nullptr);
	EXPECT_EQ(view->redraw_requests, 1);
	destroy(view);

	auto singleton = get_proc<GDExtensionInterfaceGlobalGetSingleton>("global_get_singleton");
	// process_frames() gives a reference to the counter itself, so the test can set the frame that
	// Engine reports.
	process_frames() = 41;
	int64_t frames = 0;
	ptrcall(bind("Engine", "get_process_frames", 3905245786), singleton(&engine), nullptr, &frames);
	EXPECT_EQ(frames, 41);
	EXPECT_EQ(singleton(&missing), nullptr);
	EXPECT_EQ(messages().errors, std::vector<std::string>{"Failed to retrieve non-existent singleton 'Nothing'."});
}

// The engine's method binds take the object as one of their class unchecked:
// the stand-in reports a bind called on another object and leaves it alone.
TEST_F(Objects, AMethodBindCalledOnAnObjectOfAnotherClassIsReportedAndNotMade) {
	const StringName node("Node"), ref_counted("RefCounted");
	GDExtensionObjectPtr plain = construct(&node);
	auto *counted = static_cast<HostObject *>(construct(&ref_counted));
	GDExtensionMethodBindPtr reference = bind("RefCounted", "reference", 2240911060);
	// 7 is neither false (0) nor true (1), so finding it unchanged shows that the refused call
	// wrote nothing to the result.
	uint8_t done = 7;
	ptrcall(reference, plain, nullptr, &done);
	EXPECT_EQ(done, 7);
	ptrcall(reference, nullptr, nullptr, &done);
	auto call = get_proc<GDExtensionInterfaceObjectMethodBindCall>("object_method_bind_call");
	// Raw storage for a Variant, left unset on purpose: the call makes a Variant in it even when
	// it fails, and the test has to destroy that one by hand.
	Slot<24> result;
	GDExtensionCallError error{GDEXTENSION_CALL_OK, 0, 0};
	call(reference, plain, nullptr, 0, &result, &error);
	EXPECT_EQ(error.error, GDEXTENSION_CALL_ERROR_INVALID_METHOD);
	EXPECT_TRUE(reinterpret_cast<Variant *>(&result)->is_nil());
	// Has to happen before the slot is used again, because the next call makes a new Variant in
	// place without destroying what is there.
	reinterpret_cast<Variant *>(&result)->~Variant();
	call(reference, nullptr, nullptr, 0, &result, &error);
	EXPECT_EQ(error.error, GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL);
	reinterpret_cast<Variant *>(&result)->~Variant();
	// Two ptrcalls and two calls, each with a Node and then null. The texts repeat because both
	// ways of calling use the same check; just the second way also reports through the error
	// struct.
	EXPECT_EQ(messages().errors, (std::vector<std::string>{
		"Method 'RefCounted.reference' was called through its bind on a Node, which is not a RefCounted; a method bind takes an object of its class.",
		"Method 'RefCounted.reference' was called through its bind on a null object; a method bind takes an object of its class.",
		"Method 'RefCounted.reference' was called through its bind on a Node, which is not a RefCounted; a method bind takes an object of its class.",
		"Method 'RefCounted.reference' was called through its bind on a null object; a method bind takes an object of its class.",
	}));
	clear_messages();
	ptrcall(reference, counted, nullptr, &done);
	EXPECT_EQ(done, 1);
	EXPECT_EQ(counted->refcount, 2);
	EXPECT_EQ(messages().errors, std::vector<std::string>{});
	// Two references to drop: the one the object was made with and the one the successful call
	// added. The second release frees it.
	release_object(counted);
	release_object(counted);
	destroy(plain);
}

TEST_F(Objects, InstanceBindingsAreMadeOnRequestAndFreedWithTheObject) {
	// Static because the callbacks below are plain function pointers without captures. It is set
	// to zero on entry since its value would survive a repeated run.
	static int freed = 0;
	freed = 0;
	GDExtensionInstanceBindingCallbacks callbacks{
		[](void *, void *) -> void * { return reinterpret_cast<void *>(0x1234); },
		[](void *, void *, void *p_binding) { freed += p_binding == reinterpret_cast<void *>(0x1234); },
		nullptr,
	};
	const StringName node("Node");
	GDExtensionObjectPtr object = construct(&node);
	auto get_binding = get_proc<GDExtensionInterfaceObjectGetInstanceBinding>("object_get_instance_binding");
	// Its address is what identifies the owner of a binding; the value plays no part.
	int token = 0;
	EXPECT_EQ(get_binding(object, &token, nullptr), nullptr);
	GDExtensionInstanceBindingCallbacks no_create = callbacks;
	no_create.create_callback = nullptr;
	// Without a create callback there is nothing to make the binding with, and the refusal must
	// not leave an empty entry behind, as the size checked next shows.
	EXPECT_EQ(get_binding(object, &token, &no_create), nullptr);
	EXPECT_EQ(static_cast<HostObject *>(object)->bindings.size(), 0u);
	EXPECT_EQ(get_binding(object, &token, &callbacks), reinterpret_cast<void *>(0x1234));
	destroy(object);
	EXPECT_EQ(freed, 1);
}

// As in the engine, the binder sets an object's binding once: a second set
// is refused, whatever its token, and the first binding stays.
TEST_F(Objects, ABindingIsSetOnceOnAnObject) {
	const StringName node("Node");
	GDExtensionObjectPtr object = construct(&node);
	auto set_binding = get_proc<GDExtensionInterfaceObjectSetInstanceBinding>("object_set_instance_binding");
	auto get_binding = get_proc<GDExtensionInterfaceObjectGetInstanceBinding>("object_get_instance_binding");
	// Four separate addresses: two as tokens and two as bindings.
	int token = 0, other_token = 0, first = 0, second = 0;
	const GDExtensionInstanceBindingCallbacks callbacks{};
	set_binding(object, &token, &first, &callbacks);
	set_binding(object, &token, &second, &callbacks);
	set_binding(object, &other_token, &second, &callbacks);
	EXPECT_EQ(get_binding(object, &token, nullptr), &first);
	// The refused set with the other token left nothing under it, and asking without callbacks
	// does not create one.
	EXPECT_EQ(get_binding(object, &other_token, nullptr), nullptr);
	const std::string refused = "Condition \"_instance_bindings != nullptr && _instance_bindings[0].binding != nullptr\" is true.";
	EXPECT_EQ(messages().errors, (std::vector<std::string>{refused, refused}));
	destroy(object);
}

TEST_F(Objects, TheVersionGivesItsPartsAndTheEnginesHexForm) {
	// The hex form holds one byte per part, major highest: 4.7.2 gives 0x04, 0x07, 0x02, so
	// 0x040702.
	struct Case {
		EngineVersion parts;
		uint32_t hex;
		const char *text; // as the engine writes it: no patch when it is 0
	};
	const Case cases[] = {
		{{4, 7, 2}, 0x040702u, "Godot Engine v4.7.2.stable.quillmere_host"},
		{{4, 7, 0}, 0x040700u, "Godot Engine v4.7.stable.quillmere_host"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Changed between rows with no new lookup setup, so the function has to read the setting
		// when it is called.
		interface_settings().version = c.parts;
		GDExtensionGodotVersion2 version{};
		get_proc<GDExtensionInterfaceGetGodotVersion2>("get_godot_version2")(&version);
		EXPECT_EQ(version.major, c.parts.major);
		EXPECT_EQ(version.minor, c.parts.minor);
		EXPECT_EQ(version.patch, c.parts.patch);
		EXPECT_EQ(version.hex, c.hex);
		EXPECT_STREQ(version.string, c.text);
	}
}

// As the engine's Ref (reference_ptr): the slot takes the new object through
// init_ref, so a new object's first reference is the one it was made with,
// and releases the one it held, which frees it when that was the last.
TEST_F(Objects, ARefSlotSetToAnotherObjectReleasesTheOneItHeld) {
	const StringName ref_counted("RefCounted");
	auto *first = static_cast<HostObject *>(construct(&ref_counted));
	auto *second = static_cast<HostObject *>(construct(&ref_counted));
	// Saved now because second is freed by the time it is looked up, and reading the id through
	// the pointer would then be invalid.
	const uint64_t second_id = second->id;
	auto set_object = get_proc<GDExtensionInterfaceRefSetObject>("ref_set_object");
	auto get_object = get_proc<GDExtensionInterfaceRefGetObject>("ref_get_object");
	// The slot is a single object pointer, which the interface functions read and replace through
	// its address. Null means that it holds nothing.
	HostObject *slot = nullptr;
	set_object(&slot, first);
	EXPECT_EQ(get_object(&slot), first);
	EXPECT_EQ(first->refcount, 1);
	// Setting the object already held must neither add a reference nor drop the last one, so the
	// count stays at 1 and the object stays alive.
	set_object(&slot, first);
	EXPECT_EQ(first->refcount, 1);
	// Raises the count to 2, so that replacing first in the slot leaves 1 and the object can still
	// be inspected. The test drops this reference itself at the end.
	retain_object(first); // another holder
	set_object(&slot, second);
	EXPECT_EQ(get_object(&slot), second);
	EXPECT_EQ(first->refcount, 1);
	EXPECT_EQ(second->refcount, 1);
	// Drops the slot's reference to second, the last one, so the object is freed and its id finds
	// nothing.
	set_object(&slot, nullptr);
	EXPECT_EQ(slot, nullptr);
	EXPECT_EQ(object_from_id(second_id), nullptr);
	release_object(first);
}

TEST_F(Objects, AnInstanceIsSetOnlyOnAnObjectOfItsClassesNativeBase) {
	register_extension_class(nullptr, "CountedThing", "RefCounted", GDExtensionClassCreationInfo6{});
	const StringName node("Node"), counted("RefCounted"), thing("CountedThing"), unknown("Unknown");
	auto set_instance = get_proc<GDExtensionInterfaceObjectSetInstance>("object_set_instance");
	int instance = 0;
	auto *plain = static_cast<HostObject *>(construct(&node));
	// CountedThing is built on RefCounted, so a plain Node cannot carry its instance. The next
	// line names a class that is not registered. Neither may touch the object, which is why
	// extension is still null afterwards.
	set_instance(plain, &thing, &instance);
	set_instance(plain, &unknown, &instance);
	EXPECT_EQ(plain->extension, nullptr);
	EXPECT_EQ(messages().errors, (std::vector<std::string>{"Class 'CountedThing' does not extend 'Node'.", "Parameter \"extension\" is null."}));
	auto *base = static_cast<HostObject *>(construct(&counted));
	// The object has to be of the class's native base, RefCounted, and not of CountedThing itself,
	// which the library adds on top here.
	set_instance(base, &thing, &instance);
	EXPECT_EQ(base->extension, find_extension_class("CountedThing"));
	EXPECT_EQ(base->instance, &instance);
	base->extension = nullptr; // the instance is the test's own
	base->instance = nullptr;
	destroy(plain);
	release_object(base);
}

// As the engine's RefCounted: the extension and the instance bindings hear
// of a reference only when it brings the count to 1 or 2, and of an
// unreference only when it brings the count to 1 or 0.
TEST_F(Objects, ReferenceCallbacksHearOnlyOfTheFirstTwoCounts) {
	static int extension_up = 0, extension_down = 0, binding_up = 0, binding_down = 0;
	// Statics, so they are set back to zero before counting starts.
	extension_up = extension_down = binding_up = binding_down = 0;
	GDExtensionClassCreationInfo6 info{};
	info.reference_func = [](GDExtensionClassInstancePtr) { ++extension_up; };
	info.unreference_func = [](GDExtensionClassInstancePtr) { ++extension_down; };
	register_extension_class(nullptr, "CountedThing", "RefCounted", info);
	const StringName counted("RefCounted"), thing("CountedThing");
	auto *object = static_cast<HostObject *>(construct(&counted));
	int instance = 0;
	get_proc<GDExtensionInterfaceObjectSetInstance>("object_set_instance")(object, &thing, &instance);
	GDExtensionInstanceBindingCallbacks callbacks{
		[](void *, void *) -> void * { return nullptr; },
		nullptr,
		[](void *, void *, GDExtensionBool p_reference) -> GDExtensionBool {
			++(p_reference ? binding_up : binding_down);
			return 1;
		},
	};
	int token = 0;
	get_proc<GDExtensionInterfaceObjectGetInstanceBinding>("object_get_instance_binding")(object, &token, &callbacks);
	// The object starts at 1. Going to 2 is heard; going to 3 and 4 is not, so three references
	// give one callback on each side.
	for (int i = 0; i < 3; ++i) {
		reference_object(*object); // to 2, 3, 4
	}
	EXPECT_EQ(extension_up, 1);
	EXPECT_EQ(binding_up, 1);
	// From 4 down to 3 and 2 nobody is told; reaching 1 is heard once. The answer stays false
	// since the count does not reach zero.
	for (int i = 0; i < 3; ++i) {
		EXPECT_FALSE(unreference_object(*object)); // to 3, 2, 1
	}
	EXPECT_EQ(extension_down, 1);
	EXPECT_EQ(binding_down, 1);
	// Cleared before the last release, which would otherwise bring the count to 0 with the
	// extension still attached. The counters are already checked by then.
	object->extension = nullptr; // the instance is the test's own
	object->instance = nullptr;
	release_object(object);
}

TEST_F(Objects, MemoryBlocksAreCountedAndPaddedOnesKeepTheirSizeInFront) {
	auto alloc = get_proc<GDExtensionInterfaceMemAlloc2>("mem_alloc2");
	auto release = get_proc<GDExtensionInterfaceMemFree2>("mem_free2");
	for (const bool padded : { false, true }) {
		SCOPED_TRACE(padded);
		auto *block = static_cast<unsigned char *>(alloc(24, padded));
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(live_values().memory_blocks, 1);
		// Fills the 24 bytes asked for before the size is read, so a size stored inside the
		// caller's part would be overwritten and the check below would fail.
		std::memset(block, 0xab, 24);
		if (padded) {
			size_t size = 0;
			// The size sits 16 bytes before the pointer the caller gets. It is copied out with
			// memcpy, which makes no demand on alignment or type.
			std::memcpy(&size, block - 16, sizeof(size));
			EXPECT_EQ(size, 24u);
		}
		// Needs the same flag as the allocation: a padded block's pointer lies past the start of
		// its memory, an unpadded one's does not.
		release(block, padded);
		EXPECT_EQ(live_values().memory_blocks, 0);
	}
}

TEST_F(Objects, LookupServesTheListedFunctionsAndWithholdsOnRequest) {
	EXPECT_NE(get_proc_address("variant_call"), nullptr);
	EXPECT_EQ(get_proc_address("classdb_register_extension_class5"), nullptr);
	// Takes effect at the next lookup: the same name was served a few lines above. It stays in the
	// list compared below, so withholding hides a function without removing it.
	interface_settings().withheld.insert("variant_call");
	EXPECT_EQ(get_proc_address("variant_call"), nullptr);
	const std::set<std::string> served = {
		"get_godot_version2", "mem_alloc2", "mem_free2", "print_error", "variant_new_copy", "variant_new_nil", "variant_destroy",
		"variant_call", "variant_stringify", "variant_get_type", "variant_can_convert_strict", "get_variant_from_type_constructor",
		"get_variant_to_type_constructor", "variant_get_ptr_builtin_method", "variant_get_ptr_constructor", "variant_get_ptr_destructor",
		"variant_get_ptr_utility_function", "variant_get_ptr_operator_evaluator", "string_new_with_latin1_chars", "string_new_with_utf8_chars_and_len2", "string_to_utf8_chars",
		"string_name_new_with_latin1_chars", "string_name_new_with_utf8_chars_and_len", "packed_byte_array_operator_index",
		"packed_byte_array_operator_index_const", "packed_int32_array_operator_index", "packed_int32_array_operator_index_const",
		"packed_int64_array_operator_index", "packed_int64_array_operator_index_const", "packed_string_array_operator_index",
		"packed_string_array_operator_index_const", "array_operator_index", "array_operator_index_const", "dictionary_operator_index",
		"dictionary_operator_index_const", "object_method_bind_call", "object_method_bind_ptrcall", "object_destroy", "global_get_singleton",
		"object_get_instance_binding", "object_set_instance_binding", "object_set_instance", "object_get_instance_from_id",
		"object_get_instance_id", "object_has_script_method", "object_call_script_method", "ref_get_object", "ref_set_object",
		"classdb_construct_object3", "classdb_get_method_bind", "classdb_register_extension_class6",
		"classdb_register_extension_class_method", "classdb_register_extension_class_integer_constant", "classdb_unregister_extension_class",
	};
	EXPECT_EQ(interface_function_names(), served);
	// A library tells the 4.0 struct from the lookup function by its first 8 bytes.
	uint32_t head[2];
	// Reads the first bytes of the function's own code as two numbers. Were they 4 and 0, a
	// library would take the pointer for a 4.0 interface struct, whose first fields are the major
	// and minor version.
	std::memcpy(head, reinterpret_cast<const void *>(&get_proc_address), sizeof(head));
	EXPECT_FALSE(head[0] == 4 && head[1] == 0);
}

TEST(EngineVersionText, IsTwoOrThreeRunsOfDigitsAndNothingMore) {
	struct Case {
		const char *text;
		bool read;
		EngineVersion version; // what a read text gives
	};
	// 4294967295 is the largest 32-bit unsigned value and is read; one more is refused instead of
	// wrapping to 0. Two parts give patch 0. Signs, spaces, empty parts, a fourth part and
	// trailing text are refused.
	const std::vector<Case> cases = {
		{"4.7.2", true, {4, 7, 2}},
		{"4.6", true, {4, 6, 0}},
		{"10.20.30", true, {10, 20, 30}},
		{"4294967295.0.1", true, {4294967295u, 0, 1}},
		{"4294967296.0", false, {}},
		{"4.7.0-beta", false, {}},
		{"4.7x", false, {}},
		{"4.7.0rc", false, {}},
		{"4.7.0.1", false, {}},
		{"4.7.", false, {}},
		{"4..7", false, {}},
		{"4", false, {}},
		{"", false, {}},
		{" 4.7", false, {}},
		{"4. 7", false, {}},
		{"+4.7", false, {}},
		{"4.-7", false, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EngineVersion version{9, 9, 9};
		EXPECT_EQ(parse_engine_version(c.text, version), c.read);
		const EngineVersion expected = c.read ? c.version : EngineVersion{9, 9, 9};
		EXPECT_EQ(version.major, expected.major);
		EXPECT_EQ(version.minor, expected.minor);
		EXPECT_EQ(version.patch, expected.patch);
	}
}

// The interface's construct call is the class database's instantiation: it
// makes the classes the engine registers as creatable (the Engine class
// among them) and gives null, with the engine's error, for an abstract or
// unknown class.
TEST_F(Objects, TheConstructCallMakesTheCreatableClassesAndRefusesTheOthers) {
	const struct {
		const char *name;
		const char *error; // null when the object is made
	} cases[] = {
		{ "Object", nullptr },
		{ "RefCounted", nullptr },
		{ "Node", nullptr },
		{ "Node2D", nullptr },
		{ "Engine", nullptr },
		{ "CanvasItem", "Class 'CanvasItem' or its base class cannot be instantiated." },
		{ "Nothing", "Cannot get class 'Nothing'." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Each row compares the whole error list, so the error of the row before has to be
		// dropped.
		clear_messages();
		const StringName name(c.name);
		auto *object = static_cast<HostObject *>(construct(&name));
		if (c.error != nullptr) {
			EXPECT_EQ(object, nullptr);
			EXPECT_EQ(messages().errors, std::vector<std::string>{c.error});
			continue;
		}
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->class_name(), c.name);
		// Construction through this call does not send the post-initialize notification, so the
		// object's count of them is still 0.
		EXPECT_EQ(object->postinitialize_notifications, 0);
		EXPECT_EQ(messages().errors, std::vector<std::string>{});
		// The rows mix counted and plain objects, so one call that ends either kind is used in
		// place of destroy or release_object.
		discard_object(object);
	}
}

} // namespace
} // namespace qm::host::testing
