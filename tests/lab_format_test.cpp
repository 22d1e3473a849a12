// The table and the figures in their other forms: CSV worked by hand, and the aligned text held
// to the Markdown's cells and to 100 columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lab/options.hpp"
#include "lab/tables/tables.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/text.hpp"

namespace {

using mlq::JobSpec;
using mlq::TableFormat;
using mlq_test::in_format;
using mlq_test::written;

constexpr JobSpec kind(std::int32_t k) {
    return JobSpec{k, 0, 0};
}
constexpr JobSpec straight(std::int32_t c, std::int32_t l) {
    return JobSpec{-1, c, l};
}

std::string table_in(TableFormat format, const mlq::Scenario& scenario) {
    return written(in_format(mlq::write_table, format), scenario);
}
std::string figures_in(TableFormat format, const mlq::Scenario& scenario) {
    return written(in_format(mlq::write_figures, format), scenario);
}

// Capacity 1 and one level, a dispatch every 2 ticks: job 0 has no route and finds nothing to
// serve; job 1 waits in class 1; job 2, put straight into the same queue, finds it full, and job
// 1 leaves.
const std::vector<JobSpec> small_jobs{kind(9), kind(1), straight(1, 1)};
const mlq::Scenario small_run{1, 1, 3, 2, small_jobs.data(), 3};

TEST(LabCsv, TableIsTheWorkedRecords) {
    EXPECT_EQ(table_in(TableFormat::csv, small_run),
              "tick,job,kind,class,level,offer,served,served class,served level,last class,last "
              "level,queued after the tick,reason\r\n"
              "0,0,9,,,refused,none,,,1,1,,\"no route; every queue empty, memory stays at class 1 "
              "level 1\"\r\n"
              "1,1,1,1,1,accepted,,,,1,1,c1/l1: 1,no dispatch on this tick\r\n"
              "2,2,,1,1,refused,1,1,1,1,1,,\"queue full: class 1 level 1 held 1 of 1; class 1 has "
              "jobs; memory at level 1, nothing above it, so level 1 again\"\r\n");
}

TEST(LabCsv, FiguresAreTheWorkedRecords) {
    EXPECT_EQ(figures_in(TableFormat::csv, small_run),
              "class,jobs offered,accepted,refused,served,still queued at the end,mean wait of "
              "those served,longest wait of those served,longest wait so far of those still "
              "queued\r\n"
              "class 1,2,1,1,1,0,1.0,1,\r\n"
              "class 2,0,0,0,0,0,,,\r\n"
              "class 3,0,0,0,0,0,,,\r\n"
              "class 4,0,0,0,0,0,,,\r\n"
              "no route,1,0,1,0,0,,,\r\n");
}

// One level: kind 0 is routed to class 2 level 2, which is not there. Job 1 waits a tick, job 3
// is still queued at the end.
TEST(LabFigures, RouteBeyondTheLevelsHasARowOfItsOwn) {
    const std::vector<JobSpec> jobs{kind(0), kind(1)};
    const mlq::Scenario scenario{4, 1, 4, 2, jobs.data(), 2};
    EXPECT_EQ(figures_in(TableFormat::markdown, scenario),
              "| class | jobs offered | accepted | refused | served | still queued at the end | "
              "mean wait of those served | longest wait of those served | longest wait so far "
              "of those still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n"
              "| class 1 | 2 | 2 | 0 | 1 | 1 | 1.0 | 1 | 0 |\n"
              "| class 2 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n"
              "| class 3 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n"
              "| class 4 | 0 | 0 | 0 | 0 | 0 | — | — | — |\n"
              "| no such level | 2 | 0 | 2 | 0 | 0 | — | — | — |\n");
}

// The cells of a Markdown row, "| a | b |" -> {"a", "b"}.
std::vector<std::string> markdown_cells(std::string_view row) {
    std::vector<std::string> cells;
    row.remove_prefix(2);
    row.remove_suffix(2);
    for (std::size_t end = 0; (end = row.find(" | ")) != std::string_view::npos;) {
        cells.emplace_back(row.substr(0, end));
        row.remove_prefix(end + 3);
    }
    cells.emplace_back(row);
    return cells;
}

// The columns that `text` takes, a UTF-8 character each.
std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
    }
    return columns;
}

// The part of `line` from column `from` up to column `to` (to its end for npos), spaces trimmed.
std::string between_columns(std::string_view line, std::size_t from, std::size_t to) {
    std::string part;
    std::size_t column = 0;
    bool inside = false;  // whether the character that this byte belongs to is in the part
    for (const char c : line) {
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
            inside = column >= from && column < to;
            ++column;
        }
        if (inside) {
            part += c;
        }
    }
    const std::size_t first = part.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : part.substr(first, part.find_last_not_of(' ') - first + 1);
}

struct TextCase {
    std::string_view name;
    std::vector<JobSpec> jobs;
    mlq::Scenario scenario;  // its jobs are set from `jobs`
};

void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

mlq::Scenario scenario_of(const TextCase& row) {
    mlq::Scenario scenario = row.scenario;
    scenario.jobs = row.jobs.data();
    scenario.job_count = static_cast<std::int32_t>(row.jobs.size());
    return scenario;
}

class LabText : public testing::TestWithParam<TextCase> {};

