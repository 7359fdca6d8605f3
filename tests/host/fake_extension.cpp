// A small extension library used to exercise the host's loader, class
// database and call paths without the real library. It talks to the host
// only through the interface, as any extension does.
#include <qm_bind/gdextension_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Set by the entry function before its first lookup and used nowhere earlier.
GDExtensionInterfaceGetProcAddress lookup = nullptr;
GDExtensionClassLibraryPtr token = nullptr;

// One list serves two expansions: a null pointer for each function, then its lookup in the entry.
// The first column is both the variable's name and the text looked up, so it must match the
// interface's spelling. print_error stays first because the later lookups report their failures
// through it.
#define FAKE_FUNCTIONS(X)                                           \
	X(print_error, GDExtensionInterfacePrintError)                   \
	X(get_godot_version2, GDExtensionInterfaceGetGodotVersion2)      \
	X(string_name_new_with_latin1_chars, GDExtensionInterfaceStringNameNewWithLatin1Chars) \
	X(string_new_with_latin1_chars, GDExtensionInterfaceStringNewWithLatin1Chars) \
	X(variant_get_ptr_destructor, GDExtensionInterfaceVariantGetPtrDestructor) \
	X(variant_get_ptr_constructor, GDExtensionInterfaceVariantGetPtrConstructor) \
	X(variant_get_ptr_utility_function, GDExtensionInterfaceVariantGetPtrUtilityFunction) \
	X(get_variant_to_type_constructor, GDExtensionInterfaceGetVariantToTypeConstructor) \
	X(get_variant_from_type_constructor, GDExtensionInterfaceGetVariantFromTypeConstructor) \
	X(variant_get_type, GDExtensionInterfaceVariantGetType)          \
	X(variant_new_copy, GDExtensionInterfaceVariantNewCopy)          \
	X(variant_new_nil, GDExtensionInterfaceVariantNewNil)            \
	X(variant_destroy, GDExtensionInterfaceVariantDestroy)           \
	X(classdb_construct_object3, GDExtensionInterfaceClassdbConstructObject3) \
	X(object_set_instance, GDExtensionInterfaceObjectSetInstance)    \
	X(classdb_register_extension_class6, GDExtensionInterfaceClassdbRegisterExtensionClass6) \
	X(classdb_register_extension_class_method, GDExtensionInterfaceClassdbRegisterExtensionClassMethod) \
	X(classdb_register_extension_class_integer_constant, GDExtensionInterfaceClassdbRegisterExtensionClassIntegerConstant) \
	X(classdb_unregister_extension_class, GDExtensionInterfaceClassdbUnregisterExtensionClass)

#define FAKE_DECLARE(m_name, m_type) m_type m_name = nullptr;
FAKE_FUNCTIONS(FAKE_DECLARE)
#undef FAKE_DECLARE

// Opaque engine values of the sizes the engine uses.
struct alignas(8) Name {
	// Copying this struct duplicates the bytes without telling the engine, so just one copy may be
	// destroyed.
	uint8_t bytes[8];
};
struct alignas(8) Text {
	uint8_t bytes[8];
};
struct alignas(8) Var {
	uint8_t bytes[24];
};

// Constructs the name in raw storage and hands it to the caller, who must pass it to drop_name
// once. The false says that the text is not static storage the name may keep pointing at.
Name make_name(const char *p_text) {
	Name name;
	string_name_new_with_latin1_chars(&name, p_text, false);
	return name;
}

// Fetching the destructor and running it make two interface calls per drop. The bytes left behind
// are stale until make_name fills them again.
void drop_name(Name &p_name) {
	variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME)(&p_name);
}

// Class names live for the whole load, as a library's statics do.
Name codec_name;
Name thing_name;
Name ref_counted_name;

struct Thing {
	GDExtensionObjectPtr owner;
};

// Constructs the engine's half as the base class RefCounted, then ties a new Thing to it under the
// name FakeThing. The engine keeps the Thing pointer and hands it back through free_thing, which
// deletes it.
GDExtensionObjectPtr create_thing(void *, GDExtensionBool) {
	GDExtensionObjectPtr owner = classdb_construct_object3(&ref_counted_name);
	auto *thing = new Thing{owner};
	object_set_instance(owner, &thing_name, thing);
	return owner;
}

void free_thing(void *, GDExtensionClassInstancePtr p_instance) {
	delete static_cast<Thing *>(p_instance);
}

