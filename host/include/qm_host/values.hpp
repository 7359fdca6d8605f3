// The stand-in engine's own value types. Each has exactly the engine's opaque
// size so the library can hold it in its own storage; the interface
// functions construct, copy and destroy these objects in place.
#pragma once

#include "qm_host/ledger.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::host {

struct HostObject;
class Variant;

// Text; owned exclusively (a copy copies the characters).
class String {
public:
	String() noexcept;
	explicit String(std::u32string p_text);
	String(const char *p_utf8);
	String(std::string_view p_utf8);
	String(const String &p_other);
	String(String &&p_other) noexcept;
	String &operator=(const String &p_other);
	String &operator=(String &&p_other) noexcept;
	~String();

	const std::u32string &text() const;
	std::string utf8() const;
	bool operator==(const String &p_other) const { return text() == p_other.text(); }

private:
	std::unique_ptr<std::u32string> text_;
};

// Interned name: equal texts share one entry, so names compare by identity.
class StringName {
public:
	StringName() noexcept;
	explicit StringName(std::u32string_view p_text);
	StringName(const char *p_utf8);
	StringName(std::string_view p_utf8);
	StringName(const StringName &p_other);
	StringName(StringName &&p_other) noexcept;
	StringName &operator=(const StringName &p_other);
	StringName &operator=(StringName &&p_other) noexcept;
	~StringName();

	// A name whose slot is never destroyed (the interface's "static" names):
	// it is not counted as a live value and its entry is kept for good.
	static void construct_static(void *p_slot, std::u32string_view p_text);

	const std::u32string &text() const;
	std::string utf8() const;
	bool operator==(const StringName &p_other) const { return entry_ == p_other.entry_; }

	struct Entry;
	// Raw entry handling for values that hold a name without being one.
	Entry *entry() const { return entry_; }
	static void retain(Entry *p_entry);
	static void release(Entry *p_entry);
	static StringName from_entry(Entry *p_entry);

private:
	Entry *entry_ = nullptr;
};

struct Vector2 {
	float x = 0;
	float y = 0;
	bool operator==(const Vector2 &) const = default;
};

struct Rect2 {
	Vector2 position;
	Vector2 size;
	bool operator==(const Rect2 &) const = default;
};

// A method of an object, named by object id so it survives the object.
class Callable {
public:
	Callable() noexcept;
	Callable(uint64_t p_object_id, const StringName &p_method);
	Callable(const Callable &p_other);
	Callable &operator=(const Callable &p_other);
	~Callable();

	uint64_t object_id() const { return object_id_; }
	StringName method() const { return StringName::from_entry(method_); }
	bool is_null() const { return object_id_ == 0; }

private:
	uint64_t object_id_ = 0;
	StringName::Entry *method_ = nullptr; // held, but not counted as a name of its own
};

// The shared storage of an Array or a Dictionary: copies of a handle share
// one Rep, the last one deletes it, and every handle counts as one live
// value of Type. Rep (with an int64_t `refs` starting at 1) may be
// incomplete where the handle is declared.
template <class Rep, VariantType Type>
class SharedRep {
public:
	SharedRep() :
			rep_(new Rep) { count_made(Type); }
	SharedRep(const SharedRep &p_other) :
			rep_(p_other.rep_) {
		++rep_->refs;
		count_made(Type);
	}
	SharedRep &operator=(const SharedRep &p_other) {
		if (rep_ != p_other.rep_) {
			++p_other.rep_->refs;
			release();
			rep_ = p_other.rep_;
		}
		return *this;
	}
	~SharedRep() {
		release();
		count_gone(Type);
	}

	Rep *operator->() const { return rep_; }
	bool operator==(const SharedRep &p_other) const { return rep_ == p_other.rep_; }

private:
	void release() {
		if (--rep_->refs == 0) {
			delete rep_;
		}
	}

	Rep *rep_;
};

// Shared (reference) semantics, like the engine's Array.
class Array {
public:
	Array();
	Array(const Array &p_other);
	Array &operator=(const Array &p_other);
	~Array();

	size_t size() const;
	Variant *at(int64_t p_index); // null when out of range
	const Variant *at(int64_t p_index) const;
	void push_back(Variant p_value);
	void resize(size_t p_size);
	void clear();
	const std::vector<Variant> &items() const;
	bool same(const Array &p_other) const { return rep_ == p_other.rep_; }

	struct Rep;

private:
	SharedRep<Rep, GDEXTENSION_VARIANT_TYPE_ARRAY> rep_;
};

// Shared (reference) semantics, keys kept in insertion order; a StringName
// key is stored as the String of the same text.
class Dictionary {
public:
	using Entries = std::list<std::pair<Variant, Variant>>;

	Dictionary();
	Dictionary(const Dictionary &p_other);
	Dictionary &operator=(const Dictionary &p_other);
	~Dictionary();

	size_t size() const;
	Variant *find(const Variant &p_key);
	const Variant *find(const Variant &p_key) const;
	Variant &get_or_insert(const Variant &p_key); // a missing key is added as nil
	void set(const Variant &p_key, const Variant &p_value);
	bool erase(const Variant &p_key);
	void clear();
	Dictionary duplicate(bool p_deep) const;
	const Entries &entries() const;
	bool same(const Dictionary &p_other) const { return rep_ == p_other.rep_; }

	struct Rep;

private:
	SharedRep<Rep, GDEXTENSION_VARIANT_TYPE_DICTIONARY> rep_;
};

