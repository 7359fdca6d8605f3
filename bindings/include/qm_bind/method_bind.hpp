// Call thunks for bound methods, generated once per C++ function: the Variant
// call path (argument count and types checked as the engine reports them) and
// the pointer call path (typed arguments, no checks, as typed scripts call).
#pragma once

#include <cstdint>
#include <tuple>
#include <utility>

#include "qm_bind/type_info.hpp"
#include "qm_bind/wrapped.hpp"

namespace qm::bind {

struct ArgumentDescription {
	GDExtensionVariantType type;
	GDExtensionClassMethodArgumentMetadata metadata;
	// For object arguments and results: the class the object must have.
	const StaticName *(*object_class)();
};

// What the engine is told about a method's signature.
struct MethodSignature {
	bool has_return;
	ArgumentDescription result;
	const ArgumentDescription *arguments;
	std::uint32_t argument_count;
};

// Checks the Variant arguments against the parameter types; on a mismatch
// fills the engine's call error and returns false.
bool check_call_arguments(const ArgumentDescription *expected, std::uint32_t expected_count, const GDExtensionConstVariantPtr *args, GDExtensionInt count, GDExtensionCallError *error);

template <typename Function>
struct FunctionTraits;

template <typename R, typename... Args>
struct FunctionTraits<R (*)(Args...)> {
	using Result = R;
	using Class = void;
	static constexpr bool is_const = false;
	using Arguments = std::tuple<BareType<Args>...>;
	static constexpr std::size_t arity = sizeof...(Args);
};

template <typename R, typename C, typename... Args>
struct FunctionTraits<R (C::*)(Args...)> : FunctionTraits<R (*)(Args...)> {
	using Class = C;
};

template <typename R, typename C, typename... Args>
struct FunctionTraits<R (C::*)(Args...) const> : FunctionTraits<R (*)(Args...)> {
	using Class = C;
	static constexpr bool is_const = true;
};

template <typename Tuple>
struct ArgumentTable;

template <typename... Args>
struct ArgumentTable<std::tuple<Args...>> {
	static constexpr ArgumentDescription values[sizeof...(Args) + 1] = { { TypeInfo<Args>::type, TypeInfo<Args>::metadata, &object_class_of<Args> }..., { GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, nullptr } };
};

template <auto Function>
struct MethodThunk {
	using Traits = FunctionTraits<decltype(Function)>;
	using Result = typename Traits::Result;
	using Class = typename Traits::Class;
	using Arguments = typename Traits::Arguments;
	static constexpr std::size_t arity = Traits::arity;
	static constexpr bool is_static = std::is_void_v<Class>;
	static constexpr bool has_return = !std::is_void_v<Result>;

	static MethodSignature signature() {
		ArgumentDescription result{ GDEXTENSION_VARIANT_TYPE_NIL, GDEXTENSION_METHOD_ARGUMENT_METADATA_NONE, nullptr };
		if constexpr (has_return) {
			result = { TypeInfo<BareType<Result>>::type, TypeInfo<BareType<Result>>::metadata, &object_class_of<BareType<Result>> };
		}
		return { has_return, result, ArgumentTable<Arguments>::values, static_cast<std::uint32_t>(arity) };
	}

	static void call(void *, GDExtensionClassInstancePtr instance, const GDExtensionConstVariantPtr *args, GDExtensionInt count, GDExtensionVariantPtr r_return, GDExtensionCallError *r_error) {
		if constexpr (!is_static) {
			if (instance == nullptr) {
				r_error->error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
				return;
			}
		}
		if (!check_call_arguments(ArgumentTable<Arguments>::values, arity, args, count, r_error)) {
			return;
		}
		invoke_from_variants(instance, args, r_return, std::make_index_sequence<arity>{});
	}

	static void ptrcall(void *, GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr *args, GDExtensionTypePtr r_ret) {
		invoke_from_pointers(instance, args, r_ret, std::make_index_sequence<arity>{});
	}

	// The engine's virtual-call shape (used for engine virtual overrides).
	static void virtual_call(GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr *args, GDExtensionTypePtr r_ret) {
		invoke_from_pointers(instance, args, r_ret, std::make_index_sequence<arity>{});
	}

private:
	template <typename... Values>
	static decltype(auto) invoke(GDExtensionClassInstancePtr instance, Values &&...values) {
		if constexpr (is_static) {
			(void)instance;
			return Function(std::forward<Values>(values)...);
		} else {
			return (static_cast<Class *>(static_cast<Wrapped *>(instance))->*Function)(std::forward<Values>(values)...);
		}
	}

	template <std::size_t... I>
	static void invoke_from_variants(GDExtensionClassInstancePtr instance, const GDExtensionConstVariantPtr *args, GDExtensionVariantPtr r_return, std::index_sequence<I...>) {
		(void)args;
		if constexpr (has_return) {
			auto result = invoke(instance, TypeInfo<std::tuple_element_t<I, Arguments>>::from_variant(*static_cast<const Variant *>(args[I]))...);
			// The engine hands over a nil Variant, which needs no release.
			TypeInfo<BareType<Result>>::to_variant(r_return, result);
		} else {
			(void)r_return;
			invoke(instance, TypeInfo<std::tuple_element_t<I, Arguments>>::from_variant(*static_cast<const Variant *>(args[I]))...);
		}
	}

	template <std::size_t... I>
	static void invoke_from_pointers(GDExtensionClassInstancePtr instance, const GDExtensionConstTypePtr *args, GDExtensionTypePtr r_ret, std::index_sequence<I...>) {
		(void)args;
		if constexpr (has_return) {
			TypeInfo<BareType<Result>>::to_ptr(r_ret, invoke(instance, TypeInfo<std::tuple_element_t<I, Arguments>>::from_ptr(args[I])...));
		} else {
			(void)r_ret;
			invoke(instance, TypeInfo<std::tuple_element_t<I, Arguments>>::from_ptr(args[I])...);
		}
	}
};

} // namespace qm::bind
