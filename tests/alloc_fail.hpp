#pragma once

#include <cstdint>

namespace mlq_test {

// The test binary replaces the nothrow form of operator new, which is how the library and the
// driver allocate, so that a test can make one chosen request fail.

// While alive, counts the nothrow allocations made from its construction on and makes the
// `nth` of them (1 for the first) return nullptr; 0 fails none. Only one may be alive at a time.
class FailNthAllocation {
  public:
    explicit FailNthAllocation(std::int64_t nth);
    ~FailNthAllocation();
    FailNthAllocation(const FailNthAllocation&) = delete;
    FailNthAllocation& operator=(const FailNthAllocation&) = delete;

    // The number of nothrow allocations requested so far, the failed one included.
    [[nodiscard]] std::int64_t requests() const;
    // Whether the chosen request has come and been refused.
    [[nodiscard]] bool failed() const;
};

// Whether the chosen request of the live FailNthAllocation has come and been refused; false
// when none is alive.
bool injected_failure_happened();

}  // namespace mlq_test
