// The README works through the first ticks of the run in a table whose last column says why, in
// words. Its other columns are held here to the run as the library plays it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/run_record.hpp"
#include "tests/support/text.hpp"

namespace {

using mlq_doc::lines_of;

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

}  // namespace
