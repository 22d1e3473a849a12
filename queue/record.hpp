#pragma once

// The library's records are plain, trivially copyable structs. They are made with std::malloc
// and placement new and released with std::free, so that nothing in the library calls the C++
// runtime's allocation functions: a program built on it needs the C library alone.

#include <cstdlib>
#include <new>
#include <type_traits>

// Two namespaces, not mlq::detail: the library is C++11, and the driver includes this too.
namespace mlq {  // NOLINT(modernize-concat-nested-namespaces)
namespace detail {

// A new record holding `fields`, in order, or nullptr when memory is exhausted.
template <class Record, class... Fields>
Record* make_record(Fields... fields) {
    static_assert(
        std::is_trivially_copyable<Record>::value && std::is_trivially_destructible<Record>::value,
        "a record is released with std::free, so it must need no destructor");
    void* memory = std::malloc(sizeof(Record));
    return memory == nullptr ? nullptr : new (memory) Record{fields...};
}

// Releases a record that make_record made; nullptr is allowed.
inline void release_record(void* record) {
    std::free(record);
}

}  // namespace detail
}  // namespace mlq
