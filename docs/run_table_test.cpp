// docs/run.md tells the run tick by tick and sums up what each class got. Its two tables are
// what mlqlab writes for mlqsim's run; these tests fail when the document differs, printing
// what it should read.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "lab/lab.hpp"
#include "tests/support/helpers.hpp"

namespace {

// The block of lines starting with '|' whose first line starts with `header`.
std::string document_table(const std::string& path, const std::string& header) {
    std::ifstream file(path);
    std::string table;
    std::string line;
    while (std::getline(file, line)) {
        if (table.empty() ? line.starts_with(header) : line.starts_with("|")) {
            table += line + "\n";
        } else if (!table.empty()) {
            break;
        }
    }
    return table;
}

TEST(RunTable, DocumentTellsTheRunAsTheLibraryPlaysIt) {
    const std::string want = mlq_test::written(mlq::write_table, mlq::fixed_run);
    ASSERT_FALSE(want.empty()) << "out of memory";
    EXPECT_EQ(document_table(MLQ_RUN_TABLE, "| tick |"), want)
        << "docs/run.md is out of date; its table of the ticks should read:\n\n"
        << want;
}

TEST(RunTable, FiguresAreWhatEachClassGotInTheRun) {
    const std::string want = mlq_test::written(mlq::write_figures, mlq::fixed_run);
    ASSERT_FALSE(want.empty()) << "out of memory";
    EXPECT_EQ(document_table(MLQ_RUN_TABLE, "| class |"), want)
        << "docs/run.md is out of date; its table of what each class got should read:\n\n"
        << want;
}

}  // namespace
