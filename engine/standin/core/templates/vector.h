#pragma once

// Stand-in for the engine's Vector: copy-on-write is not modelled, but the
// interface and its failure behaviour are (resize and push_back report a
// failed allocation through the engine's error path instead of throwing).
// Like the engine's resize, growing a Vector of a trivially constructible
// type leaves the new elements without a defined value: the stand-in fills
// their bytes with VECTOR_STANDIN_UNSET_BYTE, so code that reads them before
// writing them shows it in tests.

#include "core/error/error_list.h"
#include "core/error/error_macros.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#define VECTOR_STANDIN_UNSET_BYTE 0xCD

template <typename T>
class Vector {
	std::vector<T> _data;

public:
	typedef int64_t Size;

	_FORCE_INLINE_ Size size() const { return Size(_data.size()); }
	_FORCE_INLINE_ bool is_empty() const { return _data.empty(); }
	_FORCE_INLINE_ const T *ptr() const { return _data.data(); }
	_FORCE_INLINE_ T *ptrw() { return _data.data(); }
	_FORCE_INLINE_ void clear() { _data.clear(); }

	Error resize(Size p_size) {
		ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
		const size_t old_size = _data.size();
		try {
			_data.resize(size_t(p_size));
		} catch (const std::bad_alloc &) {
			ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "Out of memory.");
		} catch (const std::length_error &) {
			ERR_FAIL_V_MSG(ERR_OUT_OF_MEMORY, "Out of memory.");
		}
		if constexpr (std::is_trivially_constructible_v<T>) {
			if (_data.size() > old_size) {
				memset(static_cast<void *>(_data.data() + old_size), VECTOR_STANDIN_UNSET_BYTE, (_data.size() - old_size) * sizeof(T));
			}
		}
		return OK;
	}

	// Returns true when the element could not be added, as the engine's does.
	bool push_back(T p_elem) {
		try {
			_data.push_back(std::move(p_elem));
		} catch (const std::bad_alloc &) {
			ERR_FAIL_V_MSG(true, "Out of memory.");
		}
		return false;
	}

	void remove_at(Size p_index) { _data.erase(_data.begin() + p_index); }
	void set(Size p_index, const T &p_elem) { _data[size_t(p_index)] = p_elem; }
	const T &get(Size p_index) const { return _data[size_t(p_index)]; }
	const T &operator[](Size p_index) const { return _data[size_t(p_index)]; }

	typename std::vector<T>::const_iterator begin() const { return _data.begin(); }
	typename std::vector<T>::const_iterator end() const { return _data.end(); }

	bool operator==(const Vector<T> &p_other) const { return _data == p_other._data; }
	bool operator!=(const Vector<T> &p_other) const { return _data != p_other._data; }

	Vector() = default;
	Vector(std::initializer_list<T> p_init) :
			_data(p_init) {}
};
