// Marks the library's exported entry; everything else stays hidden.
#pragma once

#if defined(_WIN32)
#define QM_EXPORT __declspec(dllexport)
#else
#define QM_EXPORT __attribute__((visibility("default")))
#endif