// FakeThing's property check, chosen by the hint it is given: 1 renames the
// class and rewrites the hint text in place and answers false; 2 also
// changes the type, hint and usage and answers true; others are left alone.
GDExtensionBool validate_thing_property(GDExtensionClassInstancePtr, GDExtensionPropertyInfo *p_info) {
	if (p_info->hint != 1 && p_info->hint != 2) {
		return false;
	}
	// The pointers in p_info lead to values that are already constructed, so each is destroyed
	// before a new one is built in the same storage. Building over it would lose the old value's
	// reference.
	variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING_NAME)(p_info->class_name);
	string_name_new_with_latin1_chars(p_info->class_name, "Edited", false);
	variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING)(p_info->hint_string);
	string_new_with_latin1_chars(p_info->hint_string, "edited in place");
	// With hint 1 the answer is false although the class name and hint text have already changed;
	// type, hint and usage keep their values.
	if (p_info->hint == 1) {
		return false;
	}
	p_info->type = GDEXTENSION_VARIANT_TYPE_INT;
	p_info->hint = 7;
	p_info->usage = 9;
	return true;
}

// Whether a call has p_expected arguments, all of type p_type; otherwise
// the call's error says what is wrong, as the engine's bound methods do.
bool arguments_fit(const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionInt p_expected, GDExtensionVariantType p_type, GDExtensionCallError *r_error) {
	// The count is settled before any argument is read, so the loop below sees exactly p_expected
	// arguments. One argument where two are needed gives too few with expected 2; three give too
	// many, also with expected 2.
	if (p_count != p_expected) {
		r_error->error = p_count < p_expected ? GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS : GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error->expected = static_cast<int32_t>(p_expected);
		return false;
	}
	for (GDExtensionInt i = 0; i < p_count; ++i) {
		// The error carries the zero-based index of the first argument that does not fit and the
		// type wanted. A float passed first to add gives index 0, which the host's message calls
		// argument 1.
		if (variant_get_type(p_args[i]) != p_type) {
			*r_error = GDExtensionCallError{GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT, static_cast<int32_t>(i), p_type};
			return false;
		}
	}
	return true;
}

// add(a: int, b: int) -> int
void add_call(void *, GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionVariantPtr r_return, GDExtensionCallError *r_error) {
	// A good call makes the ten interface calls that the qmhost tests expect: two type checks, two
	// per argument to fetch and run the converter, two to build the result, one copy and one
	// destroy.
	if (!arguments_fit(p_args, p_count, 2, GDEXTENSION_VARIANT_TYPE_INT, r_error)) {
		return;
	}
	int64_t values[2];
	for (int i = 0; i < 2; ++i) {
		get_variant_to_type_constructor(GDEXTENSION_VARIANT_TYPE_INT)(&values[i], const_cast<GDExtensionVariantPtr>(p_args[i]));
	}
	int64_t sum = values[0] + values[1];
	Var result;
	get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_INT)(&result, &sum);
	// The result passes through a temporary Variant, which must be destroyed after the copy.
	// Writing straight into r_return, as half_call does, would lower the interface call count by
	// two.
	variant_new_copy(r_return, &result);
	variant_destroy(&result);
}

// Arguments arrive as plain int64_t pointers, so nothing is checked or converted and no interface
// function is called, hence the count of 0 in the qmhost tests.
void add_ptrcall(void *, GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	*static_cast<int64_t *>(r_ret) = *static_cast<const int64_t *>(p_args[0]) + *static_cast<const int64_t *>(p_args[1]);
}

// half(value: float) -> float; an int is converted, as a bound method
// converts what converts to its parameter's type.
void half_call(void *, GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionVariantPtr r_return, GDExtensionCallError *r_error) {
	const bool an_int = p_count == 1 && variant_get_type(p_args[0]) == GDEXTENSION_VARIANT_TYPE_INT;
	// An int skips the strict check and is read as a float below, so 3 gives 1.5. A wrong count or
	// another type still goes through arguments_fit, which fills in the error.
	if (!an_int && !arguments_fit(p_args, p_count, 1, GDEXTENSION_VARIANT_TYPE_FLOAT, r_error)) {
		return;
	}
	double value = 0;
	get_variant_to_type_constructor(GDEXTENSION_VARIANT_TYPE_FLOAT)(&value, const_cast<GDExtensionVariantPtr>(p_args[0]));
	value /= 2;
	get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_FLOAT)(r_return, &value);
}

void half_ptrcall(void *, GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	*static_cast<double *>(r_ret) = *static_cast<const double *>(p_args[0]) / 2;
}

