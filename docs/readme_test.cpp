// The README works through the first ticks of the run in a table and shows the report's opening
// lines. These tests hold both to the run as the library plays it and to the report as the
// program must write it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"
#include "tests/support/run_record.hpp"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string>& readme() {
    static const std::vector<std::string> lines = lines_of(mlq_test::read_file(MLQ_README));
    return lines;
}

constexpr const char* example_header = "| tick | offered (class, level) | served on this tick |";

// The index of the worked example's header line, or the number of lines when there is none.
std::size_t example_start() {
    std::size_t at = 0;
    while (at < readme().size() && !readme()[at].starts_with(example_header)) {
        ++at;
    }
    return at;
}

// The first three cells of each row of the worked example, as "0 | job 0 → (1, 1) | job 0".
std::vector<std::string> example_rows() {
    std::vector<std::string> rows;
    // The header and the line of dashes come first.
    for (std::size_t at = example_start() + 2; at < readme().size(); ++at) {
        const std::string& line = readme()[at];
        if (!line.starts_with("| ")) {
            break;
        }
        std::string cells;
        std::size_t begin = 2;
        for (std::int32_t cell = 0; cell < 3 && begin < line.size(); ++cell) {
            const std::size_t end = line.find(" |", begin);
            cells += (cell == 0 ? "" : " | ") + line.substr(begin, end - begin);
            begin = end == std::string::npos ? line.size() : end + 3;
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(ReadmeExample, FirstTicksAreTheRunAsTheLibraryPlaysIt) {
    const std::vector<std::string> rows = example_rows();
    ASSERT_FALSE(rows.empty()) << "README.md has no table starting " << example_header;
    const std::vector<mlq_doc::TickRecord> ticks = mlq_doc::record_run();
    ASSERT_GE(ticks.size(), rows.size()) << "out of memory, or more rows than ticks";
    std::vector<std::string> want;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const mlq_doc::TickRecord& tick = ticks.at(row);
        want.push_back(std::to_string(tick.tick) + " | job " + std::to_string(tick.job) + " → (" +
                       std::to_string(tick.class_number) + ", " + std::to_string(tick.level) + ")" +
                       (tick.accepted ? "" : ", refused") + " | " + mlq_doc::served_text(tick));
    }
    EXPECT_EQ(rows, want);
}

// The lines of the first code block after the worked example.
std::vector<std::string> example_output() {
    std::size_t at = example_start();
    while (at < readme().size() && readme()[at] != "```") {
        ++at;
    }
    std::vector<std::string> block;
    for (++at; at < readme().size() && readme()[at] != "```"; ++at) {
        block.push_back(readme()[at]);
    }
    return block;
}

TEST(ReadmeExample, OutputShownIsHowTheReportBegins) {
    const std::vector<std::string> shown = example_output();
    ASSERT_FALSE(shown.empty()) << "README.md shows no output after its worked example";
    const std::vector<std::string> report = lines_of(mlq_test::expected_report());
    ASSERT_GE(report.size(), shown.size());
    const std::vector<std::string> begins(
        report.begin(), report.begin() + static_cast<std::ptrdiff_t>(shown.size()));
    EXPECT_EQ(shown, begins);
}

}  // namespace

namespace {

// The README's scenarios for mlqlab: each a code block whose first line is "$ mlqlab ..." and
// whose other lines are how that command's output begins.
struct Scenario {
    std::vector<std::string> args;
    std::vector<std::string> shown;
};

std::vector<Scenario> readme_scenarios() {
    std::vector<Scenario> scenarios;
    const std::string prompt = "$ mlqlab";
    for (std::size_t at = 0; at + 1 < readme().size(); ++at) {
        if (readme()[at] != "```" || !readme()[at + 1].starts_with(prompt)) {
            continue;
        }
        Scenario scenario;
        std::istringstream words(readme()[at + 1].substr(prompt.size()));
        for (std::string word; words >> word;) {
            scenario.args.push_back(word);
        }
        for (at += 2; at < readme().size() && readme()[at] != "```"; ++at) {
            scenario.shown.push_back(readme()[at]);
        }
        scenarios.push_back(scenario);
    }
    return scenarios;
}

TEST(ReadmeScenario, EachShowsHowTheBuiltProgramsOutputBegins) {
    const std::vector<Scenario> scenarios = readme_scenarios();
    ASSERT_GE(scenarios.size(), 3U) << "README.md shows fewer than three mlqlab scenarios";
    for (const Scenario& scenario : scenarios) {
        std::string command = "mlqlab";
        for (const std::string& arg : scenario.args) {
            command += " " + arg;
        }
        SCOPED_TRACE(command);
        const mlq_test::ScratchDir dir;
        ASSERT_FALSE(dir.path().empty());
        const std::string out = dir.path() + "/out";
        const pid_t child =
            mlq_test::start_program(MLQLAB_PATH, scenario.args, mlq_test::to_path("/dev/null"),
                                    mlq_test::to_path(out), mlq_test::to_path("/dev/null"));
        ASSERT_NE(child, -1);
        EXPECT_EQ(mlq_test::wait_for_exit(child, std::chrono::seconds(10)), 0);
        const std::vector<std::string> lines = lines_of(mlq_test::read_file(out));
        ASSERT_GE(lines.size(), scenario.shown.size());
        EXPECT_EQ(
            scenario.shown,
            std::vector<std::string>(
                lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(scenario.shown.size())));
    }
}

}  // namespace
