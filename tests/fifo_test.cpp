#include <mlq/fifo.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <mlq/job.hpp>
#include "tests/support/alloc_fail.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/teardown.hpp"

namespace {

using mlq::Job;
using mlq_ref::FifoPtr;

// One row: a queue of the given capacity and a script of operations on it, each with the
// outcome it must have. 'a' puts the next job and expects it accepted, 'r' expects it
// refused; 't' takes and expects the oldest job still queued, 'e' takes and expects nullptr.
struct FifoCase {
    std::string_view name;
    std::int32_t capacity;
    std::string script;
};

void PrintTo(const FifoCase& row, std::ostream* out) {
    *out << row.name;
}

class FifoContract : public testing::TestWithParam<FifoCase> {};

TEST_P(FifoContract, FollowsScript) {
    const FifoCase& row = GetParam();
    FifoPtr fifo{mlq::fifo_create(row.capacity)};
    ASSERT_NE(fifo, nullptr);
    EXPECT_EQ(fifo->head, nullptr);
    EXPECT_EQ(fifo->capacity, row.capacity);

    std::vector<Job> jobs(static_cast<std::size_t>(std::count_if(
        row.script.begin(), row.script.end(), [](char op) { return op == 'a' || op == 'r'; })));
    std::size_t next_job = 0;
    std::deque<const Job*> expected;  // what the queue must hold, oldest first
    for (std::size_t step = 0; step < row.script.size(); ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step << " '" << row.script[step] << "'");
        switch (row.script[step]) {
            case 'a':
            case 'r': {
                Job* job = &jobs.at(next_job++);
                const bool accept = row.script[step] == 'a';
                EXPECT_EQ(mlq::fifo_put(fifo.get(), job), accept ? 0 : -1);
                if (accept) {
                    expected.push_back(job);
                }
                break;
            }
            case 't':
                ASSERT_FALSE(expected.empty()) << "bad script";
                EXPECT_EQ(mlq::fifo_take(fifo.get()), expected.front());
                expected.pop_front();
                break;
            case 'e':
                EXPECT_EQ(mlq::fifo_take(fifo.get()), nullptr);
                break;
            default:
                FAIL() << "bad script";
        }
        // Once the queue holds other than it must, every later step would only repeat that.
        ASSERT_EQ(mlq_ref::queued(fifo.get()),
                  std::vector<const Job*>(expected.begin(), expected.end()));
    }
    EXPECT_EQ(fifo->capacity, row.capacity);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FifoContract,
    testing::Values(FifoCase{"FullAtCapacity", 4, "aaaarr"},
                    FifoCase{"RoomAgainAfterTake", 4, "aaaartar"},
                    FifoCase{"CapacityOneAlternates", 1, "artartar"},
                    FifoCase{"CapacityZeroRefusesAll", 0, "rrre"},
                    FifoCase{"NegativeCapacityNeverFull", -1, "aaaaaaaaaatttttttttte"},
                    FifoCase{"TakesInPutOrder", 3, "aaattte"},
                    FifoCase{"EmptyTakeLeavesUsable", 2, "eeateate"},
                    FifoCase{"InterleavedKeepsOrder", 3, "aatatattee"},
                    // Longer than 8 bits can count: a length kept in 8 bits never reaches
                    // 300, and a signed one comes round to -1 after 255 links.
                    FifoCase{"LongFullAtCapacity", 300,
                             std::string(300, 'a') + "r" + std::string(300, 't') + "e"},
                    FifoCase{"LongNegativeCapacityNeverFull", -1,
                             std::string(301, 'a') + std::string(301, 't') + "e"}),
    mlq_test::RowName{});

TEST(FifoNull, PutRefusesAndTakeGivesNothing) {
    Job job{};
    EXPECT_EQ(mlq::fifo_put(nullptr, &job), -1);
    EXPECT_EQ(mlq::fifo_take(nullptr), nullptr);
}

TEST(FifoMemory, CreateReportsExhaustion) {
    MLQ_SKIP_WITHOUT_SEAM();
    const mlq_test::FailNthAllocation failure{1};
    EXPECT_EQ(mlq::fifo_create(4), nullptr);
    EXPECT_TRUE(failure.failed());
}

TEST(FifoMemory, PutThatCannotAllocateRefusesAndLeavesQueueUnchanged) {
    MLQ_SKIP_WITHOUT_SEAM();
    FifoPtr fifo{mlq::fifo_create(4)};
    ASSERT_NE(fifo, nullptr);
    std::array<Job, 3> jobs{};
    ASSERT_EQ(mlq::fifo_put(fifo.get(), jobs.data()), 0);
    ASSERT_EQ(mlq::fifo_put(fifo.get(), &jobs[1]), 0);
    {
        const mlq_test::FailNthAllocation failure{1};
        EXPECT_EQ(mlq::fifo_put(fifo.get(), &jobs[2]), -1);
        EXPECT_TRUE(failure.failed());
    }
    EXPECT_EQ(mlq_ref::queued(fifo.get()), (std::vector<const Job*>{jobs.data(), &jobs[1]}));
    // The failure cost no room: the queue takes the job once memory is back.
    EXPECT_EQ(mlq::fifo_put(fifo.get(), &jobs[2]), 0);
    EXPECT_EQ(mlq::fifo_take(fifo.get()), jobs.data());
    EXPECT_EQ(mlq::fifo_take(fifo.get()), &jobs[1]);
    EXPECT_EQ(mlq::fifo_take(fifo.get()), &jobs[2]);
    EXPECT_EQ(mlq::fifo_take(fifo.get()), nullptr);
}

}  // namespace
