// docs/run.md tells the run tick by tick and sums up what each class got. Its two tables are
// what mlqlab writes for mlqsim's run; these tests fail when the document differs, printing
// what it should read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lab.hpp"
#include "support.hpp"
#include "teardown.hpp"

namespace {

// What `write` writes for mlqsim's run, the hierarchy released again.
template <class Writer>
std::string written(Writer write) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return "";
    }
    mlq::ClassNode* hierarchy = nullptr;
    const std::int32_t status = write(mlq::fixed_run, file, &hierarchy);
    mlq_ref::release_run(hierarchy);
    std::string text = status == 0 ? mlq_test::contents(file) : "";
    std::fclose(file);
    return text;
}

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
    const std::string want = written(mlq::write_table);
    ASSERT_FALSE(want.empty()) << "out of memory";
    EXPECT_EQ(document_table(MLQ_RUN_TABLE, "| tick |"), want)
        << "docs/run.md is out of date; its table of the ticks should read:\n\n"
        << want;
}

TEST(RunTable, FiguresAreWhatEachClassGotInTheRun) {
    const std::string want = written(mlq::write_figures);
    ASSERT_FALSE(want.empty()) << "out of memory";
    EXPECT_EQ(document_table(MLQ_RUN_TABLE, "| class |"), want)
        << "docs/run.md is out of date; its table of what each class got should read:\n\n"
        << want;
}

}  // namespace
