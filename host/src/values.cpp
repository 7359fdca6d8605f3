/*
 * Implements the host's value types and the Variant that holds one of them at a time. A String
 * owns its text, while StringNames share counted entries of one table, on which Callables also
 * hold references. Variant builds its payload in place, records its type in type_, and ends it
 * through destroy, so copying, moving and destroying must agree on which types need more than
 * their bytes. same_value and value_hash serve Dictionary, which finds entries by hash and keeps
 * them in insertion order. Constructors and destructors report to a ledger of live values by type,
 * so the two calls must stay paired on each path.
 */
#include "qm_host/values.hpp"

#include "qm_host/object.hpp"
#include "qm_host/object_queries.hpp"
#include "qm_host/unicode.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

namespace qm::host {
namespace {

// Gives text() something to return by reference when a String or StringName holds no text.
const std::u32string &empty_text() {
	static const std::u32string empty;
	return empty;
}

} // namespace

// ---- String

String::String() noexcept {
	count_made(GDEXTENSION_VARIANT_TYPE_STRING);
}

// Empty text is stored as a null pointer, so emptiness has a single form and costs no allocation.
String::String(std::u32string p_text) :
		text_(p_text.empty() ? nullptr : std::make_unique<std::u32string>(std::move(p_text))) {
	count_made(GDEXTENSION_VARIANT_TYPE_STRING);
}

// p_utf8 must not be null, since it is turned into a string_view that measures it up to its NUL.
String::String(const char *p_utf8) :
		String(utf8_to_u32(p_utf8)) {}

// The text ends at the first NUL byte even when the view goes on, because utf8_to_u32 stops there:
// the five bytes "ab\0cd" give "ab".
String::String(std::string_view p_utf8) :
		String(utf8_to_u32(p_utf8)) {}

String::String(const String &p_other) :
		String(p_other.text()) {}

// The source keeps a null text_ and reads as empty, but it is still a live String until its own
// destructor runs, so the new one is counted in addition.
String::String(String &&p_other) noexcept :
		text_(std::move(p_other.text_)) {
	count_made(GDEXTENSION_VARIANT_TYPE_STRING);
}

// Assignment neither makes nor ends a String, so the ledger is left alone here and in the move
// below.
String &String::operator=(const String &p_other) {
	if (this != &p_other) {
		text_ = p_other.text_ ? std::make_unique<std::u32string>(*p_other.text_) : nullptr;
	}
	return *this;
}

// Needs no self check: unique_ptr's move assignment releases the source before it resets the
// target, so a String moved onto itself keeps its text.
String &String::operator=(String &&p_other) noexcept {
	text_ = std::move(p_other.text_);
	return *this;
}

String::~String() {
	count_gone(GDEXTENSION_VARIANT_TYPE_STRING);
}

const std::u32string &String::text() const {
	return text_ ? *text_ : empty_text();
}

std::string String::utf8() const {
	return encode_utf8(text());
}

// ---- StringName

struct StringName::Entry {
	// The same text is the key in name_table; unintern needs it to find the row to erase.
	std::u32string text;
	// Starts at 0 because intern adds the first reference itself, on one path for new and found
	// entries.
	int64_t refs = 0;
};

namespace {

struct U32Hash {
	size_t operator()(const std::u32string &p_text) const { return std::hash<std::u32string>()(p_text); }
};

// The table is never deleted, so StringNames destroyed while the program exits still find it.
std::unordered_map<std::u32string, StringName::Entry *, U32Hash> &name_table() {
	static auto *table = new std::unordered_map<std::u32string, StringName::Entry *, U32Hash>();
	return *table;
}

// Equal texts get the same entry, so comparing entry pointers compares texts. The first intern of
// a text inserts it and leaves refs at 1, the second finds it and makes it 2. Empty text has no
// entry and is null. Each non-null result carries a reference that the caller must give back
// through unintern.
StringName::Entry *intern(std::u32string_view p_text) {
	if (p_text.empty()) {
		return nullptr;
	}
	auto &table = name_table();
	std::u32string key(p_text);
	auto found = table.find(key);
	if (found == table.end()) {
		auto *entry = new StringName::Entry{key, 0};
		found = table.emplace(std::move(key), entry).first;
	}
	++found->second->refs;
	return found->second;
}

void unintern(StringName::Entry *p_entry) {
	if (p_entry == nullptr || --p_entry->refs > 0) {
		return;
	}
	// Must come before the delete, as the key to erase is read from the entry.
	name_table().erase(p_entry->text);
	delete p_entry;
}

} // namespace

StringName::StringName() noexcept {
	count_made(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
}

StringName::StringName(std::u32string_view p_text) :
		entry_(intern(p_text)) {
	count_made(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
}

// The temporary decoded text lives until the delegated constructor has returned, and intern copies
// it, so the view never outlasts its text.
StringName::StringName(const char *p_utf8) :
		StringName(std::u32string_view(utf8_to_u32(p_utf8))) {}

StringName::StringName(std::string_view p_utf8) :
		StringName(std::u32string_view(utf8_to_u32(p_utf8))) {}

StringName::StringName(const StringName &p_other) :
		entry_(p_other.entry_) {
	if (entry_ != nullptr) {
		++entry_->refs;
	}
	count_made(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
}

// Takes over the source's reference, so refs stays as it was; the source, now without an entry,
// gives nothing back when it is destroyed.
StringName::StringName(StringName &&p_other) noexcept :
		entry_(p_other.entry_) {
	p_other.entry_ = nullptr;
	count_made(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
}

StringName &StringName::operator=(const StringName &p_other) {
	// Equal entries need no change of count, which covers self-assignment too.
	if (entry_ != p_other.entry_) {
		if (p_other.entry_ != nullptr) {
			++p_other.entry_->refs;
		}
		unintern(entry_);
		entry_ = p_other.entry_;
	}
	return *this;
}

StringName &StringName::operator=(StringName &&p_other) noexcept {
	if (this != &p_other) {
		// When both names share an entry with refs at 2, this lowers it to 1, and the reference
		// taken over from the source is the one that remains.
		unintern(entry_);
		entry_ = p_other.entry_;
		p_other.entry_ = nullptr;
	}
	return *this;
}

StringName::~StringName() {
	unintern(entry_);
	count_gone(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
}

void StringName::construct_static(void *p_slot, std::u32string_view p_text) {
	// p_slot must be raw storage with the size and alignment of a StringName; whatever it held is
	// overwritten without being destroyed.
	auto *name = new (p_slot) StringName(p_text);
	// The slot is never destroyed: keep its entry alive for good and do not
	// count it among the live values.
	if (name->entry_ != nullptr) {
		++name->entry_->refs;
	}
	count_gone(GDEXTENSION_VARIANT_TYPE_STRING_NAME);
}

void StringName::retain(Entry *p_entry) {
	if (p_entry != nullptr) {
		++p_entry->refs;
	}
}

void StringName::release(Entry *p_entry) {
	unintern(p_entry);
}

// Adds a reference of its own, so the caller keeps the one it has. The new name starts without an
// entry, so there is nothing to release before the assignment.
StringName StringName::from_entry(Entry *p_entry) {
	StringName name;
	retain(p_entry);
	name.entry_ = p_entry;
	return name;
}

// The reference stays valid only while something holds the entry.
const std::u32string &StringName::text() const {
	return entry_ ? entry_->text : empty_text();
}

std::string StringName::utf8() const {
	return encode_utf8(text());
}

// ---- Callable

Callable::Callable() noexcept {
	count_made(GDEXTENSION_VARIANT_TYPE_CALLABLE);
}

// Keeps the object by id alone, so a Callable does not keep its object alive. The method is a bare
// entry rather than a StringName, so its reference is taken and given back by hand and no
// StringName is counted.
Callable::Callable(uint64_t p_object_id, const StringName &p_method) :
		object_id_(p_object_id), method_(p_method.entry()) {
	StringName::retain(method_);
	count_made(GDEXTENSION_VARIANT_TYPE_CALLABLE);
}

Callable::Callable(const Callable &p_other) :
		object_id_(p_other.object_id_), method_(p_other.method_) {
	StringName::retain(method_);
	count_made(GDEXTENSION_VARIANT_TYPE_CALLABLE);
}

Callable &Callable::operator=(const Callable &p_other) {
	// Retaining comes before releasing for the sake of self-assignment: with refs at 1, releasing
	// first would delete the entry that is about to be stored again.
	StringName::retain(p_other.method_);
	StringName::release(method_);
	object_id_ = p_other.object_id_;
	method_ = p_other.method_;
	return *this;
}

Callable::~Callable() {
	StringName::release(method_);
	count_gone(GDEXTENSION_VARIANT_TYPE_CALLABLE);
}

// ---- Array

struct Array::Rep {
	// Starts at 1, the reference of whoever creates the Rep.
	int64_t refs = 1;
	std::vector<Variant> items;
};

// Defaulted here rather than where the class is declared, because at this point Rep is a complete
// type.
Array::Array() = default;
Array::Array(const Array &) = default;
Array &Array::operator=(const Array &) = default;
Array::~Array() = default;

size_t Array::size() const {
	return rep_->items.size();
}

// Any index outside 0..size-1 gives null; a negative one does not count from the end. The pointer
// is good only until the items are next resized, cleared or pushed to.
Variant *Array::at(int64_t p_index) {
	if (p_index < 0 || static_cast<size_t>(p_index) >= rep_->items.size()) {
		return nullptr;
	}
	return &rep_->items[p_index];
}

const Variant *Array::at(int64_t p_index) const {
	return const_cast<Array *>(this)->at(p_index);
}

// Taken by value, so pushing one of the array's own items works even when the vector moves its
// storage.
void Array::push_back(Variant p_value) {
	rep_->items.push_back(std::move(p_value));
}

void Array::resize(size_t p_size) {
	rep_->items.resize(p_size);
}

void Array::clear() {
	rep_->items.clear();
}

const std::vector<Variant> &Array::items() const {
	return rep_->items;
}

// ---- Dictionary

struct Dictionary::Rep {
	int64_t refs = 1;
	Entries entries;
	// Maps a key's hash to its place in entries. It stores iterators, so each entry must stay
	// where it is while others are added or erased, and both containers must change together.
	std::unordered_multimap<size_t, Entries::iterator> index;

	// Expects a key that has been through normalized_key. The hash only narrows the search and
	// same_value decides: [1, 2] and [3, 4] hash alike, since an array's hash takes in its size
	// but not its items.
	Entries::iterator lookup(const Variant &p_key) {
		auto range = index.equal_range(value_hash(p_key));
		for (auto it = range.first; it != range.second; ++it) {
			if (same_value(it->second->first, p_key)) {
				return it->second;
			}
		}
		return entries.end();
	}
};

namespace {

// The engine stores a StringName key as the String of the same text.
Variant normalized_key(const Variant &p_key) {
	if (p_key.type() == GDEXTENSION_VARIANT_TYPE_STRING_NAME) {
		return Variant(String(p_key.as<StringName>().text()));
	}
	return p_key;
}

} // namespace

Dictionary::Dictionary() = default;
Dictionary::Dictionary(const Dictionary &) = default;
Dictionary &Dictionary::operator=(const Dictionary &) = default;
Dictionary::~Dictionary() = default;

size_t Dictionary::size() const {
	return rep_->entries.size();
}

// Never inserts: a missing key gives null. A StringName key finds the entry made with the String
// of the same text, and the other way round.
Variant *Dictionary::find(const Variant &p_key) {
	auto found = rep_->lookup(normalized_key(p_key));
	return found == rep_->entries.end() ? nullptr : &found->second;
}

const Variant *Dictionary::find(const Variant &p_key) const {
	return const_cast<Dictionary *>(this)->find(p_key);
}

// A new key goes to the end with a nil value, while a known key keeps its place, so setting it
// again does not change the order of the entries.
Variant &Dictionary::get_or_insert(const Variant &p_key) {
	Variant key = normalized_key(p_key);
	auto found = rep_->lookup(key);
	if (found != rep_->entries.end()) {
		return found->second;
	}
	// Hashed before the key is moved into the entry; afterwards key is nil and would give the hash
	// of nil.
	const size_t hash = value_hash(key);
	rep_->entries.emplace_back(std::move(key), Variant());
	auto inserted = std::prev(rep_->entries.end());
	rep_->index.emplace(hash, inserted);
	return inserted->second;
}

void Dictionary::set(const Variant &p_key, const Variant &p_value) {
	get_or_insert(p_key) = p_value;
}

// Compares with a key of its own, so p_key may refer to the very entry that is erased.
bool Dictionary::erase(const Variant &p_key) {
	Variant key = normalized_key(p_key);
	auto range = rep_->index.equal_range(value_hash(key));
	for (auto it = range.first; it != range.second; ++it) {
		if (same_value(it->second->first, key)) {
			// The index row leads to the entry, so it is erased second. Both iterators are spent
			// after this, which is why the loop returns at once.
			rep_->entries.erase(it->second);
			rep_->index.erase(it);
			return true;
		}
	}
	return false;
}

void Dictionary::clear() {
	// The index goes first, so it never holds iterators to entries that are gone.
	rep_->index.clear();
	rep_->entries.clear();
}

// Building the copy through set keeps the order of the entries and gives the copy an index into
// its own list.
Dictionary Dictionary::duplicate(bool p_deep) const {
	Dictionary copy;
	for (const auto &[key, value] : rep_->entries) {
		if (p_deep && value.type() == GDEXTENSION_VARIANT_TYPE_DICTIONARY) {
			copy.set(key, Variant(value.as<Dictionary>().duplicate(true)));
		} else if (p_deep && value.type() == GDEXTENSION_VARIANT_TYPE_ARRAY) {
			Array nested;
			for (const Variant &item : value.as<Array>().items()) {
				nested.push_back(item);
			}
			copy.set(key, Variant(nested));
		} else {
			copy.set(key, value);
		}
	}
	return copy;
}

const Dictionary::Entries &Dictionary::entries() const {
	return rep_->entries;
}

// ---- Variant

Variant::Variant() noexcept = default;

// A bool, int64_t or double payload has no destructor to run, so destroy has no case for them and
// copy_from copies their bytes.
Variant::Variant(bool p_value) :
		type_(GDEXTENSION_VARIANT_TYPE_BOOL) {
	as<bool>() = p_value;
}

Variant::Variant(int64_t p_value) :
		type_(GDEXTENSION_VARIANT_TYPE_INT) {
	as<int64_t>() = p_value;
}

Variant::Variant(double p_value) :
		type_(GDEXTENSION_VARIANT_TYPE_FLOAT) {
	as<double>() = p_value;
}

// Without this overload a string literal would become a bool, because C++ prefers the built-in
// pointer-to-bool conversion to one through String.
Variant::Variant(const char *p_utf8) :
		Variant(String(p_utf8)) {}

// Copy-constructs the value into the raw payload, so the type's own constructor takes references
// and does any counting. A type added to this list also needs a case in copy_from and destroy,
// unless its bytes alone are enough, as for Vector2 and Rect2.
#define QM_HOST_VARIANT_FROM(m_type, m_tag)            \
	Variant::Variant(const m_type &p_value) :          \
			type_(GDEXTENSION_VARIANT_TYPE_##m_tag) {  \
		new (payload_) m_type(p_value);                \
	}

QM_HOST_VARIANT_FROM(String, STRING)
QM_HOST_VARIANT_FROM(StringName, STRING_NAME)
QM_HOST_VARIANT_FROM(Vector2, VECTOR2)
QM_HOST_VARIANT_FROM(Rect2, RECT2)
QM_HOST_VARIANT_FROM(Callable, CALLABLE)
QM_HOST_VARIANT_FROM(Dictionary, DICTIONARY)
QM_HOST_VARIANT_FROM(Array, ARRAY)
QM_HOST_VARIANT_FROM(PackedByteArray, PACKED_BYTE_ARRAY)
QM_HOST_VARIANT_FROM(PackedInt32Array, PACKED_INT32_ARRAY)
QM_HOST_VARIANT_FROM(PackedInt64Array, PACKED_INT64_ARRAY)
QM_HOST_VARIANT_FROM(PackedStringArray, PACKED_STRING_ARRAY)

#undef QM_HOST_VARIANT_FROM

Variant::Variant(HostObject *p_object) :
		type_(GDEXTENSION_VARIANT_TYPE_OBJECT) {
	// The id is kept beside the pointer so that later code can tell whether the address still
	// belongs to the same object; null goes with id 0.
	auto &slot = *new (payload_) ObjectSlot{p_object, p_object ? p_object->id : 0};
	// As the engine's Variant(const Object *): a RefCounted object is taken
	// through init_ref, and one already at zero is held as null.
	if (slot.object != nullptr && slot.object->is_ref_counted() && !init_reference_object(*slot.object)) {
		slot = ObjectSlot{};
	}
}

Variant::Variant(const Variant &p_other) {
	copy_from(p_other);
}

Variant::Variant(Variant &&p_other) noexcept {
	// Moving leaves the source nil; the payload is relocated bytewise (every
	// payload type is trivially relocatable), and the ledger moves with it.
	type_ = p_other.type_;
	std::memcpy(payload_, p_other.payload_, sizeof(payload_));
	// A nil source has nothing to destroy, so the payload is ended once, by its new owner.
	p_other.type_ = GDEXTENSION_VARIANT_TYPE_NIL;
}

Variant &Variant::operator=(const Variant &p_other) {
	if (this != &p_other) {
		// The copy is made before the old payload goes, because p_other may live inside it:
		// assigning an array's own element to the Variant that holds the array would otherwise
		// read a destroyed value.
		Variant copy(p_other);
		destroy();
		type_ = copy.type_;
		std::memcpy(payload_, copy.payload_, sizeof(payload_));
		// Keeps the local's destructor from ending the payload that this Variant has just taken
		// over.
		copy.type_ = GDEXTENSION_VARIANT_TYPE_NIL;
	}
	return *this;
}

Variant &Variant::operator=(Variant &&p_other) noexcept {
	if (this != &p_other) {
		destroy();
		type_ = p_other.type_;
		std::memcpy(payload_, p_other.payload_, sizeof(payload_));
		p_other.type_ = GDEXTENSION_VARIANT_TYPE_NIL;
	}
	return *this;
}

Variant::~Variant() {
	destroy();
}

// Constructs into the payload without ending what was there, so it may run only on a Variant that
// holds nothing yet, as in the copy constructor.
void Variant::copy_from(const Variant &p_other) {
	type_ = p_other.type_;
	switch (p_other.type()) {
		case GDEXTENSION_VARIANT_TYPE_STRING: new (payload_) String(p_other.as<String>()); break;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: new (payload_) StringName(p_other.as<StringName>()); break;
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: new (payload_) Callable(p_other.as<Callable>()); break;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: new (payload_) Dictionary(p_other.as<Dictionary>()); break;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: new (payload_) Array(p_other.as<Array>()); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: new (payload_) PackedByteArray(p_other.as<PackedByteArray>()); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: new (payload_) PackedInt32Array(p_other.as<PackedInt32Array>()); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: new (payload_) PackedInt64Array(p_other.as<PackedInt64Array>()); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: new (payload_) PackedStringArray(p_other.as<PackedStringArray>()); break;
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			auto &slot = *new (payload_) ObjectSlot(p_other.as<ObjectSlot>());
			// The order of the tests matters: the pointer may dangle, so the object is known to be
			// alive before its id is read, and the id then rules out a newer object at the same
			// address. A stale slot is copied as it is, without a reference.
			if (slot.object != nullptr && object_is_alive(slot.object) && slot.object->id == slot.id && slot.object->is_ref_counted()) {
				retain_object(slot.object);
			}
			break;
		}
		// Nil, the scalars, Vector2 and Rect2 come here, where the bytes are the whole value.
		default: std::memcpy(payload_, p_other.payload_, sizeof(payload_)); break;
	}
}

// The counterpart of copy_from: each type that is constructed there must be ended here, or its
// references and its place in the ledger would never be given back.
void Variant::destroy() noexcept {
	switch (type()) {
		case GDEXTENSION_VARIANT_TYPE_STRING: as<String>().~String(); break;
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: as<StringName>().~StringName(); break;
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: as<Callable>().~Callable(); break;
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: as<Dictionary>().~Dictionary(); break;
		case GDEXTENSION_VARIANT_TYPE_ARRAY: as<Array>().~Array(); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: as<PackedByteArray>().~PackedByteArray(); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: as<PackedInt32Array>().~PackedInt32Array(); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: as<PackedInt64Array>().~PackedInt64Array(); break;
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: as<PackedStringArray>().~PackedStringArray(); break;
		case GDEXTENSION_VARIANT_TYPE_OBJECT: {
			ObjectSlot slot = as<ObjectSlot>();
			// The same test as in copy_from, so a reference is given back only to the object it
			// was taken on, and not to one that has since died or been replaced at that address.
			if (slot.object != nullptr && object_is_alive(slot.object) && slot.object->id == slot.id && slot.object->is_ref_counted()) {
				release_object(slot.object);
			}
			break;
		}
		default: break;
	}
	// Left as nil, so that a second destroy does nothing.
	type_ = GDEXTENSION_VARIANT_TYPE_NIL;
}

// Looks the id up afresh each time, so a freed object reads as null although type() still says
// OBJECT. Callers should use this rather than the slot's pointer.
HostObject *Variant::object() const {
	if (type() != GDEXTENSION_VARIANT_TYPE_OBJECT) {
		return nullptr;
	}
	const ObjectSlot &slot = as<ObjectSlot>();
	if (slot.object == nullptr || object_from_id(slot.id) != slot.object) {
		return nullptr;
	}
	return slot.object;
}

// Reads p_value as the native form of p_type, so the two must match; a wrong pairing reads foreign
// memory. The result is a Variant of its own and leaves the source in place. Nil does not read
// p_value, and a type without a case gives nil.
Variant Variant::from_ptr(VariantType p_type, const void *p_value) {
	switch (p_type) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return Variant();
		// Read as a byte, so that any nonzero value counts as true.
		case GDEXTENSION_VARIANT_TYPE_BOOL: return Variant(*static_cast<const uint8_t *>(p_value) != 0);
		case GDEXTENSION_VARIANT_TYPE_INT: return Variant(*static_cast<const int64_t *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return Variant(*static_cast<const double *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_STRING: return Variant(*static_cast<const String *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return Variant(*static_cast<const StringName *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: return Variant(*static_cast<const Vector2 *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_RECT2: return Variant(*static_cast<const Rect2 *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: return Variant(*static_cast<const Callable *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return Variant(*static_cast<const Dictionary *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return Variant(*static_cast<const Array *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return Variant(*static_cast<const PackedByteArray *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return Variant(*static_cast<const PackedInt32Array *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return Variant(*static_cast<const PackedInt64Array *>(p_value));
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return Variant(*static_cast<const PackedStringArray *>(p_value));
		// p_value points to an object pointer, not to the object itself, hence the extra level.
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return Variant(*static_cast<HostObject *const *>(p_value));
		default: return Variant();
	}
}

Variant Variant::default_of(VariantType p_type) {
	switch (p_type) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return Variant(false);
		case GDEXTENSION_VARIANT_TYPE_INT: return Variant(int64_t(0));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return Variant(0.0);
		case GDEXTENSION_VARIANT_TYPE_STRING: return Variant(String());
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return Variant(StringName());
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: return Variant(Vector2());
		case GDEXTENSION_VARIANT_TYPE_RECT2: return Variant(Rect2());
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: return Variant(Callable());
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return Variant(Dictionary());
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return Variant(Array());
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return Variant(PackedByteArray());
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return Variant(PackedInt32Array());
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return Variant(PackedInt64Array());
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return Variant(PackedStringArray());
		// The cast picks the HostObject overload. The result has type OBJECT and holds null, which
		// is not the same as nil: same_value tells them apart by type.
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return Variant(static_cast<HostObject *>(nullptr));
		default: return Variant();
	}
}

// ---- comparison and hashing

namespace {

// Treats NaN as equal to NaN, unlike ==, so that a NaN key can be found again in a Dictionary;
// value_hash gives every NaN the same hash to match.
bool same_float(double p_a, double p_b) {
	return p_a == p_b || (std::isnan(p_a) && std::isnan(p_b));
}

template <class P>
bool same_packed(const P &p_a, const P &p_b) {
	return p_a.values() == p_b.values();
}

// The seed takes part in the shifts as well as the xor, so the order of the arguments matters.
// Unsigned overflow simply wraps around.
size_t mix(size_t p_seed, size_t p_value) {
	return p_seed ^ (p_value + 0x9e3779b97f4a7c15ULL + (p_seed << 6) + (p_seed >> 2));
}

} // namespace

// Types must match exactly: the int 1 and the float 1.0 are different values and so different
// Dictionary keys. A String and a StringName of the same text differ too, which is why Dictionary
// normalizes its keys before it looks them up.
bool same_value(const Variant &p_a, const Variant &p_b) {
	if (p_a.type() != p_b.type()) {
		return false;
	}
	switch (p_a.type()) {
		case GDEXTENSION_VARIANT_TYPE_NIL: return true;
		case GDEXTENSION_VARIANT_TYPE_BOOL: return p_a.as<bool>() == p_b.as<bool>();
		case GDEXTENSION_VARIANT_TYPE_INT: return p_a.as<int64_t>() == p_b.as<int64_t>();
		case GDEXTENSION_VARIANT_TYPE_FLOAT: return same_float(p_a.as<double>(), p_b.as<double>());
		case GDEXTENSION_VARIANT_TYPE_STRING: return p_a.as<String>() == p_b.as<String>();
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return p_a.as<StringName>() == p_b.as<StringName>();
		case GDEXTENSION_VARIANT_TYPE_VECTOR2: {
			const auto &a = p_a.as<Vector2>();
			const auto &b = p_b.as<Vector2>();
			return same_float(a.x, b.x) && same_float(a.y, b.y);
		}
		case GDEXTENSION_VARIANT_TYPE_RECT2: {
			const auto &a = p_a.as<Rect2>();
			const auto &b = p_b.as<Rect2>();
			return same_float(a.position.x, b.position.x) && same_float(a.position.y, b.position.y) &&
					same_float(a.size.x, b.size.x) && same_float(a.size.y, b.size.y);
		}
		// Compares ids without touching the pointers, so it works for objects that are gone.
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return p_a.as<ObjectSlot>().id == p_b.as<ObjectSlot>().id;
		case GDEXTENSION_VARIANT_TYPE_CALLABLE:
			return p_a.as<Callable>().object_id() == p_b.as<Callable>().object_id() && p_a.as<Callable>().method() == p_b.as<Callable>().method();
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: {
			const auto &a = p_a.as<Dictionary>();
			const auto &b = p_b.as<Dictionary>();
			if (a.same(b)) {
				return true;
			}
			if (a.size() != b.size()) {
				return false;
			}
			// Equal sizes let it_b move in step without an end check. Entries are compared in
			// order, so the same pairs inserted in another order count as different.
			auto it_b = b.entries().begin();
			for (const auto &entry : a.entries()) {
				if (!same_value(entry.first, it_b->first) || !same_value(entry.second, it_b->second)) {
					return false;
				}
				++it_b;
			}
			return true;
		}
		case GDEXTENSION_VARIANT_TYPE_ARRAY: {
			const auto &a = p_a.as<Array>().items();
			const auto &b = p_b.as<Array>().items();
			if (a.size() != b.size()) {
				return false;
			}
			for (size_t i = 0; i < a.size(); ++i) {
				if (!same_value(a[i], b[i])) {
					return false;
				}
			}
			return true;
		}
		case GDEXTENSION_VARIANT_TYPE_PACKED_BYTE_ARRAY: return same_packed(p_a.as<PackedByteArray>(), p_b.as<PackedByteArray>());
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT32_ARRAY: return same_packed(p_a.as<PackedInt32Array>(), p_b.as<PackedInt32Array>());
		case GDEXTENSION_VARIANT_TYPE_PACKED_INT64_ARRAY: return same_packed(p_a.as<PackedInt64Array>(), p_b.as<PackedInt64Array>());
		case GDEXTENSION_VARIANT_TYPE_PACKED_STRING_ARRAY: return same_packed(p_a.as<PackedStringArray>(), p_b.as<PackedStringArray>());
		default: return false;
	}
}

// Values that same_value calls equal must hash alike, so a change to one function may need a
// change to the other. The reverse is not required: types without a case, such as Vector2, share
// one hash per type, and lookup tells them apart with same_value.
size_t value_hash(const Variant &p_value) {
	size_t seed = std::hash<int>()(p_value.type());
	switch (p_value.type()) {
		case GDEXTENSION_VARIANT_TYPE_BOOL: return mix(seed, p_value.as<bool>());
		case GDEXTENSION_VARIANT_TYPE_INT: return mix(seed, std::hash<int64_t>()(p_value.as<int64_t>()));
		case GDEXTENSION_VARIANT_TYPE_FLOAT: {
			const double value = p_value.as<double>();
			// 0.0 and -0.0 compare equal but differ in their bits, so both are hashed as 0.0.
			return std::isnan(value) ? mix(seed, 1) : mix(seed, std::hash<double>()(value == 0.0 ? 0.0 : value));
		}
		case GDEXTENSION_VARIANT_TYPE_STRING: return mix(seed, std::hash<std::u32string>()(p_value.as<String>().text()));
		case GDEXTENSION_VARIANT_TYPE_STRING_NAME: return mix(seed, std::hash<std::u32string>()(p_value.as<StringName>().text()));
		case GDEXTENSION_VARIANT_TYPE_OBJECT: return mix(seed, std::hash<uint64_t>()(p_value.as<ObjectSlot>().id));
		case GDEXTENSION_VARIANT_TYPE_ARRAY: return mix(seed, p_value.as<Array>().size());
		case GDEXTENSION_VARIANT_TYPE_DICTIONARY: return mix(seed, p_value.as<Dictionary>().size());
		// The method is left out, so Callables on one object share a hash and same_value separates
		// them by method.
		case GDEXTENSION_VARIANT_TYPE_CALLABLE: return mix(seed, std::hash<uint64_t>()(p_value.as<Callable>().object_id()));
		default: return seed;
	}
}

// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN and anything outside the int64_t
// range give INT64_MIN.
int64_t int_from_float(double p_value) {
	// -2^63 is exact as a double; 2^63 is the first value past the range.
	constexpr double kLimit = 9223372036854775808.0;
	// Written as a negated range test because NaN fails both comparisons and must land here too.
	// The cast below is undefined for values that do not fit, so none may reach it.
	if (!(p_value >= -kLimit && p_value < kLimit)) {
		return INT64_MIN;
	}
	return static_cast<int64_t>(p_value);
}

} // namespace qm::host
