#pragma once

// MLQ_API marks the library's interface. Where mlq is a shared library, MLQ_SHARED is defined
// for the library and for everything that uses it, and only what MLQ_API marks is exported.
// Where it is a static library, MLQ_API marks nothing: the library is built with hidden
// visibility, so that a shared object which links it in keeps mlq's symbols to itself.
#if defined(MLQ_SHARED) && (defined(__GNUC__) || defined(__clang__))
#define MLQ_API __attribute__((visibility("default")))
#else
#define MLQ_API
#endif
