// The rules that mlqlab may serve by: each worked by hand on one scenario where all four differ,
// and the same jobs under several rules side by side in the tick table and the figures, each
// rule's part the same as that rule's own table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "lab/record/reason.hpp"
#include "lab/record/run.hpp"
#include "lab/tables/tables.hpp"
#include "tests/support/helpers.hpp"

namespace {

using mlq::Rule;

// Two levels, queues that never fill, a dispatch every second tick. Class 2 takes two jobs at
// level 2 for each at level 1, and each of its turns follows one of class 1.
const std::vector<mlq::JobSpec> interrupted_jobs{{-1, 2, 2}, {-1, 2, 2}, {-1, 1, 1}, {-1, 2, 1}};
const mlq::Scenario interrupted{-1, 2, 12, 2, interrupted_jobs.data(), 4};

struct RuleCase {
    const char* name;
    Rule rule;
    std::vector<std::int32_t> served;  // on ticks 0, 2, ..., 10
};

void PrintTo(const RuleCase& row, std::ostream* out) {
    *out << row.name;
}

class RuleServes : public testing::TestWithParam<RuleCase> {};

// Worked from each rule's words. Tick 4: class 2 holds 1 and 4 at level 2, 3 at level 1, and
// served level 2 last. Tick 8: the jobs left differ by rule.
TEST_P(RuleServes, TheJobsWorkedByHand) {
    const RuleCase& row = GetParam();
    const mlq::Run run = mlq_test::recorded(interrupted, row.rule);
    EXPECT_EQ(run.rule, row.rule);
    std::vector<std::int32_t> served;
    for (const mlq::TickRecord& tick : run.ticks) {
        EXPECT_EQ(tick.rule, row.rule);
        if (tick.dispatched) {
            served.push_back(tick.served);
        }
    }
    EXPECT_EQ(served, row.served);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuleServes,
    testing::Values(
        // A new turn searches above level 1, so class 2's level 2 always wins.
        RuleCase{"Reset", Rule::reset, {0, 2, 1, 6, 4, 10}},
        // Class 2 remembers level 2 across class 1's turn, so it goes round to level 1.
        RuleCase{"PerClass", Rule::per_class, {0, 2, 3, 6, 1, 10}},
        RuleCase{"Lowest", Rule::lowest, {0, 2, 3, 6, 7, 10}},
        // At tick 4 job 1 (level 2) is older than job 3 (level 1); at tick 8 job 3 than job 4.
        RuleCase{"Oldest", Rule::oldest, {0, 2, 1, 6, 3, 10}}),
    mlq_test::RowName{});

// What a tick of memory per class says of the memory it chose by, and how.
TEST(RulePerClass, KeepsEachClasssMemoryAcrossTheOthersTurns) {
    const mlq::Run run = mlq_test::recorded(interrupted, Rule::per_class);
    const mlq::TickRecord& round = run.ticks[4];
    EXPECT_EQ(round.searched_above, 2);
    EXPECT_EQ(round.level_rule, mlq::LevelRule::wrapped);
    EXPECT_FALSE(round.new_turn);
    const mlq::TickRecord& above = run.ticks[8];
    EXPECT_EQ(above.searched_above, 1);
    EXPECT_EQ(above.level_rule, mlq::LevelRule::above);
    EXPECT_EQ(above.memory_before.class_number, 1);
    EXPECT_EQ(above.memory_after.class_number, 2);
    EXPECT_EQ(above.memory_after.level, 2);
}

// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The cells of a Markdown row, without its outer bars.
std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    const std::string inner = row.substr(2, row.size() - 4);
    for (std::size_t start = 0;;) {
        const std::size_t bar = inner.find(" | ", start);
        cells.push_back(inner.substr(start, bar - start));
        if (bar == std::string::npos) {
            return cells;
        }
        start = bar + 3;
    }
}

template <class Write>
std::string written_by(Write write) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    EXPECT_EQ(write(file), 0);
    std::string text = mlq_test::contents(file);
    std::fclose(file);
    return text;
}

// Scenarios whose queues fill, so that the same offer's fate differs by rule.
const std::vector<mlq::JobSpec> mixed_jobs{{1, 0, 0}, {-1, 2, 2}, {3, 0, 0}, {-1, 2, 3},
                                           {0, 0, 0}, {7, 0, 0},  {-1, 1, 3}};
const mlq::Scenario mixed{2, 3, 40, 2, mixed_jobs.data(), 7};

std::vector<mlq::Run> runs_of(const mlq::Scenario& scenario, const std::vector<Rule>& rules) {
    std::vector<mlq::Run> runs;
    runs.reserve(rules.size());
    for (const Rule rule : rules) {
        runs.push_back(mlq_test::recorded(scenario, rule));
    }
    return runs;
}