// Packed arrays: copy-on-write buffers; copies share until one is written.
template <class T, VariantType K>
class Packed {
public:
	using value_type = T;
	static constexpr VariantType kType = K;

	Packed() noexcept { count_made(K); }
	explicit Packed(std::vector<T> p_values) :
			buffer_(std::make_shared<std::vector<T>>(std::move(p_values))) { count_made(K); }
	Packed(const Packed &p_other) :
			buffer_(p_other.buffer_) { count_made(K); }
	Packed &operator=(const Packed &p_other) {
		buffer_ = p_other.buffer_;
		return *this;
	}
	~Packed() { count_gone(K); }

	size_t size() const { return buffer_ ? buffer_->size() : 0; }
	const T *ptr(int64_t p_index) const {
		if (p_index < 0 || static_cast<size_t>(p_index) >= size()) {
			return nullptr;
		}
		return buffer_->data() + p_index;
	}
	T *ptrw(int64_t p_index) {
		if (p_index < 0 || static_cast<size_t>(p_index) >= size()) {
			return nullptr;
		}
		make_unique();
		return buffer_->data() + p_index;
	}
	void resize(size_t p_size) {
		make_unique();
		buffer_->resize(p_size);
	}
	void push_back(T p_value) {
		make_unique();
		buffer_->push_back(std::move(p_value));
	}
	std::vector<T> values() const { return buffer_ ? *buffer_ : std::vector<T>{}; }
	bool shares_buffer_with(const Packed &p_other) const { return buffer_ && buffer_ == p_other.buffer_; }

private:
	void make_unique() {
		if (!buffer_) {
			buffer_ = std::make_shared<std::vector<T>>();
		} else if (buffer_.use_count() > 1) {
			buffer_ = std::make_shared<std::vector<T>>(*buffer_);
		}
	}

	std::shared_ptr<std::vector<T>> buffer_;
};

using PackedByteArray = Packed<uint8_t, GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY>;
using PackedInt32Array = Packed<int32_t, GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY>;
using PackedInt64Array = Packed<int64_t, GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY>;
using PackedStringArray = Packed<String, GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY>;

// An object held by a Variant: the pointer and the id it had, so a freed
// object reads as null. A Variant holding a RefCounted object holds a reference.
struct ObjectSlot {
	HostObject *object = nullptr;
	uint64_t id = 0;
};

class Variant {
public:
	Variant() noexcept;
	Variant(bool p_value);
	Variant(int p_value) :
			Variant(static_cast<int64_t>(p_value)) {}
	Variant(int64_t p_value);
	Variant(double p_value);
	Variant(const char *p_utf8);
	Variant(const String &p_value);
	Variant(const StringName &p_value);
	Variant(const Vector2 &p_value);
	Variant(const Rect2 &p_value);
	Variant(const Callable &p_value);
	Variant(const Dictionary &p_value);
	Variant(const Array &p_value);
	Variant(const PackedByteArray &p_value);
	Variant(const PackedInt32Array &p_value);
	Variant(const PackedInt64Array &p_value);
	Variant(const PackedStringArray &p_value);
	Variant(HostObject *p_object); // null gives an OBJECT Variant holding null
	Variant(const Variant &p_other);
	Variant(Variant &&p_other) noexcept;
	Variant &operator=(const Variant &p_other);
	Variant &operator=(Variant &&p_other) noexcept;
	~Variant();

	VariantType type() const { return static_cast<VariantType>(type_); }
	bool is_nil() const { return type_ == GDEXTENSION_VARIANT_TYPE_NIL; }

	// The payload, read as the given type; the caller checks type() first.
	template <class T>
	T &as() { return *reinterpret_cast<T *>(payload_); }
	template <class T>
	const T &as() const { return *reinterpret_cast<const T *>(payload_); }
	void *payload() { return payload_; }
	const void *payload() const { return payload_; }

	// The object, or null for a non-object, null object or freed object.
	HostObject *object() const;

	// Builds a Variant of the given type from a value of that type's ptrcall
	// layout (bool byte, int64, double, Object* slot, or the value itself).
	static Variant from_ptr(VariantType p_type, const void *p_value);
	// Default value of a type, constructed in place (for return storage).
	static Variant default_of(VariantType p_type);

private:
	void destroy() noexcept;
	void copy_from(const Variant &p_other);

	// The type, then (from byte 8, after padding) the value: 24 bytes, as the engine's Variant.
	int32_t type_ = GDEXTENSION_VARIANT_TYPE_NIL;
	alignas(8) unsigned char payload_[16] = {};
};

static_assert(sizeof(String) == 8);
static_assert(sizeof(StringName) == 8);
static_assert(sizeof(Dictionary) == 8);
static_assert(sizeof(Array) == 8);
static_assert(sizeof(PackedByteArray) == 16);
static_assert(sizeof(PackedStringArray) == 16);
static_assert(sizeof(Callable) == 16);
static_assert(sizeof(Vector2) == 8);
static_assert(sizeof(Rect2) == 16);
static_assert(sizeof(Variant) == 24);

// A float converted to int as the engine's x86-64 builds convert it: the
// fraction dropped, and NaN or a value outside the 64-bit range gives the
// lowest int, which is what the processor's conversion gives (in C++ such a
// conversion would be undefined).
int64_t int_from_float(double p_value);

// Value equality as the engine's hashing comparison sees it: same type and
// same value, containers compared element by element (NaN equals NaN).
bool same_value(const Variant &p_a, const Variant &p_b);
size_t value_hash(const Variant &p_value);

} // namespace qm::host
