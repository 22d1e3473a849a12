#pragma once

#include <cstdint>

namespace mlq_test {

// The test binary is linked with malloc and free wrapped (the linker's --wrap), which is how the
// library and the driver allocate and release their records. Through that seam a test can make
// one chosen request fail, and every test has the records still live when it ends counted: one
// that was not released fails the test, with or without a sanitizer.

// While alive, counts the allocations made from its construction on and makes the `nth` of
// them (1 for the first) return nullptr; 0 fails none. Only one may be alive at a time.
class FailNthAllocation {
  public:
    explicit FailNthAllocation(std::int64_t nth);
    ~FailNthAllocation();
    FailNthAllocation(const FailNthAllocation&) = delete;
    FailNthAllocation& operator=(const FailNthAllocation&) = delete;
    FailNthAllocation(FailNthAllocation&&) = delete;
    FailNthAllocation& operator=(FailNthAllocation&&) = delete;

    // The number of allocations requested so far, the failed one included.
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

// The blocks that went through the seam and have not been released yet.
std::int64_t live_allocations();

// Whether the seam sees the library's allocations: not when the library is a shared one, whose
// own calls to malloc the test binary's link cannot wrap.
bool seam_reaches_library();

}  // namespace mlq_test

// Skips the calling test where the seam cannot reach the library. A macro, since GTEST_SKIP
// returns from the test that it is written in.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define MLQ_SKIP_WITHOUT_SEAM()                                                          \
    if (!mlq_test::seam_reaches_library()) {                                             \
        GTEST_SKIP() << "the library is shared: its allocations cannot be made to fail"; \
    }
