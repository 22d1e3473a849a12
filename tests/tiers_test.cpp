/*
 * Tests the class and level hierarchy: how it is built, also when allocations fail, how a job's
 * kind picks its queue, how a level list works alone, and how dispatches choose. Most tests build
 * a hierarchy, fill some queues and compare the contents by job pointer or the dispatched jobs by
 * id. The jobs belong to the tests, and the smart pointers free only the hierarchy around them.
 * The dispatcher state is global and outlives a test, so tests that depend on it set it
 * themselves.
 */
#include <mlq/tiers.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

#include "sim/scenario.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/teardown.hpp"

namespace {

using mlq::Job;
using mlq_ref::ClassesPtr;
using mlq_ref::LevelsPtr;

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// Checks a level list: numbered 1 to level_count in order, each an empty queue of its own.
void expect_levels(const mlq::LevelNode* levels, std::int32_t level_count, std::int32_t capacity,
                   std::set<const mlq::Fifo*>& seen) {
    // `seen` comes from the caller and may already hold the queues of other classes, so sharing is
    // noticed across lists as well as within one.
    std::int32_t number = 0;
    for (const mlq::LevelNode* level = levels; level != nullptr; level = level->next) {
        ++number;
        EXPECT_EQ(level->number, number);
        // Guards the reads below. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_NE(level->fifo, nullptr);
        EXPECT_EQ(level->fifo->head, nullptr);
        EXPECT_EQ(level->fifo->capacity, capacity);
        // insert() gives false in `second` when the queue's address is already in the set.
        EXPECT_TRUE(seen.insert(level->fifo).second) << "a queue is shared";
    }
    // Catches a list that is too short or too long; a null list counts as 0 levels.
    EXPECT_EQ(number, level_count);
}

// Checks a whole hierarchy: four classes numbered 1 to 4, each with a level list of its own.
void expect_hierarchy(const mlq::ClassNode* classes, std::int32_t level_count,
                      std::int32_t capacity) {
    // One set serves all the classes, so two classes that share a queue are caught.
    std::set<const mlq::Fifo*> seen;
    std::int32_t number = 0;
    for (const mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        ++number;
        EXPECT_EQ(node->number, number);
        expect_levels(node->levels, level_count, capacity, seen);
    }
    EXPECT_EQ(number, 4);
    // Three levels make 12 distinct queues. level_count must not be negative here, as the product
    // is converted to an unsigned size.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(4 * level_count));
}

TEST(TiersBuild, RunShapeIsFourClassesOfThreeEmptyLevels) {
    const ClassesPtr classes{mlq::classes_build(3, 4)};
    ASSERT_NE(classes, nullptr);
    expect_hierarchy(classes.get(), 3, 4);
}

TEST(TiersBuild, ArgumentsPassUnchangedToEveryClass) {
    struct Shape {
        std::int32_t level_count;
        std::int32_t capacity;
    };
    // Capacities 0 and -1 are included because the builder is expected to store the value as
    // given, without rejecting or adjusting it.
    for (const Shape shape : {Shape{1, 0}, Shape{2, -1}, Shape{5, 7}}) {
        SCOPED_TRACE(testing::Message() << shape.level_count << " levels of " << shape.capacity);
        const ClassesPtr classes{mlq::classes_build(shape.level_count, shape.capacity)};
        ASSERT_NE(classes, nullptr);
        expect_hierarchy(classes.get(), shape.level_count, shape.capacity);
    }
}

TEST(TiersBuild, NoLevelsGivesEmptyListsThatRefuseEverything) {
    for (const std::int32_t level_count : {0, -1, int_min}) {
        SCOPED_TRACE(testing::Message() << "level_count " << level_count);
        // Here nullptr is the empty list and not a sign of failure; the hierarchy below must still
        // be built, with four classes.
        EXPECT_EQ(mlq::levels_build(level_count, 4), nullptr);

        const ClassesPtr classes{mlq::classes_build(level_count, 4)};
        ASSERT_NE(classes, nullptr);
        // Passes 0 and not level_count: a negative count also means no levels, and 4 * int_min
        // would overflow.
        expect_hierarchy(classes.get(), 0, 4);
        // Kinds 0 to 3 have a route and kind 4 has none, yet all are refused because the level
        // they would go to does not exist.
        for (std::int32_t kind = 0; kind <= 4; ++kind) {
            Job job{kind, kind};
            EXPECT_EQ(mlq::classes_put(classes.get(), &job), -1);
        }
        // A state other than (1, 1), so that a dispatcher that resets to that state is told apart
        // from one that leaves it alone.
        mlq_test::set_dispatcher_state(3, 2);
        EXPECT_EQ(mlq::classes_dispatch(classes.get()), nullptr);
        EXPECT_EQ(mlq::last_class, 3);
        EXPECT_EQ(mlq::last_level, 2);
        EXPECT_EQ(mlq::levels_take(nullptr), nullptr);
    }
}

// Fails each allocation of a build in turn, for both builders and several shapes: the builder
// must hand back nullptr, with what it had made released, or a complete result, never a
// partial one. A one-level build shows whether the failure of its only level is noticed.
struct BuildShape {
    // Names the row in the test's output.
    std::string_view name;
    std::int32_t level_count;
    std::int32_t capacity;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name with it in place of
// the raw bytes.
void PrintTo(const BuildShape& shape, std::ostream* out) {
    *out << shape.name;
}

class TiersBuildUnderMemoryFailure : public testing::TestWithParam<BuildShape> {};

TEST_P(TiersBuildUnderMemoryFailure, ClassesBuildGivesNullOrWholeHierarchy) {
    MLQ_SKIP_WITHOUT_SEAM();
    const BuildShape& shape = GetParam();
    // Moves the failure one allocation further on each pass. If a build makes 5 allocations,
    // passes 1 to 5 must give nullptr; on pass 6 nothing fails, the result must be whole and the
    // loop ends.
    for (std::int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        // Must exist before the build starts, so that its count covers the build's first
        // allocation.
        const mlq_test::FailNthAllocation failure{nth};
        const ClassesPtr classes{mlq::classes_build(shape.level_count, shape.capacity)};
        // Asks whether the failure really happened and not whether the result is null, so a build
        // that gives nullptr for no reason fails the test.
        if (!failure.failed()) {
            ASSERT_NE(classes, nullptr);
            expect_hierarchy(classes.get(), shape.level_count, shape.capacity);
            break;
        }
        // A builder that overlooked the failure and returned a partial hierarchy is caught here.
        EXPECT_EQ(classes, nullptr);
    }
}

TEST_P(TiersBuildUnderMemoryFailure, LevelsBuildGivesNullOrWholeList) {
    MLQ_SKIP_WITHOUT_SEAM();
    const BuildShape& shape = GetParam();
    for (std::int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        const mlq_test::FailNthAllocation failure{nth};
        const LevelsPtr levels{mlq::levels_build(shape.level_count, shape.capacity)};
        // Needs no separate null check: expect_levels would count 0 levels in a null list and
        // report the difference.
        if (!failure.failed()) {
            std::set<const mlq::Fifo*> seen;
            expect_levels(levels.get(), shape.level_count, shape.capacity, seen);
            break;
        }
        EXPECT_EQ(levels, nullptr);
    }
}

// The rows with capacity 0 and -1 show that a queue with no room is still built, and that its
// failed allocation is still noticed.
INSTANTIATE_TEST_SUITE_P(Shapes, TiersBuildUnderMemoryFailure,
                         testing::Values(BuildShape{"OneLevel", 1, 4},
                                         BuildShape{"ThreeLevels", 3, 4},
                                         BuildShape{"CapacityZero", 3, 0},
                                         BuildShape{"OneLevelCapacityMinusOne", 1, -1}),
                         mlq_test::RowName{});

// A kind with the priority and class expected for it; 0 in both means that the kind has no route.
struct Route {
    std::int32_t kind;
    std::int32_t priority;
    std::int32_t class_number;
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << "kind " << route.kind;
}

class TiersRouting : public testing::TestWithParam<Route> {};

TEST_P(TiersRouting, KindDecidesTheQueue) {
    const Route& route = GetParam();
    Job job{7, route.kind};
    EXPECT_EQ(mlq::job_priority(&job), route.priority);
    EXPECT_EQ(mlq::job_class(&job), route.class_number);

    const ClassesPtr classes{mlq::classes_build(3, 4)};
    ASSERT_NE(classes, nullptr);
    const bool routed = route.priority != 0 && route.class_number != 0;
    // With no route the put must refuse, although every queue is empty and has room.
    EXPECT_EQ(mlq::classes_put(classes.get(), &job), routed ? 0 : -1);
    // Looks at all 12 queues, so a job stored twice or in the wrong place is noticed. Kind 2 has
    // priority 2 and class 3, so only class 3 level 2 may hold the job.
    for (std::int32_t c = 1; c <= 4; ++c) {
        for (std::int32_t l = 1; l <= 3; ++l) {
            const bool here = routed && c == route.class_number && l == route.priority;
            EXPECT_EQ(mlq_ref::queued(mlq::fifo_at(classes.get(), {c, l})),
                      here ? std::vector<const Job*>{&job} : std::vector<const Job*>{})
                << "class " << c << " level " << l;
        }
    }
}

// Kinds 0 and 3 share class 2 but differ in level, which shows that class and priority are decided
// separately. The numbers just outside 0 to 3 and both ends of the integer range have no route.
INSTANTIATE_TEST_SUITE_P(Table, TiersRouting,
                         testing::Values(Route{0, 2, 2}, Route{1, 1, 1}, Route{2, 2, 3},
                                         Route{3, 1, 2}, Route{4, 0, 0}, Route{5, 0, 0},
                                         Route{7, 0, 0}, Route{-1, 0, 0}, Route{-2, 0, 0},
                                         Route{int_min, 0, 0}, Route{int_max, 0, 0}));

TEST(TiersPut, FullQueueRefusesAndOthersStillAccept) {
    const ClassesPtr classes{mlq::classes_build(3, 4)};
    ASSERT_NE(classes, nullptr);
    std::vector<Job> jobs(6, Job{0, 1});  // kind 1: class 1, level 1
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mlq::classes_put(classes.get(), &jobs[i]), 0);
    }
    // The fifth job meets a queue filled to its capacity of 4. The size check that follows shows
    // that the refusal left the queue as it was.
    EXPECT_EQ(mlq::classes_put(classes.get(), &jobs[4]), -1);
    EXPECT_EQ(mlq_ref::queued(mlq::fifo_at(classes.get(), {1, 1})).size(), 4U);
    Job other{0, 3};  // class 2, level 1: a queue of its own, with room
    EXPECT_EQ(mlq::classes_put(classes.get(), &other), 0);
}