// echo(value: Dictionary) -> Dictionary
void echo_call(void *, GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *p_args, GDExtensionInt p_count, GDExtensionVariantPtr r_return, GDExtensionCallError *r_error) {
	if (!arguments_fit(p_args, p_count, 1, GDEXTENSION_VARIANT_TYPE_DICTIONARY, r_error)) {
		return;
	}
	variant_new_copy(r_return, p_args[0]);
}

void echo_ptrcall(void *, GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	// The return slot of a ptrcall already holds a constructed Dictionary, so it is destroyed
	// before constructor 1, which copies another Dictionary, builds the result in its place.
	variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY)(r_ret);
	const GDExtensionConstTypePtr from[] = {p_args[0]};
	variant_get_ptr_constructor(GDEXTENSION_VARIANT_TYPE_DICTIONARY, 1)(r_ret, from);
}

// warn() pushes the warning "a1" and returns nothing.
void push_a1() {
	// The name serves just the lookup and is dropped straight after it. The hash must be the one
	// the engine has for this function's signature, or the lookup finds nothing.
	Name function = make_name("push_warning");
	GDExtensionPtrUtilityFunction push_warning = variant_get_ptr_utility_function(&function, 2648703342);
	drop_name(function);
	Text a;
	string_new_with_latin1_chars(&a, "a");
	Var first;
	Var second;
	get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_STRING)(&first, &a);
	int64_t one = 1;
	get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_INT)(&second, &one);
	const GDExtensionConstTypePtr args[] = {&first, &second};
	// The function takes any number of Variants and joins their texts, so "a" and 1 become a1. It
	// returns nothing, hence the null return pointer.
	push_warning(nullptr, args, 2);
	variant_destroy(&first);
	variant_destroy(&second);
	variant_get_ptr_destructor(GDEXTENSION_VARIANT_TYPE_STRING)(&a);
}

// mute() -> bool writes no return value on either path: the caller's slot
// keeps what the engine put there (nil for a call, false for a ptrcall).
void mute_call(void *, GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *, GDExtensionInt, GDExtensionVariantPtr, GDExtensionCallError *) {}

