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
    FailNthAllocation(FailNthAllocation&&) = delete;
    FailNthAllocation& operator=(FailNthAllocation&&) = delete;

    // The number of nothrow allocations requested so far, the failed one included.
    [[nodiscard]] std::int64_t requests() const {
        return requested_;
    }
    // Whether the chosen request has come and been refused.
    [[nodiscard]] bool failed() const {
        return fail_at_ != 0 && requested_ >= fail_at_;
    }
    // Counts one request; false when it is the one to fail.
    bool grant();

  private:
    std::int64_t fail_at_;
    std::int64_t requested_ = 0;
};

// Whether the chosen request of the live FailNthAllocation has come and been refused; false
// when none is alive.
bool injected_failure_happened();

}  // namespace mlq_test