// The text fits a terminal of 100 columns. Each column of a row's line begins where its heading
// does and holds the Markdown's cell, the queues last, cut at a job to fit with " …" after
// them; the reason follows on lines of its own, under the second column, wrapped at its words.
TEST_P(LabText, TableIsTheMarkdownsCellsAligned) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const std::vector<std::string> text = mlq_doc::lines_of(table_in(TableFormat::text, scenario));
    const std::vector<std::string> markdown =
        mlq_doc::lines_of(table_in(TableFormat::markdown, scenario));
    const std::vector<std::string_view> heading{"tick",   "job offered", "class, level", "offer",
                                                "served", "state after", "queued after"};
    ASSERT_GE(text.size(), 2U);
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; const std::string_view name : heading) {
        at = text[0].find(name, at);
        ASSERT_NE(at, std::string::npos) << name;
        starts.push_back(columns_of(std::string_view(text[0]).substr(0, at)));
        at += name.size();
    }
    starts.push_back(std::string::npos);
    const std::string indent(starts[1], ' ');
    EXPECT_EQ(text[1], indent + "reason");
    for (const std::string& line : text) {
        EXPECT_LE(columns_of(line), 100U) << line;
        EXPECT_FALSE(line.ends_with(' ')) << line;
    }
    std::vector<std::size_t> widest;
    widest.reserve(heading.size());
    for (const std::string_view name : heading) {
        widest.push_back(columns_of(name));
    }
    std::size_t line = 2;
    for (std::size_t row = 2; row < markdown.size(); ++row) {
        ASSERT_LT(line, text.size()) << "no line for row " << row;
        const std::vector<std::string> want = markdown_cells(markdown[row]);
        const std::string& cells = text[line++];
        for (std::size_t i = 0; i + 1 < heading.size(); ++i) {
            widest[i] = std::max(widest[i], columns_of(want[i]));
            EXPECT_EQ(between_columns(cells, starts[i], starts[i + 1]), want[i])
                << "row " << row << ", " << heading[i];
            // A cell begins in its column: the one before it ends in a space.
            if (i > 0) {
                EXPECT_EQ(between_columns(cells, starts[i] - 1, starts[i]), "")
                    << "row " << row << ", before " << heading[i];
            }
        }
        const std::string queues = between_columns(cells, starts[6], std::string::npos);
        if (queues != want[6]) {
            ASSERT_TRUE(queues.ends_with(" …")) << "row " << row << ": " << queues;
            const std::string kept = queues.substr(0, queues.size() - std::string(" …").size());
            ASSERT_TRUE(want[6].starts_with(kept + " ")) << "row " << row << ": " << queues;
            // Cut no sooner than it must: the next word and " …" would not have fitted.
            const std::string rest = want[6].substr(kept.size() + 1);
            const std::string next =
                (kept.empty() ? "" : kept + " ") + rest.substr(0, rest.find(' '));
            EXPECT_GT(starts[6] + columns_of(next) + 2, 100U) << "cut though it fits: " << cells;
        }
        std::string reason;
        while (line < text.size() && text[line].starts_with(indent)) {
            const std::string words = text[line++].substr(indent.size());
            EXPECT_FALSE(words.starts_with(' ')) << words;
            reason += (reason.empty() ? "" : " ") + words;
        }
        EXPECT_EQ(reason, want[7]) << "row " << row;
    }
    EXPECT_EQ(line, text.size());
    // Each column begins two spaces after the widest cell of the one before, its heading's
    // included.
    for (std::size_t i = 1; i < heading.size(); ++i) {
        EXPECT_EQ(starts[i], starts[i - 1] + widest[i - 1] + 2) << "the gap before " << heading[i];
    }
}

// The figures fit a terminal of 80 columns, their heading on two lines, and hold the Markdown's
// cells.
TEST_P(LabText, FiguresFitEightyColumnsAndAreTheMarkdowns) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const std::vector<std::string> text =
        mlq_doc::lines_of(figures_in(TableFormat::text, scenario));
    const std::vector<std::string> markdown =
        mlq_doc::lines_of(figures_in(TableFormat::markdown, scenario));
    ASSERT_EQ(text.size(), markdown.size());
    for (const std::string& line : text) {
        EXPECT_LE(columns_of(line), 80U) << line;
        EXPECT_FALSE(line.ends_with(' ')) << line;
    }
    for (std::size_t row = 2; row < text.size(); ++row) {
        // The cells are two spaces or more apart; a row's name has single spaces in it.
        std::vector<std::string> cells;
        std::string_view line = text[row];
        while (!line.empty()) {
            const std::size_t gap = line.find("  ");
            cells.emplace_back(line.substr(0, gap));
            line.remove_prefix(gap == std::string_view::npos ? line.size() : gap);
            line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        }
        EXPECT_EQ(cells, markdown_cells(markdown[row])) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabText,
    testing::Values(
        TextCase{"MlqsimsRun", {kind(1), kind(2), kind(3)}, {4, 3, 30, 2, nullptr, 0}},
        TextCase{"EveryRefusal",
                 {kind(0), kind(7), straight(4, 1), kind(2), kind(1), kind(3)},
                 {1, 1, 40, 3, nullptr, 0}},
        TextCase{"WideNumbers",
                 {straight(4, 100), kind(-2147483647), kind(1), kind(0)},
                 {-1, 100, 1200, 7, nullptr, 0}},
        // The run ends with class 1's memory at level 2, which the second play,
        // the one written, does not start from.
        TextCase{"EndsAtLevelTwo", {straight(1, 1), straight(1, 2)}, {4, 2, 4, 1, nullptr, 0}},
        // Counts of four digits, every row of refusals, and a dispatch on every tick.
        TextCase{
            "AtTheTickLimit", {kind(1), kind(0), kind(9)}, {4, 1, mlq::tick_limit, 1, nullptr, 0}}),
    mlq_test::RowName{});

}  // namespace