TEST(TiersPut, LevelsPutRoutesByPriorityOnly) {
    // Capacity 1 lets a single job fill a level, so the second offer of `first` below is refused
    // for lack of room.
    const LevelsPtr levels{mlq::levels_build(2, 1)};
    ASSERT_NE(levels, nullptr);
    Job second{0, 2};  // priority 2 (its class does not matter to a level list)
    Job first{1, 3};   // priority 1
    Job unrouted{2, 4};
    EXPECT_EQ(mlq::levels_put(levels.get(), &second), 0);
    EXPECT_EQ(mlq::levels_put(levels.get(), &first), 0);
    EXPECT_EQ(mlq::levels_put(levels.get(), &unrouted), -1);
    EXPECT_EQ(mlq::levels_put(levels.get(), &first), -1);  // level 1 is full at capacity 1
    // Compares whole contents, so it also shows that the refused second offer did not add the same
    // pointer again.
    EXPECT_EQ(mlq_ref::queued(levels->fifo), std::vector<const Job*>{&first});
    EXPECT_EQ(mlq_ref::queued(levels->next->fifo), std::vector<const Job*>{&second});
    // A null list is the empty list, which has no level to put into.
    EXPECT_EQ(mlq::levels_put(nullptr, &first), -1);
}

TEST(TiersTake, LevelsTakeServesStrictPriorityAndLeavesDispatcherAlone) {
    const LevelsPtr levels{mlq::levels_build(3, 4)};
    ASSERT_NE(levels, nullptr);
    mlq::Fifo* level2 = levels->next->fifo;
    mlq::Fifo* level3 = levels->next->next->fifo;
    Job a{0, 0};
    Job b{1, 0};
    Job c{2, 0};
    // Level 3 is filled before level 2, so `c` coming out first shows that the level decides and
    // not the time of arrival. `a` before `b` then shows first-in, first-out order within a level.
    ASSERT_EQ(mlq::fifo_put(level3, &a), 0);
    ASSERT_EQ(mlq::fifo_put(level3, &b), 0);
    ASSERT_EQ(mlq::fifo_put(level2, &c), 0);
    // Set so that the checks at the end can tell that levels_take, unlike a dispatch, does not
    // record what it served.
    mlq_test::set_dispatcher_state(2, 3);
    EXPECT_EQ(mlq::levels_take(levels.get()), &c);
    EXPECT_EQ(mlq::levels_take(levels.get()), &a);
    EXPECT_EQ(mlq::levels_take(levels.get()), &b);
    EXPECT_EQ(mlq::levels_take(levels.get()), nullptr);
    EXPECT_EQ(mlq::last_class, 2);
    EXPECT_EQ(mlq::last_level, 3);
}

