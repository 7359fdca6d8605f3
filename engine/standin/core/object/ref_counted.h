/*
 * Manages object lifetime with a count kept inside the object. Each non-null Ref adds one on
 * taking a pointer and removes one on letting go, and the Ref that brings the count to zero
 * deletes the object.
 */
#pragma once

// Stand-in for the engine's RefCounted and Ref<T>: intrusive counting, an
// object is freed when its last Ref lets go.

#include "core/os/memory.h"
#include "core/typedefs.h"

#include <type_traits>

class RefCounted {
	// Starts at 0, so the first Ref makes it 1. Living in the object, it is shared even by Refs
	// made separately from the same raw pointer.
	mutable int refcount = 0;

public:
	void reference() const { ++refcount; }
	// True means the count reached zero and the caller must delete the object.
	bool unreference() const { return --refcount == 0; }
	int get_reference_count() const { return refcount; }

	RefCounted() = default;
	// A copied object would otherwise inherit a count that belongs to the original's Refs.
	RefCounted(const RefCounted &) = delete;
	RefCounted &operator=(const RefCounted &) = delete;
	virtual ~RefCounted() = default;
};

template <typename T>
class Ref {
	T *reference = nullptr;

	void ref_pointer(T *p_ref) {
		reference = p_ref;
		if (reference) {
			reference->reference();
		}
	}

	template <typename U>
	friend class Ref;

public:
	void unref() {
		if (reference && reference->unreference()) {
			memdelete(reference);
		}
		reference = nullptr;
	}

	_FORCE_INLINE_ T *ptr() const { return reference; }
	_FORCE_INLINE_ T *operator->() const { return reference; }
	_FORCE_INLINE_ T &operator*() const { return *reference; }
	_FORCE_INLINE_ bool is_valid() const { return reference != nullptr; }
	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }
	bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }

	void instantiate() {
		unref();
		ref_pointer(memnew(T));
	}

	Ref &operator=(const Ref &p_from) {
		if (p_from.reference != reference) {
			T *old = reference;
			reference = nullptr;
			ref_pointer(p_from.reference);
			// The old object goes last: deleting it may destroy p_from itself, if that Ref lives
			// inside it.
			if (old && old->unreference()) {
				memdelete(old);
			}
		}
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
	Ref &operator=(const Ref<U> &p_from) {
		Ref<T> tmp(p_from);
		*this = tmp;
		return *this;
	}

	Ref() = default;
	Ref(std::nullptr_t) {}
	Ref(T *p_reference) { ref_pointer(p_reference); }
	Ref(const Ref &p_from) { ref_pointer(p_from.reference); }
	template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
	Ref(const Ref<U> &p_from) { ref_pointer(p_from.reference); }
	~Ref() { unref(); }
};