void mute_ptrcall(void *, GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {}

void warn_call(void *, GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *, GDExtensionInt, GDExtensionVariantPtr, GDExtensionCallError *) {
	push_a1();
}

void warn_ptrcall(void *, GDExtensionClassInstancePtr, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
	push_a1();
}

// leak() makes an empty Callable and never destroys it (an empty one owns
// no memory, so only the host's ledger notices).
void leak_call(void *, GDExtensionClassInstancePtr, const GDExtensionConstVariantPtr *, GDExtensionInt, GDExtensionVariantPtr, GDExtensionCallError *) {
	// Static storage keeps the abandoned value's bytes in place after the call returns.
	static struct alignas(8) {
		uint8_t bytes[16];
	} leaked;
	variant_get_ptr_constructor(GDEXTENSION_VARIANT_TYPE_CALLABLE, 0)(&leaked, nullptr);
}

// FakeNode: a Node that overrides _process (delta summed) and _ready
// (counted); scripts read both through the property "seen".
Name node_name;
Name node_base_name;

struct FakeNode {
	GDExtensionObjectPtr owner;
	double processed = 0;
	int64_t readied = 0;
};

GDExtensionObjectPtr create_node(void *, GDExtensionBool) {
	GDExtensionObjectPtr owner = classdb_construct_object3(&node_base_name);
	object_set_instance(owner, &node_name, new FakeNode{owner});
	return owner;
}

void free_node(void *, GDExtensionClassInstancePtr p_instance) {
	delete static_cast<FakeNode *>(p_instance);
}

void node_process(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr) {
	static_cast<FakeNode *>(p_instance)->processed += *static_cast<const double *>(p_args[0]);
}

void node_ready(GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *, GDExtensionTypePtr) {
	++static_cast<FakeNode *>(p_instance)->readied;
}

// Answers which function overrides a virtual; null means none does. A known name with a different
// hash also gets null, so a method whose signature has changed is not called with the wrong
// arguments.
GDExtensionClassCallVirtual node_virtual(void *, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	Name process = make_name("_process");
	Name ready = make_name("_ready");
	// Equal StringNames share one interned entry, so comparing their bytes compares the texts.
	// Both comparisons must come before the drops, while process and ready are still alive.
	const bool is_process = std::memcmp(p_name, &process, sizeof(Name)) == 0;
	const bool is_ready = std::memcmp(p_name, &ready, sizeof(Name)) == 0;
	drop_name(ready);
	drop_name(process);
	if (is_process && p_hash == 373806689) {
		return node_process;
	}
	if (is_ready && p_hash == 3218959716) {
		return node_ready;
	}
	return nullptr;
}

GDExtensionBool node_get(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr, GDExtensionVariantPtr r_ret) {
	const FakeNode &node = *static_cast<FakeNode *>(p_instance);
	// Packs two numbers into one: a node readied once that processed deltas of 0.25 and 0.5 reads
	// 1000.75. The parts can be told apart while the deltas sum to less than 1000.
	double seen = node.processed + 1000.0 * static_cast<double>(node.readied);
	// The slot holds a live Variant here, so it is destroyed before a new one is built in it.
	variant_destroy(r_ret);
	get_variant_from_type_constructor(GDEXTENSION_VARIANT_TYPE_FLOAT)(r_ret, &seen);
	return true;
}

GDExtensionPropertyInfo property(GDExtensionVariantType p_type, Name *p_name, Name *p_class) {
	return GDExtensionPropertyInfo{p_type, p_name, p_class, 0, nullptr, 6};
}

// Registers one static method on FakeCodec. The description and its names live on this stack frame
// and are dropped before returning, so they hold only during the registration call. With p_count 0
// the two argument arrays are not read and may be null.
void bind_static(const char *p_method, GDExtensionClassMethodCall p_call, GDExtensionClassMethodPtrCall p_ptrcall, GDExtensionVariantType p_return,
		const char *const *p_arg_names, const GDExtensionVariantType *p_arg_types, uint32_t p_count) {
	Name method = make_name(p_method);
	Name empty = make_name("");
	// Room for two arguments; a larger p_count would write past these arrays.
	Name names[2];
	GDExtensionPropertyInfo args[2];
	GDExtensionClassMethodArgumentMetadata meta[2] = {};
	for (uint32_t i = 0; i < p_count; ++i) {
		names[i] = make_name(p_arg_names[i]);
		args[i] = property(p_arg_types[i], &names[i], &empty);
	}
	GDExtensionPropertyInfo ret = property(p_return, &empty, &empty);
	GDExtensionClassMethodInfo info{};
	info.name = &method;
	info.call_func = p_call;
	info.ptrcall_func = p_ptrcall;
	info.method_flags = GDEXTENSION_METHOD_FLAG_STATIC;
	info.has_return_value = p_return != GDEXTENSION_VARIANT_TYPE_NIL;
	info.return_value_info = &ret;
	info.argument_count = p_count;
	info.arguments_info = args;
	info.arguments_metadata = meta;
	classdb_register_extension_class_method(token, &codec_name, &info);
	for (uint32_t i = 0; i < p_count; ++i) {
		drop_name(names[i]);
	}
	drop_name(empty);
	drop_name(method);
}

// The names come first because the registrations and the create callbacks use them. A class is
// registered before its methods and constants, which refer to it by name.
void register_classes() {
	codec_name = make_name("FakeCodec");
	thing_name = make_name("FakeThing");
	ref_counted_name = make_name("RefCounted");

	GDExtensionClassCreationInfo6 codec{};
	codec.is_abstract = true;
	codec.is_exposed = true;
	codec.class_userdata = &codec_name;
	classdb_register_extension_class6(token, &codec_name, &ref_counted_name, &codec);
	const char *add_names[] = {"a", "b"};
	const GDExtensionVariantType add_types[] = {GDEXTENSION_VARIANT_TYPE_INT, GDEXTENSION_VARIANT_TYPE_INT};
	bind_static("add", add_call, add_ptrcall, GDEXTENSION_VARIANT_TYPE_INT, add_names, add_types, 2);
	const char *echo_names[] = {"value"};
	const GDExtensionVariantType echo_types[] = {GDEXTENSION_VARIANT_TYPE_DICTIONARY};
	bind_static("echo", echo_call, echo_ptrcall, GDEXTENSION_VARIANT_TYPE_DICTIONARY, echo_names, echo_types, 1);
	const char *half_names[] = {"value"};
	const GDExtensionVariantType half_types[] = {GDEXTENSION_VARIANT_TYPE_FLOAT};
	bind_static("half", half_call, half_ptrcall, GDEXTENSION_VARIANT_TYPE_FLOAT, half_names, half_types, 1);
	bind_static("warn", warn_call, warn_ptrcall, GDEXTENSION_VARIANT_TYPE_NIL, nullptr, nullptr, 0);
	bind_static("mute", mute_call, mute_ptrcall, GDEXTENSION_VARIANT_TYPE_BOOL, nullptr, nullptr, 0);
	bind_static("leak", leak_call, nullptr, GDEXTENSION_VARIANT_TYPE_NIL, nullptr, nullptr, 0);
	Name mode = make_name("FakeCodec.Mode");
	Name none = make_name("NONE");
	Name play = make_name("PLAY");
	classdb_register_extension_class_integer_constant(token, &codec_name, &mode, &none, 0, false);
	classdb_register_extension_class_integer_constant(token, &codec_name, &mode, &play, 1, false);
	drop_name(play);
	drop_name(none);
	drop_name(mode);

	GDExtensionClassCreationInfo6 thing{};
	thing.is_exposed = true;
	thing.create_instance_func = create_thing;
	thing.free_instance_func = free_thing;
	thing.validate_property_func = validate_thing_property;
	thing.class_userdata = &thing_name;
	classdb_register_extension_class6(token, &thing_name, &ref_counted_name, &thing);

	node_name = make_name("FakeNode");
	node_base_name = make_name("Node");
	GDExtensionClassCreationInfo6 node{};
	node.is_exposed = true;
	node.create_instance_func = create_node;
	node.free_instance_func = free_node;
	node.get_virtual_func = node_virtual;
	node.get_func = node_get;
	node.class_userdata = &node_name;
	classdb_register_extension_class6(token, &node_name, &node_base_name, &node);
}

// Undoes register_classes with the classes in reverse order. Each name is dropped after the
// unregister call that needs it; a name left out would count as a leaked engine value.
void unregister_classes() {
	classdb_unregister_extension_class(token, &node_name);
	drop_name(node_base_name);
	drop_name(node_name);
	classdb_unregister_extension_class(token, &thing_name);
	classdb_unregister_extension_class(token, &codec_name);
	drop_name(ref_counted_name);
	drop_name(thing_name);
	drop_name(codec_name);
}

void initialize(void *, GDExtensionInitializationLevel p_level) {
	if (p_level == GDEXTENSION_INITIALIZATION_SCENE) {
		register_classes();
	}
}

void deinitialize(void *, GDExtensionInitializationLevel p_level) {
	if (p_level == GDEXTENSION_INITIALIZATION_SCENE) {
		unregister_classes();
	}
}

} // namespace