// A dispatch scenario: the dispatcher state to start from, the jobs to place straight into
// chosen queues, and what successive dispatches must hand out. A placed job's id is
// class * 100 + level * 10 + its place in its queue, so the id tells where it came from.
struct Load {
    // Places `count` jobs in one queue. A count above the test's capacity of 4 would make the
    // loading itself fail.
    std::int32_t class_number;
    std::int32_t level;
    std::int32_t count;
};
// What one dispatch hands out, with the dispatcher state expected right after it.
struct Served {
    std::int32_t id;  // -1 for nullptr
    std::int32_t last_class;
    std::int32_t last_level;
};
struct DispatchCase {
    std::string_view name;
    std::int32_t start_class;
    std::int32_t start_level;
    std::vector<Load> loads;
    std::vector<Served> served;
};

void PrintTo(const DispatchCase& row, std::ostream* out) {
    *out << row.name;
}

class TiersDispatch : public testing::TestWithParam<DispatchCase> {};

// Checks the state after each dispatch as well as the job, because the next choice starts from
// that state.
TEST_P(TiersDispatch, ServesInOrderAndTracksState) {
    const DispatchCase& row = GetParam();
    const ClassesPtr classes{mlq::classes_build(3, 4)};
    ASSERT_NE(classes, nullptr);
    std::vector<Job> jobs;
    // The queues keep pointers into this vector, so it must not reallocate while it is filled. 48
    // is enough for 4 classes of 3 levels with 4 jobs each.
    jobs.reserve(48);
    for (const Load& load : row.loads) {
        for (std::int32_t i = 0; i < load.count; ++i) {
            // The load {1, 3, 2} gives ids 130 and 131. The kind is 0 throughout and has no
            // effect, as the jobs are put straight into a queue.
            jobs.push_back(Job{load.class_number * 100 + load.level * 10 + i, 0});
            ASSERT_EQ(mlq::fifo_put(mlq::fifo_at(classes.get(), {load.class_number, load.level}),
                                    &jobs.back()),
                      0);
        }
    }
    // Set after loading and just before the first dispatch, so the row's starting state is what
    // that dispatch sees.
    mlq_test::set_dispatcher_state(row.start_class, row.start_level);
    for (std::size_t step = 0; step < row.served.size(); ++step) {
        SCOPED_TRACE(testing::Message() << "dispatch " << step);
        const Served& want = row.served[step];
        const Job* job = mlq::classes_dispatch(classes.get());
        EXPECT_EQ(job == nullptr ? -1 : job->id, want.id);
        EXPECT_EQ(mlq::last_class, want.last_class);
        EXPECT_EQ(mlq::last_level, want.last_level);
    }
}

