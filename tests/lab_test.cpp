// mlqlab's writers against the recorded run: for a table of scenarios, the report, the tick
// table and the figures that mlqlab writes are made anew here from the ticks as the recorder saw
// them, each by its own plain rule, and must agree byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lab/options.hpp"
#include "lab/picture/picture.hpp"
#include "lab/record/reason.hpp"
#include "lab/tables/tables.hpp"
#include "sim/report.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/run_record.hpp"
#include "tests/support/side_by_side.hpp"
#include "tests/support/teardown.hpp"

namespace {

using mlq::JobSpec;
using mlq_doc::TickRecord;

struct LabCase {
    std::string_view name;
    std::int32_t capacity;
    std::int32_t level_count;
    std::int32_t tick_count;
    std::int32_t serve_every;
    std::vector<JobSpec> jobs;
};

void PrintTo(const LabCase& row, std::ostream* out) {
    *out << row.name;
}

mlq::Scenario scenario_of(const LabCase& row) {
    return mlq::Scenario{row.capacity,    row.level_count,
                         row.tick_count,  row.serve_every,
                         row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
}

constexpr JobSpec kind(std::int32_t k) {
    return JobSpec{k, 0, 0};
}
constexpr JobSpec straight(std::int32_t c, std::int32_t l) {
    return JobSpec{-1, c, l};
}

using mlq_test::written;

const auto markdown_table = mlq_test::in_format(mlq::write_table, mlq::TableFormat::markdown);
const auto markdown_figures = mlq_test::in_format(mlq::write_figures, mlq::TableFormat::markdown);

// The reason of each tick of `scenario` under `rule`, in words.
std::vector<std::string> reasons_of(const mlq::Scenario& scenario,
                                    mlq::Rule rule = mlq::Rule::reset) {
    std::vector<std::string> reasons;
    for (const mlq::TickRecord& tick : mlq_test::recorded(scenario, rule).ticks) {
        reasons.push_back(mlq::tick_reason(tick));
    }
    return reasons;
}

std::string report_of(const mlq::Scenario& scenario) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    mlq::last_class = 1;
    mlq::last_level = 1;
    mlq::ClassNode* hierarchy = nullptr;
    const std::int32_t status = mlq::run_report(scenario, "mlqlab", file, file, &hierarchy);
    mlq_ref::release_run(hierarchy);
    std::string text = status == 0 ? mlq_test::contents(file) : "";
    std::fclose(file);
    return text;
}

std::string pair(std::int32_t first, std::int32_t second) {
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

// The report, from the four texts: an offer names the level before the class and is padded
// with 34 spaces when accepted, 15 after the refusal's words.
std::string report_from(const std::vector<TickRecord>& ticks) {
    std::map<std::int32_t, const TickRecord*> offered;
    std::string text;
    for (const TickRecord& tick : ticks) {
        offered[tick.job] = &tick;
        const std::string line = "\n VSTUP --> ID " + std::to_string(tick.job) + ", Priorita " +
                                 std::to_string(tick.level) + ", Trieda " +
                                 std::to_string(tick.class_number);
        text += line + (tick.accepted ? std::string(34, ' ')
                                      : " --> Fronta je plna" + std::string(15, ' '));
        if (!tick.dispatched) {
            continue;
        }
        if (tick.served < 0) {
            text += "Fronta je prazdna\n\n";
        } else {
            const TickRecord& served = *offered.at(tick.served);
            text += "VYSTUP --> ID " + std::to_string(served.job) + ", Priorita " +
                    std::to_string(served.level) + ", Trieda " +
                    std::to_string(served.class_number) + "\n";
        }
    }
    return text;
}

// The table, with the reasons of the ticks in words (which the model checks apart) last.
std::string table_from(const std::vector<TickRecord>& ticks, const mlq::Scenario& scenario) {
    const std::vector<std::string> reasons = reasons_of(scenario);
    std::string table =
        "| tick | job offered | its class and level | offer | served | state after | queued "
        "after the tick | reason |\n|---|---|---|---|---|---|---|---|\n";
    for (const TickRecord& tick : ticks) {
        const JobSpec& item = scenario.jobs[tick.job % scenario.job_count];
        std::string queues;
        for (const mlq_doc::QueueRecord& queue : tick.queues) {
            if (queue.jobs.empty()) {
                continue;
            }
            queues += (queues.empty() ? "c" : "; c") + std::to_string(queue.class_number) + "/l" +
                      std::to_string(queue.level) + ":";
            for (const std::int32_t job : queue.jobs) {
                queues += " " + std::to_string(job);
            }
        }
        table += "| " + std::to_string(tick.tick) + " | job " + std::to_string(tick.job) + ", " +
                 (item.class_number != 0 ? "put straight" : "kind " + std::to_string(tick.kind)) +
                 " | " + (tick.class_number == 0 ? "—" : pair(tick.class_number, tick.level)) +
                 " | " + (tick.accepted ? "accepted" : "refused") + " | " +
                 mlq_doc::served_text(tick) + " | " + pair(tick.last_class, tick.last_level) +
                 " | " + (queues.empty() ? "—" : queues) + " | " +
                 reasons.at(static_cast<std::size_t>(tick.tick)) + " |\n";
    }
    return table;
}

// The row of the figures that counts the job of `tick`: its class, 0 when it has no route, -1
// when it was sent to a level beyond `level_count`.
std::int32_t row_of(const TickRecord& tick, std::int32_t level_count) {
    return tick.class_number > 0 && tick.level > level_count ? -1 : tick.class_number;
}

std::string row_name(std::int32_t row) {
    if (row == 0) {
        return "no route";
    }
    return row == -1 ? "no such level" : "class " + std::to_string(row);
}

// The figures, job by job: each job's class, its wait if served, or its wait so far if still
// queued at the end.
std::string figures_from(const std::vector<TickRecord>& ticks, std::int32_t level_count) {
    struct Job {
        std::int32_t class_number = 0;
        bool accepted = false;
        std::int32_t served = -1;
    };
    std::map<std::int32_t, Job> jobs;
    for (const TickRecord& tick : ticks) {
        jobs[tick.job] = Job{row_of(tick, level_count), tick.accepted};
        if (tick.served >= 0) {
            jobs.at(tick.served).served = tick.tick;
        }
    }
    const std::int32_t last_tick = ticks.back().tick;
    std::string table =
        "| class | jobs offered | accepted | refused | served | still queued at the end | mean "
        "wait of those served | longest wait of those served | longest wait so far of those "
        "still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    const auto dash_or = [](std::int32_t value) {
        return value < 0 ? std::string("—") : std::to_string(value);
    };
    for (const std::int32_t class_number : {1, 2, 3, 4, 0, -1}) {
        std::int32_t offered = 0;
        std::int32_t accepted = 0;
        std::int32_t served = 0;
        std::int32_t queued = 0;
        double total_wait = 0;
        std::int32_t longest_wait = -1;
        std::int32_t longest_queued = -1;
        for (const auto& [id, job] : jobs) {
            if (job.class_number != class_number) {
                continue;
            }
            ++offered;
            accepted += job.accepted ? 1 : 0;
            if (job.served >= 0) {
                ++served;
                total_wait += job.served - id;
                longest_wait = std::max(longest_wait, job.served - id);
            } else if (job.accepted) {
                ++queued;
                longest_queued = std::max(longest_queued, last_tick - id);
            }
        }
        if (class_number <= 0 && offered == 0) {
            continue;
        }
        // Rounded half up; the waits are whole ticks, so a mean is never within a rounding
        // error of a half but on it.
        std::array<char, 32> mean{};
        std::snprintf(mean.data(), mean.size(), "%.1f", total_wait / served + 1e-9);
        table += "| " + row_name(class_number) + " | " + std::to_string(offered) + " | " +
                 std::to_string(accepted) + " | " + std::to_string(offered - accepted) + " | " +
                 std::to_string(served) + " | " + std::to_string(queued) + " | " +
                 (served == 0 ? "—" : std::string(mean.data())) + " | " + dash_or(longest_wait) +
                 " | " + dash_or(longest_queued) + " |\n";
    }
    return table;
}

class LabScenario : public testing::TestWithParam<LabCase> {};

TEST_P(LabScenario, ReportIsTheRecordedRunInTheFourTexts) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const std::vector<TickRecord> ticks = mlq_doc::record(scenario);
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(scenario.tick_count));
    EXPECT_EQ(report_of(scenario), report_from(ticks));
}

