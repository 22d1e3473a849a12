#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "reference/script.hpp"
#include "sim/scenario.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/side_by_side.hpp"

namespace {

constexpr std::uint32_t seed_count = 4000;
constexpr std::size_t ops_per_script = 300;

// The bytes of one random script. Each seed leans its script toward puts or toward takes, so
// that some runs keep their queues full and others keep them nearly empty.
std::vector<std::uint8_t> random_script(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::bernoulli_distribution put(0.3 + 0.2 * (seed % 3));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 + ops_per_script);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(byte(random)));
    }
    for (std::size_t i = 0; i < ops_per_script; ++i) {
        // An operation's code is its top three bits: 0 to 4 put, 5 to 7 take (see decode).
        const int code = put(random) ? byte(random) % 5 : 5 + byte(random) % 3;
        bytes.push_back(static_cast<std::uint8_t>(code << 5 | (byte(random) & 31)));
    }
    return bytes;
}

// Replays one seed alone when MLQ_DIFF_SEED is set.
std::vector<std::uint32_t> seeds_to_run() {
    if (const char* one = std::getenv("MLQ_DIFF_SEED")) {
        return {static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10))};
    }
    std::vector<std::uint32_t> seeds;
    seeds.reserve(seed_count);
    for (std::uint32_t seed = 1; seed <= seed_count; ++seed) {
        seeds.push_back(seed);
    }
    return seeds;
}

TEST(Differential, LibraryAgreesWithModelOnRandomScripts) {
    std::size_t operations = 0;
    int mismatches = 0;
    for (const std::uint32_t seed : seeds_to_run()) {
        const std::vector<std::uint8_t> bytes = random_script(seed);
        const mlq_ref::Script script = mlq_ref::decode(bytes.data(), bytes.size());
        operations += script.ops.size();
        if (const auto mismatch = mlq_ref::run_side_by_side(script)) {
            ADD_FAILURE() << "seed " << seed << ", step " << mismatch->step << ": "
                          << mismatch->what << "\n  replay with MLQ_DIFF_SEED=" << seed;
            if (++mismatches == 5) {
                break;
            }
        }
    }
    if (std::getenv("MLQ_DIFF_SEED") == nullptr) {
        EXPECT_GE(operations, 1'000'000U);
    }
}

// A random scenario of the lab: small queues and few levels, so that queues fill, routes name
// levels that are not there and classes interrupt each other's turns.
struct RandomScenario {
    std::vector<mlq::JobSpec> jobs;
    mlq::Scenario scenario;
};

RandomScenario random_scenario(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return static_cast<std::int32_t>(std::uniform_int_distribution<int>(low, high)(random));
    };
    RandomScenario made{
        {}, {between(-1, 5), between(1, 5), between(1, 120), between(1, 4), nullptr, 0}};
    const std::int32_t items = between(1, 10);
    for (std::int32_t i = 0; i < items; ++i) {
        if (between(0, 9) < 7) {
            made.jobs.push_back({between(-1, 5), 0, 0});
        } else {
            made.jobs.push_back({-1, between(1, 4), between(1, made.scenario.level_count)});
        }
    }
    made.scenario.jobs = made.jobs.data();
    made.scenario.job_count = items;
    return made;
}

class DifferentialRule : public testing::TestWithParam<mlq::Rule> {};

