#include "tests/support/alloc_fail.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

mlq_test::FailNthAllocation* live = nullptr;
std::int64_t outstanding = 0;

// Fails the test that leaves a record of the library, the driver or the teardown unreleased.
// Memory that GoogleTest and the standard containers take comes from the C++ runtime, whose
// own calls to malloc are not wrapped, so only the project's records are counted.
class LeakCheck : public testing::EmptyTestEventListener {
  public:
    void OnTestStart(const testing::TestInfo& /*test*/) override {
        at_start_ = outstanding;
    }
    void OnTestEnd(const testing::TestInfo& /*test*/) override {
        // A shared library's allocations are not seen, but its records are freed here.
        if (!mlq_test::seam_reaches_library()) {
            return;
        }
        EXPECT_EQ(outstanding, at_start_)
            << "records allocated during the test were not released (or released twice)";
    }

  private:
    std::int64_t at_start_ = 0;
};

// Registered before main runs, so that every test of the binary is watched.
const bool leak_check_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    return true;
}();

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

std::int64_t live_allocations() {
    return outstanding;
}

bool seam_reaches_library() {
#ifdef MLQ_SHARED
    return false;
#else
    return true;
#endif
}

}  // namespace mlq_test

// The linker sends every call to malloc and free made from the test binary's own objects, the
// static library's among them, here, and the names with __real_ to the C library (or to a
// sanitizer's allocator, which replaces it).
// NOLINTBEGIN(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp)
extern "C" {
void* __real_malloc(std::size_t size);
void __real_free(void* block);

void* __wrap_malloc(std::size_t size) {
    if (live != nullptr && !live->grant()) {
        return nullptr;
    }
    void* block = __real_malloc(size);
    if (block != nullptr) {
        ++outstanding;
    }
    return block;
}

void __wrap_free(void* block) {
    if (block != nullptr) {
        --outstanding;
    }
    __real_free(block);
}
}
// NOLINTEND(bugprone-reserved-identifier, cert-dcl37-c, cert-dcl51-cpp)