TEST_P(LabScenario, TableIsTheRecordedRunTickByTick) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const std::vector<TickRecord> ticks = mlq_doc::record(scenario);
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(scenario.tick_count));
    EXPECT_EQ(written(markdown_table, scenario), table_from(ticks, scenario));
}

TEST_P(LabScenario, FiguresAreWhatEachClassGotInTheRecordedRun) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const std::vector<TickRecord> ticks = mlq_doc::record(scenario);
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(scenario.tick_count));
    EXPECT_EQ(written(markdown_figures, scenario), figures_from(ticks, scenario.level_count));
}

// Why each tick went as it did, against the model's own account of the same run.
TEST_P(LabScenario, ReasonsAreTheModelsOwn) {
    const auto mismatch = mlq_ref::play_side_by_side(scenario_of(GetParam()));
    EXPECT_EQ(mismatch, std::nullopt) << "tick " << mismatch->step << ": " << mismatch->what;
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, LabScenario,
    testing::Values(
        LabCase{"MlqsimsRun", 4, 3, 30, 2, {kind(1), kind(2), kind(3)}},
        LabCase{"RoundRobinOverThreeLevels",
                4,
                3,
                30,
                2,
                {straight(1, 1), straight(1, 2), straight(1, 3)}},
        LabCase{"CapacityTwo", 2, 3, 30, 2, {kind(1), kind(2), kind(3)}},
        LabCase{"ClassThreeServedAtLast", 4, 3, 60, 2, {kind(1), kind(2), kind(2), kind(2)}},
        LabCase{"KindsWithoutRoute", 4, 3, 12, 2, {kind(0), kind(4), kind(-1), kind(1)}},
        LabCase{"NeverFullServedRarely", -1, 2, 40, 7, {kind(3), straight(4, 2), kind(0)}},
        LabCase{"OneLevelEveryTick", 1, 1, 20, 1, {straight(2, 1), kind(1), kind(3)}},
        LabCase{"CapacityZeroRefusesAll", 0, 3, 10, 3, {kind(1), straight(3, 3)}},
        LabCase{"RoutesBeyondOneLevel", 2, 1, 24, 3, {kind(0), kind(1), kind(2), kind(3), kind(4)}},
        LabCase{"FiveLevelsSomeEmpty",
                3,
                5,
                40,
                2,
                {straight(1, 2), straight(1, 5), kind(1), straight(2, 4), kind(3), straight(1, 5),
                 straight(4, 3), kind(2)}}),
    mlq_test::RowName{});