// The lowest-numbered class with jobs goes first; within it the search starts above the remembered
// level and wraps to the lowest non-empty one. From (1, 1) with all three levels filled, the order
// is 120, 130, then 110 by wrapping. A change of class counts as remembering level 1, so from (2,
// 3) class 1 gives 120 and not 110. A remembered level 7 has nothing above it and wraps to 120,
// while -5 lies below level 1 and gives 110. A dispatch that finds nothing leaves the state as it
// was.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, TiersDispatch,
    testing::Values(
        DispatchCase{"FreshRoundRobinStartsAboveLevelOne",
                     1,
                     1,
                     {{1, 1, 2}, {1, 2, 2}, {1, 3, 2}},
                     {{120, 1, 2},
                      {130, 1, 3},
                      {110, 1, 1},
                      {121, 1, 2},
                      {131, 1, 3},
                      {111, 1, 1},
                      {-1, 1, 1}}},
        DispatchCase{"FreshLevelOneOnly", 1, 1, {{1, 1, 2}}, {{110, 1, 1}, {111, 1, 1}}},
        DispatchCase{"WrapsToLowestNonEmpty",
                     1,
                     3,
                     {{1, 1, 2}, {1, 3, 2}},
                     {{110, 1, 1}, {130, 1, 3}, {111, 1, 1}, {131, 1, 3}}},
        DispatchCase{"WrapChoosesSameLevel", 1, 2, {{1, 2, 2}}, {{120, 1, 2}, {121, 1, 2}}},
        DispatchCase{"SkipsEmptyLevels",
                     1,
                     1,
                     {{1, 1, 1}, {1, 3, 2}},
                     {{130, 1, 3}, {110, 1, 1}, {131, 1, 3}}},
        DispatchCase{"ChangeOfClassRestartsFromLevelOne",
                     1,
                     1,
                     {{2, 1, 1}, {2, 2, 1}},
                     {{220, 2, 2}, {210, 2, 1}, {-1, 2, 1}}},
        DispatchCase{"ChangeOfClassForgetsLevel",
                     2,
                     3,
                     {{1, 1, 1}, {1, 2, 1}, {1, 3, 1}},
                     {{120, 1, 2}, {130, 1, 3}, {110, 1, 1}}},
        DispatchCase{"StrictClassPrecedence",
                     1,
                     1,
                     {{4, 1, 1}, {3, 2, 1}, {2, 1, 1}, {1, 3, 1}, {1, 1, 1}},
                     {{130, 1, 3}, {110, 1, 1}, {210, 2, 1}, {320, 3, 2}, {410, 4, 1}, {-1, 4, 1}}},
        DispatchCase{"LevelStateBeyondListWraps", 1, 7, {{1, 2, 1}, {1, 3, 1}}, {{120, 1, 2}}},
        DispatchCase{"LevelStateComparedSigned", 1, -5, {{1, 1, 1}, {1, 2, 1}}, {{110, 1, 1}}},
        DispatchCase{"EmptyHierarchyKeepsState", 3, 2, {}, {{-1, 3, 2}, {-1, 3, 2}}}),
    mlq_test::RowName{});

}  // namespace
