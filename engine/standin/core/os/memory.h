#pragma once

// Stand-in for the engine's allocator entry points.

#include <new>

#define memnew(m_class) (new m_class)

template <typename T>
void memdelete(T *p_class) {
	delete p_class;
}