TEST(LabDefaults, ReportIsMlqsimsByteForByte) {
    EXPECT_EQ(report_of(mlq::fixed_run), mlq_test::expected_report());
}

// The dispatcher's memory is set back before each scenario: left at (1, 2) by an earlier run,
// it would serve job 1 on tick 3 where a fresh one serves job 2 (its turn resumes above level
// 1). Worked by hand.
TEST(LabDefaults, EachScenarioStartsFromAFreshDispatcher) {
    const std::vector<JobSpec> jobs{kind(9), straight(1, 1), straight(1, 2), kind(9)};
    const mlq::Scenario scenario{4, 2, 4, 3, jobs.data(), 4};
    mlq::last_class = 1;
    mlq::last_level = 2;
    EXPECT_EQ(written(markdown_table, scenario),
              "| tick | job offered | its class and level | offer | served | state after | queued "
              "after the tick | reason |\n|---|---|---|---|---|---|---|---|\n"
              "| 0 | job 0, kind 9 | — | refused | none | (1, 1) | — | no route; every queue "
              "empty, memory stays at class 1 level 1 |\n"
              "| 1 | job 1, put straight | (1, 1) | accepted | — | (1, 1) | c1/l1: 1 | no "
              "dispatch on this tick |\n"
              "| 2 | job 2, put straight | (1, 2) | accepted | — | (1, 1) | c1/l1: 1; c1/l2: 2 | "
              "no dispatch on this tick |\n"
              "| 3 | job 3, kind 9 | — | refused | job 2 | (1, 2) | c1/l1: 1 | no route; "
              "class 1 has jobs; memory at level 1, so level 2, the lowest above it with a job "
              "|\n");
}

// A queue's list longer than any buffer on its way: job 0 is served on tick 0, and jobs 1 to
// 1,099 wait in one queue that never fills, 5,000 bytes and more on the last row.
TEST(LabTable, LongQueueListIsWhole) {
    const std::vector<JobSpec> jobs{kind(1)};
    const mlq::Scenario scenario{-1, 3, 1100, 100000, jobs.data(), 1};
    std::string want = "| 1099 | job 1099, kind 1 | (1, 1) | accepted | — | (1, 1) | c1/l1:";
    for (int id = 1; id < 1100; ++id) {
        want += " " + std::to_string(id);
    }
    want += " | no dispatch on this tick |\n";
    const std::string table = written(markdown_table, scenario);
    ASSERT_GT(table.size(), want.size());
    EXPECT_EQ(table.substr(table.size() - want.size()), want);
}

struct ReasonCase {
    std::string_view name;
    mlq::Scenario scenario;
    std::int32_t tick;
    std::string_view reason;  // worked by hand from the rule
    mlq::Rule rule = mlq::Rule::reset;
};