extern "C" __attribute__((visibility("default"))) GDExtensionBool quillmere_native_init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) {
	uint32_t head[2];
	// Godot 4.0 passes a pointer to a table that begins with its version numbers, where 4.1 and
	// later pass a function. The first eight bytes are therefore read before anything is called: 4
	// and 0 mean the table.
	std::memcpy(head, reinterpret_cast<const void *>(p_get_proc_address), sizeof(head));
	if (head[0] == 4 && head[1] == 0) {
		// Mirrors the start of that table up to print_error. The order and types of the members
		// locate that pointer, so they must not change.
		struct Legacy {
			uint32_t major, minor, patch;
			const char *text;
			void *alloc, *realloc, *free;
			GDExtensionInterfacePrintError print_error;
		};
		reinterpret_cast<const Legacy *>(reinterpret_cast<const void *>(p_get_proc_address))->print_error("Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.", "init", __FILE__, __LINE__, false);
		return false;
	}
	lookup = p_get_proc_address;
	token = p_library;
// Stops at the first function the host does not provide. If that is print_error itself, the
// message goes to standard output, as there is nothing else to report through.
#define FAKE_LOOKUP(m_name, m_type)                                                              \
	m_name = reinterpret_cast<m_type>(lookup(#m_name));                                          \
	if (m_name == nullptr) {                                                                     \
		if (print_error != nullptr) {                                                            \
			print_error("Unable to load GDExtension interface function " #m_name "()", "init", __FILE__, __LINE__, false); \
		} else {                                                                                 \
			std::printf("ERROR: Unable to load GDExtension interface function " #m_name "().\n"); \
		}                                                                                        \
		return false;                                                                            \
	}
	// Runs in list order: with print_error and variant_destroy both withheld, just print_error is
	// reported.
	FAKE_FUNCTIONS(FAKE_LOOKUP)
#undef FAKE_LOOKUP
	GDExtensionGodotVersion2 version{};
	get_godot_version2(&version);
	// 4.6.9 is refused; 4.7.0 and 5.0 pass.
	if (version.major < 4 || (version.major == 4 && version.minor < 7)) {
		print_error("engine too old", "init", __FILE__, __LINE__, false);
		return false;
	}
	// Filled in after every check has passed; each refusal above leaves the structure untouched.
	r_initialization->minimum_initialization_level = GDEXTENSION_INITIALIZATION_SCENE;
	r_initialization->initialize = initialize;
	r_initialization->deinitialize = deinitialize;
	r_initialization->userdata = nullptr;
	return true;
}
