// Runs in a process of its own, in which nothing has served a job or set the dispatcher state
// before it: the only place where the state's starting values can be seen.
#include <gtest/gtest.h>

#include <cstdint>
#include <mlq/tiers.hpp>
#include <vector>

#include "sim/scenario.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/teardown.hpp"

namespace {

TEST(FreshProcess, DispatcherStartsAtClassOneLevelOneAndItsFirstRoundBeginsAboveLevelOne) {
    EXPECT_EQ(mlq::last_class, 1);
    EXPECT_EQ(mlq::last_level, 1);

    const mlq_ref::ClassesPtr classes{mlq::classes_build(3, 4)};
    ASSERT_NE(classes, nullptr);
    // Two jobs at each level of class 1; a job's id is its level * 10 + its place in the queue.
    std::vector<mlq::Job> jobs;
    jobs.reserve(6);
    for (std::int32_t level = 1; level <= 3; ++level) {
        for (std::int32_t place = 0; place < 2; ++place) {
            mlq::Job* job = &jobs.emplace_back(mlq::Job{level * 10 + place, -1});
            ASSERT_EQ(mlq::fifo_put(mlq::fifo_at(classes.get(), {1, level}), job), 0);
        }
    }
    for (const std::int32_t want : {20, 30, 10, 21, 31, 11}) {
        const mlq::Job* job = mlq::classes_dispatch(classes.get());
        ASSERT_NE(job, nullptr) << "expected job " << want;
        EXPECT_EQ(job->id, want);
        EXPECT_EQ(mlq::last_class, 1);
        EXPECT_EQ(mlq::last_level, want / 10);
    }
    EXPECT_EQ(mlq::classes_dispatch(classes.get()), nullptr);
}

}  // namespace
