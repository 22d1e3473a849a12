// mlqlab's writers against the recorded run: for a table of scenarios, the report, the tick
// table and the figures that mlqlab writes are made anew here from the ticks as the recorder saw
// them, each by its own plain rule, and must agree byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lab/lab.hpp"
#include "sim/report.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/run_record.hpp"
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

std::string report_of(const mlq::Scenario& scenario) {
    return written(
        [](const mlq::Scenario& played, std::FILE* out, mlq::ClassNode** hierarchy) {
            mlq::last_class = 1;
            mlq::last_level = 1;
            return mlq::run_report(played, "mlqlab", out, out, hierarchy);
        },
        scenario);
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

std::string table_from(const std::vector<TickRecord>& ticks, const mlq::Scenario& scenario) {
    std::string table =
        "| tick | job offered | its class and level | offer | served | state after | queued "
        "after the tick |\n|---|---|---|---|---|---|---|\n";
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
                 " | " + pair(tick.class_number, tick.level) + " | " +
                 (tick.accepted ? "accepted" : "refused") + " | " + mlq_doc::served_text(tick) +
                 " | " + pair(tick.last_class, tick.last_level) + " | " +
                 (queues.empty() ? "—" : queues) + " |\n";
    }
    return table;
}

// The figures, job by job: each job's class, its wait if served, or its wait so far if still
// queued at the end.
std::string figures_from(const std::vector<TickRecord>& ticks) {
    struct Job {
        std::int32_t class_number = 0;
        bool accepted = false;
        std::int32_t served = -1;
    };
    std::map<std::int32_t, Job> jobs;
    for (const TickRecord& tick : ticks) {
        jobs[tick.job] = Job{tick.class_number, tick.accepted};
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
    for (const std::int32_t class_number : {1, 2, 3, 4, 0}) {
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
        if (class_number == 0 && offered == 0) {
            continue;
        }
        // Rounded half up; the waits are whole ticks, so a mean is never within a rounding
        // error of a half but on it.
        std::array<char, 32> mean{};
        std::snprintf(mean.data(), mean.size(), "%.1f", total_wait / served + 1e-9);
        table += (class_number == 0 ? "| no route" : "| class " + std::to_string(class_number)) +
                 " | " + std::to_string(offered) + " | " + std::to_string(accepted) + " | " +
                 std::to_string(offered - accepted) + " | " + std::to_string(served) + " | " +
                 std::to_string(queued) + " | " + (served == 0 ? "—" : std::string(mean.data())) +
                 " | " + dash_or(longest_wait) + " | " + dash_or(longest_queued) + " |\n";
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
    EXPECT_EQ(written(mlq::write_table, scenario), table_from(ticks, scenario));
}

TEST_P(LabScenario, FiguresAreWhatEachClassGotInTheRecordedRun) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const std::vector<TickRecord> ticks = mlq_doc::record(scenario);
    ASSERT_EQ(ticks.size(), static_cast<std::size_t>(scenario.tick_count));
    EXPECT_EQ(written(mlq::write_figures, scenario), figures_from(ticks));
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
        LabCase{"CapacityZeroRefusesAll", 0, 3, 10, 3, {kind(1), straight(3, 3)}}),
    mlq_test::RowName{});

TEST(LabDefaults, ReportIsMlqsimsByteForByte) {
    EXPECT_EQ(report_of(mlq::fixed_run), mlq_test::expected_report());
}

// Two scenarios in one process: the second is played as in a fresh process, whatever the first
// left in the dispatcher's memory.
TEST(LabDefaults, EachScenarioStartsFromAFreshDispatcher) {
    const LabCase other{"Other", 4, 3, 9, 1, {straight(2, 3), straight(2, 2)}};
    const std::string first = written(mlq::write_table, mlq::fixed_run);
    (void)written(mlq::write_table, scenario_of(other));
    EXPECT_NE(mlq::last_class, 1);
    EXPECT_EQ(written(mlq::write_table, mlq::fixed_run), first);
}

}  // namespace

namespace {

// Every allocation of a writer's run failing in turn: the build's or a job's is reported as
// -1, a link's is a refusal like a full queue's, and once the hierarchy is released nothing is
// left (the suite counts what is left).
TEST(LabMemory, EachWriterReportsExhaustionAndLeavesNothing) {
    MLQ_SKIP_WITHOUT_SEAM();
    const std::vector<JobSpec> jobs{kind(1), straight(1, 3), kind(2)};
    const mlq::Scenario scenario{2, 3, 12, 2, jobs.data(), 3};
    using Writer = std::int32_t (*)(const mlq::Scenario&, std::FILE*, mlq::ClassNode**);
    for (const Writer write : {Writer{mlq::write_table}, Writer{mlq::write_figures}}) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::int32_t reported = 0;
        for (std::int64_t nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
            std::int32_t status = 0;
            {
                const mlq_test::FailNthAllocation failure{nth};
                mlq::ClassNode* hierarchy = nullptr;
                status = write(scenario, file, &hierarchy);
                mlq_ref::release_run(hierarchy);
                if (!failure.failed()) {
                    EXPECT_EQ(status, 0);
                    break;
                }
            }
            EXPECT_TRUE(status == 0 || status == -1) << status;
            reported += status == -1 ? 1 : 0;
        }
        // The build's 28 records and each tick's job.
        EXPECT_EQ(reported, 28 + scenario.tick_count);
        std::fclose(file);
    }
}

}  // namespace
