#include "alloc_fail.hpp"

#include <cstddef>
#include <new>

namespace {

mlq_test::FailNthAllocation* live = nullptr;

}  // namespace

namespace mlq_test {

FailNthAllocation::FailNthAllocation(std::int64_t nth) : fail_at_(nth) {
    live = this;
}

FailNthAllocation::~FailNthAllocation() {
    live = nullptr;
}

bool FailNthAllocation::grant() {
    return ++requested_ != fail_at_;
}

bool injected_failure_happened() {
    return live != nullptr && live->failed();
}

}  // namespace mlq_test

// The replacement hands every request it does not fail to the ordinary operator new, so that
// the ordinary operator delete, and a sanitizer's bookkeeping, stay valid for what it returns.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    if (live != nullptr && !live->grant()) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