// Each tick's account of why (the refusal's reason; the memory, the new turn and the step that
// chose the level) against the model's own, which it keeps as it follows the rule, under each
// rule.
TEST_P(DifferentialRule, TickReasonsAgreeWithModelOnRandomScenarios) {
    int mismatches = 0;
    for (const std::uint32_t seed : seeds_to_run()) {
        const RandomScenario made = random_scenario(seed);
        if (const auto mismatch = mlq_ref::play_side_by_side(made.scenario, GetParam())) {
            ADD_FAILURE() << "seed " << seed << ", tick " << mismatch->step << ": "
                          << mismatch->what << "\n  replay with MLQ_DIFF_SEED=" << seed;
            if (++mismatches == 5) {
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DifferentialRule,
                         testing::Values(mlq::Rule::reset, mlq::Rule::per_class, mlq::Rule::lowest,
                                         mlq::Rule::oldest),
                         [](const testing::TestParamInfo<mlq::Rule>& rule) {
                             std::string name(mlq::rule_name(rule.param));
                             std::erase(name, '-');
                             return name;
                         });

// A script whose every outcome is worked out by hand from the rule, so that a fault shared by
// the library and the model still fails. Job n is the job of operation n.
TEST(Differential, HandWrittenScriptGivesTheWorkedAnswers) {
    using mlq_ref::Op;
    using mlq_ref::OpKind;
    using mlq_ref::StepResult;
    const mlq_ref::Script script{
        3,
        2,
        1,
        1,
        {Op{OpKind::classes_put, 1, 0}, Op{OpKind::classes_put, 1, 0},
         Op{OpKind::classes_put, 1, 0}, Op{OpKind::fifo_put, 1, 2}, Op{OpKind::fifo_put, 4, 3},
         Op{OpKind::fifo_put, 4, 4}, Op{OpKind::classes_dispatch, 0, 0},
         Op{OpKind::levels_take, 4, 0}, Op{OpKind::classes_put, 4, 0}}};
    const std::vector<StepResult> want{
        {0, 1, 1},   // 1: kind 1 goes to class 1 level 1
        {0, 1, 1},   // 2: the same queue, now holding two
        {-1, 1, 1},  // 3: refused, that queue is full at capacity 2
        {0, 1, 1},   // 4: placed in class 1 level 2
        {0, 1, 1},   // 5: placed in class 4 level 3
        {-1, 1, 1},  // 6: class 4 has no level 4
        {4, 1, 2},   // 7: class 1 is served; the round starts above level 1, at level 2
        {5, 1, 2},   // 8: levels_take on class 4 leaves the dispatcher alone
        {-1, 1, 2},  // 9: kind 4 has no route
        {1, 1, 1},   // drain: nothing above level 2, so round to level 1, oldest first
        {2, 1, 1},   // drain: level 1 again, the class's only non-empty level
        {-1, 1, 1},  // drain: empty, the state stays
    };
    std::vector<StepResult> got;
    EXPECT_EQ(mlq_ref::run_side_by_side(script, nullptr, &got), std::nullopt);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t step = 0; step < want.size(); ++step) {
        EXPECT_EQ(got[step].outcome, want[step].outcome) << "step " << step + 1;
        EXPECT_EQ(got[step].last_class, want[step].last_class) << "step " << step + 1;
        EXPECT_EQ(got[step].last_level, want[step].last_level) << "step " << step + 1;
    }
}

// A series of puts and dispatches on the run's shape, with each nothrow allocation failing in
// turn until the series runs through without a failure. The runner checks, at every step,
// that a put which could not allocate refused and changed nothing, that the rest went on as
// the model says, and that every accepted job came out exactly once.
TEST(AllocationFailure, EveryFailurePointKeepsTheHierarchySound) {
    MLQ_SKIP_WITHOUT_SEAM();
    mlq_ref::Script script{3, 4, 1, 1, {}};
    for (std::int32_t i = 0; i < 60; ++i) {
        script.ops.push_back({mlq_ref::OpKind::classes_put, i % 5, 0});
        if (i % 3 == 0) {
            script.ops.push_back({mlq_ref::OpKind::fifo_put, i % 4 + 1, i % 3 + 1});
        }
        if (i % 4 == 3) {
            script.ops.push_back({mlq_ref::OpKind::classes_dispatch, 0, 0});
        }
    }
    std::int64_t nth = 1;
    for (;; ++nth) {
        const mlq_test::FailNthAllocation failure{nth};
        const auto mismatch =
            mlq_ref::run_side_by_side(script, mlq_test::injected_failure_happened);
        EXPECT_EQ(mismatch, std::nullopt)
            << "allocation " << nth << " fails: step " << mismatch->step << ": " << mismatch->what;
        if (!failure.failed()) {
            break;
        }
    }
    // The build alone makes 28 records; the series must have reached well past it.
    EXPECT_GT(nth, 40);
}

}  // namespace