const std::vector<Rule> three_rules{Rule::oldest, Rule::reset, Rule::per_class};

// Each tick's row: the offer's cells once, then each rule's offer, served job and reason, as
// that rule's own table gives them.
TEST(RulesSideBySide, TableRowsAreEachRulesOwnCells) {
    const std::vector<mlq::Run> runs = runs_of(mixed, three_rules);
    const std::vector<std::string> together = lines_of(written_by([&](std::FILE* out) {
        return mlq::write_rules_table(runs, mlq::TableFormat::markdown, out);
    }));
    ASSERT_EQ(together.size(), runs[0].ticks.size() + 2);
    EXPECT_EQ(cells_of(together[0]),
              (std::vector<std::string>{
                  "tick", "job offered", "its class and level", "offer, oldest", "served, oldest",
                  "reason, oldest", "offer, reset", "served, reset", "reason, reset",
                  "offer, per-class", "served, per-class", "reason, per-class"}));
    std::vector<std::vector<std::string>> alone;
    alone.reserve(runs.size());
    for (const mlq::Run& run : runs) {
        alone.push_back(lines_of(written_by([&](std::FILE* out) {
            return mlq::write_table(run, mlq::TableFormat::markdown, out);
        })));
    }
    bool fates_differ = false;
    for (std::size_t line = 2; line < together.size(); ++line) {
        const std::vector<std::string> row = cells_of(together[line]);
        ASSERT_EQ(row.size(), 3 + 3 * runs.size()) << together[line];
        for (std::size_t rule = 0; rule < runs.size(); ++rule) {
            const std::vector<std::string> own = cells_of(alone[rule][line]);
            const std::vector<std::string> shared(own.begin(), own.begin() + 3);
            EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 3), shared);
            const std::size_t at = 3 + 3 * rule;
            EXPECT_EQ(row[at], own[3]) << together[line];
            EXPECT_EQ(row[at + 1], own[4]) << together[line];
            EXPECT_EQ(row[at + 2], own[7]) << together[line];
            fates_differ = fates_differ || row[at] != row[3];
        }
    }
    EXPECT_TRUE(fates_differ) << "the scenario should refuse an offer under one rule only";
}

// In CSV one row a tick and rule: the rule's name, then the row of its own table.
TEST(RulesSideBySide, TableCsvIsARuleThenItsOwnRow) {
    const std::vector<mlq::Run> runs = runs_of(mixed, three_rules);
    const std::vector<std::string> together = lines_of(written_by(
        [&](std::FILE* out) { return mlq::write_rules_table(runs, mlq::TableFormat::csv, out); }));
    std::vector<std::vector<std::string>> alone;
    alone.reserve(runs.size());
    for (const mlq::Run& run : runs) {
        alone.push_back(lines_of(written_by(
            [&](std::FILE* out) { return mlq::write_table(run, mlq::TableFormat::csv, out); })));
    }
    ASSERT_EQ(together.size(), 1 + runs.size() * runs[0].ticks.size());
    EXPECT_EQ(together[0], "rule," + alone[0][0]);
    for (std::size_t tick = 0; tick < runs[0].ticks.size(); ++tick) {
        for (std::size_t rule = 0; rule < runs.size(); ++rule) {
            EXPECT_EQ(together[1 + tick * runs.size() + rule],
                      std::string(mlq::rule_name(runs[rule].rule)) + "," + alone[rule][1 + tick]);
        }
    }
}

// The figures: one block a rule, each row the rule's own with its name first, in every format.
TEST(RulesSideBySide, FiguresAreEachRulesOwnRowsNamed) {
    const std::vector<mlq::Run> runs = runs_of(mixed, three_rules);
    for (const mlq::TableFormat format : {mlq::TableFormat::markdown, mlq::TableFormat::csv}) {
        const std::vector<std::string> together = lines_of(written_by(
            [&](std::FILE* out) { return mlq::write_rules_figures(runs, format, out); }));
        const bool csv = format == mlq::TableFormat::csv;
        const std::size_t heading = csv ? 1 : 2;
        std::size_t line = heading;
        for (const mlq::Run& run : runs) {
            const std::vector<std::string> own = lines_of(
                written_by([&](std::FILE* out) { return mlq::write_figures(run, format, out); }));
            const std::string name(mlq::rule_name(run.rule));
            for (std::size_t row = heading; row < own.size(); ++row, ++line) {
                ASSERT_LT(line, together.size());
                EXPECT_EQ(together[line],
                          csv ? name + "," + own[row] : "| " + name + " " + own[row]);
            }
        }
        EXPECT_EQ(line, together.size());
    }
}

}  // namespace