void PrintTo(const ReasonCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<JobSpec> round_robin_jobs{straight(1, 1), straight(1, 2), straight(1, 3)};
const std::vector<JobSpec> class_two_level_two{kind(0)};
const std::vector<JobSpec> class_three_level_two{kind(2)};
const std::vector<JobSpec> class_four_level_one{straight(4, 1)};
const std::vector<JobSpec> level_two_alone{straight(1, 2)};
const std::vector<JobSpec> no_route{kind(4)};
const std::vector<JobSpec> two_then_none{kind(0), kind(4)};
const std::vector<JobSpec> per_class_jobs{straight(2, 2), straight(1, 1), straight(2, 3),
                                          straight(2, 1), straight(2, 1)};
const std::vector<JobSpec> older_above{straight(2, 3), straight(2, 3), straight(2, 1)};

class LabReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(LabReason, SaysWhyInTheWorkedWords) {
    const ReasonCase& row = GetParam();
    EXPECT_EQ(reasons_of(row.scenario, row.rule).at(static_cast<std::size_t>(row.tick)),
              row.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabReason,
    testing::Values(
        ReasonCase{"FirstServiceGoesRoundToLevelOne", mlq::fixed_run, 0,
                   "class 1 has jobs; memory at level 1, nothing above it, so level 1 again"},
        ReasonCase{"TickThatDoesNotDispatch", mlq::fixed_run, 1, "no dispatch on this tick"},
        ReasonCase{"ClassTwoTurnWithLevelOneAlone", mlq::fixed_run, 2,
                   "class 1 empty, so class 2; new turn, memory back at level 1, and level 1 is "
                   "the only one with a job"},
        ReasonCase{"FullQueueOnATickThatDoesNotDispatch", mlq::fixed_run, 13,
                   "queue full: class 3 level 2 held 4 of 4; no dispatch on this tick"},
        ReasonCase{"FullQueueAndClassOneBackFromClassTwo", mlq::fixed_run, 16,
                   "queue full: class 3 level 2 held 4 of 4; class 1 has jobs; new turn, memory "
                   "back at level 1, and level 1 is the only one with a job"},
        // Jobs 0, 1, 2, 3 leave from levels 1, 2, 3, 1.
        ReasonCase{"NextLevelUp",
                   {4, 3, 12, 2, round_robin_jobs.data(), 3},
                   2,
                   "class 1 has jobs; memory at level 1, so level 2, the lowest above it with a "
                   "job"},
        ReasonCase{"RoundFromTheTopLevel",
                   {4, 3, 12, 2, round_robin_jobs.data(), 3},
                   6,
                   "class 1 has jobs; memory at level 3, nothing above it, so round to level 1"},
        // The memory at 2 and level 2 the only one that holds a job: round, to level 2 again.
        ReasonCase{"RoundToTheSameLevel",
                   {4, 3, 2, 1, level_two_alone.data(), 1},
                   1,
                   "class 1 has jobs; memory at level 2, nothing above it, so level 2 again"},
        ReasonCase{"OneLevelServedAgain",
                   {4, 1, 2, 1, round_robin_jobs.data(), 1},
                   1,
                   "class 1 has jobs; memory at level 1, nothing above it, so level 1 again"},
        // A queue of capacity 0 is full with nothing in it.
        ReasonCase{"FullAtNothing",
                   {0, 3, 1, 1, class_two_level_two.data(), 1},
                   0,
                   "queue full: class 2 level 2 held 0 of 0; every queue empty, memory stays at "
                   "class 1 level 1"},
        ReasonCase{"ClassTwoTurnAboveLevelOne",
                   {4, 3, 1, 1, class_two_level_two.data(), 1},
                   0,
                   "class 1 empty, so class 2; new turn, memory back at level 1, so level 2, the "
                   "lowest above it with a job"},
        ReasonCase{"ClassThree",
                   {4, 3, 1, 1, class_three_level_two.data(), 1},
                   0,
                   "classes 1 and 2 empty, so class 3; new turn, memory back at level 1, so level "
                   "2, the lowest above it with a job"},
        ReasonCase{"ClassFour",
                   {4, 3, 1, 1, class_four_level_one.data(), 1},
                   0,
                   "classes 1 to 3 empty, so class 4; new turn, memory back at level 1, and level "
                   "1 is the only one with a job"},
        ReasonCase{"NoRouteAndNothingToServe",
                   {4, 3, 1, 1, no_route.data(), 1},
                   0,
                   "no route; every queue empty, memory stays at class 1 level 1"},
        // Class 2 level 2 served on tick 0; on tick 1 there is nothing to serve.
        ReasonCase{"MemoryStaysWhereItWas",
                   {4, 3, 2, 1, two_then_none.data(), 2},
                   1,
                   "no route; every queue empty, memory stays at class 2 level 2"},
        ReasonCase{"RouteBeyondTheLevels",
                   {4, 1, 1, 1, class_two_level_two.data(), 1},
                   0,
                   "no such level; every queue empty, memory stays at class 1 level 1"},
        ReasonCase{"NothingToServeWithMemoryPerClass",
                   {4, 3, 2, 1, two_then_none.data(), 2},
                   1,
                   "no route; every queue empty, each class's memory stays",
                   mlq::Rule::per_class},
        ReasonCase{"NothingToServeWithoutMemory",
                   {4, 3, 2, 1, two_then_none.data(), 2},
                   1,
                   "no route; every queue empty",
                   mlq::Rule::oldest},
        // Class 2 served level 2 on tick 0 and goes on above it on tick 2, across class 1's
        // turn on tick 1; on tick 3, nothing above its level 3, it goes round.
        ReasonCase{"MemoryOfTheClassKeptAcrossATurn",
                   {-1, 3, 5, 1, per_class_jobs.data(), 5},
                   2,
                   "class 1 empty, so class 2; memory of class 2 at level 2, so level 3, the "
                   "lowest above it with a job",
                   mlq::Rule::per_class},
        ReasonCase{"MemoryOfTheClassGoesRound",
                   {-1, 3, 5, 1, per_class_jobs.data(), 5},
                   3,
                   "class 1 empty, so class 2; memory of class 2 at level 3, nothing above it, "
                   "so round to level 1",
                   mlq::Rule::per_class},
        // On tick 2 class 2 holds job 1 at level 3 and job 2 at level 1.
        ReasonCase{"LowestLevel",
                   {-1, 3, 3, 2, older_above.data(), 3},
                   2,
                   "class 1 empty, so class 2; level 1, the lowest with a job",
                   mlq::Rule::lowest},
        ReasonCase{"OldestJob",
                   {-1, 3, 3, 2, older_above.data(), 3},
                   2,
                   "class 1 empty, so class 2; level 3, which holds the oldest job of the class",
                   mlq::Rule::oldest}),
    mlq_test::RowName{});

// A tick played into a record that an earlier served tick filled says only what this one did,
// and a job that cannot be allocated is told as -1 with nothing offered.
TEST(LabDriver, PlayTickFillsTheWholeRecord) {
    mlq::ClassNode* hierarchy = mlq::classes_build(mlq::fixed_run.level_count, 4);
    ASSERT_NE(hierarchy, nullptr);
    mlq::last_class = 1;
    mlq::last_level = 1;
    mlq::Tick tick{};
    for (std::int32_t number = 0; number < 3; ++number) {
        ASSERT_EQ(mlq::play_tick(hierarchy, mlq::fixed_run, number, &tick), 0);
        if (number < 2) {
            mlq::finish_tick(&tick);
        }
    }
    // Tick 2 served class 2 on a new turn; tick 3 does not dispatch.
    ASSERT_NE(tick.served, nullptr);
    ASSERT_TRUE(tick.new_turn);
    mlq::finish_tick(&tick);
    ASSERT_EQ(mlq::play_tick(hierarchy, mlq::fixed_run, 3, &tick), 0);
    EXPECT_EQ(tick.served, nullptr);
    EXPECT_EQ(tick.served_place.class_number, 0);
    EXPECT_EQ(tick.served_place.level, 0);
    EXPECT_FALSE(tick.new_turn);
    EXPECT_EQ(tick.level_rule, mlq::LevelRule::none);
    mlq::finish_tick(&tick);
    {
        // The driver's own allocation, which the seam sees however the library is linked.
        const mlq_test::FailNthAllocation failure{1};
        EXPECT_EQ(mlq::play_tick(hierarchy, mlq::fixed_run, 4, &tick), -1);
        EXPECT_TRUE(failure.failed());
    }
    mlq_ref::release_run(hierarchy);
}

// The reasons are appended to what a text already holds, as a writer of rows appends them to
// its cells, and say each tick's reason alone.
TEST(LabReason, AppendsToWhatTheTextHolds) {
    std::string kept;
    for (const mlq::TickRecord& tick : mlq_test::recorded(mlq::fixed_run).ticks) {
        const std::string before = kept;
        mlq::append_tick_reason(tick, kept);
        EXPECT_EQ(kept, before + mlq::tick_reason(tick)) << tick.number;
        kept += "|";
        mlq::append_service_reason(tick, kept);
        EXPECT_EQ(kept, before + mlq::tick_reason(tick) + "|" + mlq::service_reason(tick));
        kept += "\n";
    }
}

// A queue with room whose link cannot be allocated refuses the job for want of memory, not as a
// full queue. The build makes 28 records and tick 0 its job before the link.
TEST(LabReasonMemory, LinkThatCannotBeMadeIsNoMemory) {
    MLQ_SKIP_WITHOUT_SEAM();
    const std::vector<JobSpec> jobs{kind(1)};
    const mlq::Scenario scenario{4, 3, 1, 1, jobs.data(), 1};
    std::vector<std::string> reasons;
    {
        const mlq_test::FailNthAllocation failure{30};
        reasons = reasons_of(scenario);
        EXPECT_TRUE(failure.failed());
    }
    EXPECT_EQ(reasons, std::vector<std::string>{
                           "no memory; every queue empty, memory stays at class 1 level 1"});
}

struct FiguresCase {
    std::string_view name;
    std::vector<JobSpec> jobs;
    std::int32_t tick_count;
    std::string rows;  // after the heading, worked by hand
};

void PrintTo(const FiguresCase& row, std::ostream* out) {
    *out << row.name;
}

class LabFigures : public testing::TestWithParam<FiguresCase> {};

const std::string no_jobs_rows =
    "| class 2 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n"
    "| class 3 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n"
    "| class 4 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n";

// Means that end in 5 hundredths are rounded up (a truncation would write 0.2 and 0.7), and
// a single job with no route has its row. Capacity 4, 3 levels, a dispatch every 2 ticks.
TEST_P(LabFigures, AreTheHandWorkedOnes) {
    const FiguresCase& row = GetParam();
    const mlq::Scenario scenario{
        4, 3, row.tick_count, 2, row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
    EXPECT_EQ(written(markdown_figures, scenario),
              "| class | jobs offered | accepted | refused | served | still queued at the end | "
              "mean wait of those served | longest wait of those served | longest wait so far "
              "of those still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n" +
                  row.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabFigures,
    testing::Values(
        // Waits 0, 0, 0, 1: 0.25.
        FiguresCase{"MeanAQuarter",
                    {kind(1), kind(9), kind(1), kind(9), kind(1), kind(1), kind(9), kind(9)},
                    8,
                    "| class 1 | 4 | 4 | 0 | 4 | 0 | 0.3 | 1 | — |\n" + no_jobs_rows +
                        "| no route | 4 | 0 | 4 | 0 | 0 | — | — | — |\n"},
        // Waits 0, 1, 2, 0: 0.75.
        FiguresCase{"MeanThreeQuarters",
                    {kind(1), kind(1), kind(1), kind(9), kind(9), kind(9), kind(1), kind(9)},
                    8,
                    "| class 1 | 4 | 4 | 0 | 4 | 0 | 0.8 | 2 | — |\n" + no_jobs_rows +
                        "| no route | 4 | 0 | 4 | 0 | 0 | — | — | — |\n"},
        FiguresCase{"OneJobWithNoRoute",
                    {kind(9)},
                    1,
                    "| class 1 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n" + no_jobs_rows +
                        "| no route | 1 | 0 | 1 | 0 | 0 | — | — | — |\n"}),
    mlq_test::RowName{});

struct TitleCase {
    std::string_view name;
    mlq::Scenario scenario;
    std::string_view title;
};

void PrintTo(const TitleCase& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<JobSpec> mixed_jobs{kind(-2147483647 - 1), straight(4, 100), kind(0)};
const std::vector<JobSpec> long_list(40, kind(1234));
const std::vector<JobSpec> longest_items(mlq::picture_job_limit, kind(-2147483647 - 1));
const std::string longest_title = [] {
    std::string title = "capacity 4, 1 level, 200 ticks, a dispatch every 1 tick, jobs ";
    for (int item = 0; item < mlq::picture_job_limit; ++item) {
        title += item == 0 ? "-2147483648" : ",-2147483648";
    }
    return title;
}();

class LabTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(LabTitle, NamesTheScenario) {
    EXPECT_EQ(mlq::picture_title(GetParam().scenario), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabTitle,
    testing::Values(
        TitleCase{"MlqsimsRun", mlq::fixed_run,
                  "capacity 4, 3 levels, 30 ticks, a dispatch every 2 ticks, jobs 1,2,3"},
        TitleCase{"OneOfEach",
                  {0, 1, 3, 1, mixed_jobs.data(), 3},
                  "capacity 0, 1 level, 3 ticks, a dispatch every 1 tick, jobs "
                  "-2147483648,4:100,0"},
        // Every item that a tick reaches, however long the list.
        TitleCase{"LongListWhole",
                  {-1, 100, 200, 2147483647, long_list.data(), 40},
                  "capacity -1, 100 levels, 200 ticks, a dispatch every 2147483647 ticks, jobs "
                  "1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,"
                  "1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,1234,"
                  "1234,1234,1234,1234,1234,1234,1234,1234,1234,1234"},
        // The items beyond the last tick are only counted.
        TitleCase{"ItemsNoTickReaches",
                  {4, 3, 2, 2, long_list.data(), 40},
                  "capacity 4, 3 levels, 2 ticks, a dispatch every 2 ticks, jobs 1234,1234 and 38 "
                  "items that no tick reaches"},
        TitleCase{"OneItemNoTickReaches",
                  {4, 3, 2, 2, long_list.data(), 3},
                  "capacity 4, 3 levels, 2 ticks, a dispatch every 2 ticks, jobs 1234,1234 and 1 "
                  "item that no tick reaches"},
        // The longest items of all, at the picture's limit, whole.
        TitleCase{"LongestItemsAtThePicturesLimit",
                  {4, 1, mlq::picture_job_limit, 1, longest_items.data(), mlq::picture_job_limit},
                  std::string_view(longest_title)}),
    mlq_test::RowName{});

struct ListCutCase {
    std::string_view name;
    std::vector<JobSpec> jobs;
    std::string text;
};

void PrintTo(const ListCutCase& row, std::ostream* out) {
    *out << row.name;
}

// `count` jobs of kind 1, then those of `last`.
std::vector<JobSpec> ones_then(std::size_t count, std::vector<JobSpec> last) {
    std::vector<JobSpec> jobs(count, kind(1));
    jobs.insert(jobs.end(), last.begin(), last.end());
    return jobs;
}

// "1,1,…,1", `count` ones.
std::string ones_text(std::size_t count) {
    std::string text = "1";
    for (std::size_t one = 1; one < count; ++one) {
        text += ",1";
    }
    return text;
}

class LabListCut : public testing::TestWithParam<ListCutCase> {};

// A list cut to 63 bytes is whole up to them, and past them cut after the last whole item that
// leaves room for the three bytes of "…". (The picture's title names the whole list; LabTitle
// holds it.)
TEST_P(LabListCut, IsWholeUpTo63BytesAndCutOnceBeyond) {
    const ListCutCase& row = GetParam();
    const mlq::Scenario scenario{
        4, 3, 30, 2, row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
    EXPECT_EQ(mlq::job_list_text(scenario, 63), row.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabListCut,
    testing::Values(
        ListCutCase{"SixtyOneBytes", ones_then(31, {}), ones_text(31)},
        ListCutCase{"SixtyTwoBytes", ones_then(30, {kind(12)}), ones_text(30) + ",12"},
        ListCutCase{"SixtyThreeBytes", ones_then(32, {}), ones_text(32)},
        ListCutCase{"SixtyThreeBytesLastLong", ones_then(30, {kind(123)}), ones_text(30) + ",123"},
        ListCutCase{"SixtyFourBytesLastLong", ones_then(30, {kind(1234)}), ones_text(30) + "…"},
        ListCutCase{"SixtyFourBytes", ones_then(31, {kind(12)}), ones_text(30) + "…"},
        ListCutCase{"SixtyFiveBytes", ones_then(33, {}), ones_text(30) + "…"},
        // The last item that leaves room for "…" fills the 63 bytes with it.
        ListCutCase{"EllipsisEndsAtTheLimit", ones_then(29, {kind(12), kind(1), kind(1)}),
                    ones_text(29) + ",12…"},
        ListCutCase{"ColonItemsCut", ones_then(29, {straight(4, 100), kind(5)}),
                    ones_text(29) + "…"}),
    mlq_test::RowName{});

// What gnuplot is handed, worked by hand for a run of three ticks: job 0 served at once, job 1
// waiting for tick 2, job 2 refused by the full queue; the script comes last, as given.
TEST(LabPictureInput, IsTheRunsDataThenTheScript) {
    const std::vector<JobSpec> jobs{kind(1)};
    const mlq::Scenario scenario{1, 1, 3, 2, jobs.data(), 1};
    const std::string input = mlq::gnuplot_input(mlq_test::recorded(scenario));
    ASSERT_TRUE(input.ends_with(mlq::run_script));
    const std::size_t begin = input.find("\nticks = ") + 1;
    const std::string data =
        input.substr(begin, input.size() - mlq::run_script.size() - begin) + "SCRIPT\n";
    EXPECT_EQ(data,
              "ticks = 3\nlevels = 1\ncapacity = 1\nlongest = 1\n"
              "title = \"capacity 1, 1 level, 3 ticks, a dispatch every 2 ticks, jobs 1\"\n"
              "label_chars = 12\nserved_count = 2\nqueued_count = 0\nrefused_count = 1\n"
              "full_count = 1\nno_route_count = 0\nno_level_count = 0\n"
              "serving_count = 2\nidle_count = 0\nfull_word = \"queue full\"\n"
              "no_route_word = \"no route\"\nno_level_word = \"no such level\"\n"
              "array tones[16] = [0x508DFF, 0x0074CF, 0x0053AC, 0x00338B, 0xE37100, 0xB55800, "
              "0x884100, 0x5D2B00, 0xFF39B9, 0xD90098, 0xA40072, 0x72004E, 0x00A828, 0x00851E, "
              "0x006314, 0x00440A]\nrefusal_tone = 0xB82A1C\n"
              "used_classes = \"1\"\nused_levels = \"1\"\n"
              "$jobs << EOD\n0 1 1 \"job 0 (1, 1)\"\n1 1 1 \"job 1 (1, 1)\"\n"
              "2 1 1 \"job 2 (1, 1)\"\nEOD\n"
              "$served << EOD\n0 1 1 0 0\n1 1 1 1 2\nEOD\n$queued << EOD\nEOD\n"
              "$refused << EOD\n2 1 1 2 1\nEOD\n$serving << EOD\n0\n2\nEOD\n$idle << EOD\nEOD\n"
              "$queues << EOD\n# class 1 level 1\n0 0\n1 1\n2 0\nEOD\n"
              "queue_count = 1\nqueue_classes = \"1\"\nqueue_levels = \"1\"\nSCRIPT\n");
}

struct InputCase {
    std::string_view name;
    std::vector<JobSpec> jobs;
    std::int32_t capacity;
    std::int32_t ticks;
    std::vector<std::string> lines;  // each a whole line of the input
};

void PrintTo(const InputCase& row, std::ostream* out) {
    *out << row.name;
}

class LabPictureFacts : public testing::TestWithParam<InputCase> {};

// The input states what the run did where the other scenarios have none of it: a job with no
// route labelled so, one routed beyond the levels labelled with its route and marked, and
// dispatches that found every queue empty counted.
TEST_P(LabPictureFacts, AreInTheInput) {
    const InputCase& row = GetParam();
    const mlq::Scenario scenario{
        row.capacity, 1, row.ticks, 2, row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
    const std::string input = mlq::gnuplot_input(mlq_test::recorded(scenario));
    for (const std::string& line : row.lines) {
        EXPECT_NE(("\n" + input).find("\n" + line + "\n"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabPictureFacts,
    testing::Values(InputCase{"NoRoute",
                              {kind(9)},
                              4,
                              1,
                              {"0 0 0 \"job 0 (no route)\"", "refused_count = 1",
                               "no_route_count = 1"}},
                    // Kind 0's route, class 2 level 2, beyond one level:
                    // labelled with it, and marked as no such level.
                    InputCase{"RouteBeyondTheLevels",
                              {kind(0)},
                              4,
                              1,
                              {"0 2 2 \"job 0 (2, 2: no such level)\"", "no_level_count = 1"}},
                    InputCase{"EveryDispatchFindsNothing",
                              {kind(1)},
                              0,
                              3,
                              {"serving_count = 0", "idle_count = 2", "full_count = 3"}}),
    mlq_test::RowName{});

}  // namespace

namespace {

// Every allocation of the library's records failing in turn while a run is recorded: the
// build's or a job's is reported as -1, a link's is a refusal like a full queue's, and once the
// hierarchy is released nothing is left (the suite counts what is left).
TEST(LabMemory, RecordingReportsExhaustionAndLeavesNothing) {
    MLQ_SKIP_WITHOUT_SEAM();
    const std::vector<JobSpec> jobs{kind(1), straight(1, 3), kind(2)};
    const mlq::Scenario scenario{2, 3, 12, 2, jobs.data(), 3};
    // The build's 28 records and each tick's job are reported.
    const std::int32_t allocations = 28 + scenario.tick_count;
    std::int32_t reported = 0;
    for (std::int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        std::int32_t status = 0;
        {
            const mlq_test::FailNthAllocation failure{nth};
            mlq::Run run;
            mlq::ClassNode* hierarchy = nullptr;
            status = mlq::record_run(scenario, &run, &hierarchy);
            mlq_ref::release_run(hierarchy);
            if (!failure.failed()) {
                EXPECT_EQ(status, 0);
                break;
            }
        }
        EXPECT_TRUE(status == 0 || status == -1) << status;
        reported += status == -1 ? 1 : 0;
    }
    EXPECT_EQ(reported, allocations);
}

}  // namespace
