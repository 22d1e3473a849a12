#include "alloc_fail.hpp"

#include <cstddef>
#include <new>

namespace {

bool counting = false;
std::int64_t fail_at = 0;
std::int64_t requested = 0;

}  // namespace

namespace mlq_test {

FailNthAllocation::FailNthAllocation(std::int64_t nth) {
    counting = true;
    fail_at = nth;
    requested = 0;
}

FailNthAllocation::~FailNthAllocation() {
    counting = false;
}

std::int64_t FailNthAllocation::requests() const {
    return requested;
}

bool FailNthAllocation::failed() const {
    return injected_failure_happened();
}

bool injected_failure_happened() {
    return counting && fail_at != 0 && requested >= fail_at;
}

}  // namespace mlq_test

// The replacement hands every request it does not fail to the ordinary operator new, so that
// the ordinary operator delete, and a sanitizer's bookkeeping, stay valid for what it returns.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    if (counting && ++requested == fail_at) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
