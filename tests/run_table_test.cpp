// docs/run.md tells the run tick by tick. This test drives the same thirty ticks through the
// library, builds the table anew, and fails when the document's table differs from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <mlq/tiers.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "contents.hpp"
#include "support.hpp"
#include "teardown.hpp"

namespace {

std::string pair(std::int32_t first, std::int32_t second) {
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

// The jobs of every non-empty queue, such as "c2/l1: 17 20 23; c3/l2: 1 4", or a dash.
std::string queued_jobs(mlq::ClassNode* classes) {
    std::string text;
    for (const mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        for (const mlq::LevelNode* level = node->levels; level != nullptr; level = level->next) {
            const std::vector<const mlq::Job*> jobs = mlq_ref::queued(level->fifo);
            if (jobs.empty()) {
                continue;
            }
            text += text.empty() ? "" : "; ";
            text += "c" + std::to_string(node->number) + "/l" + std::to_string(level->number) + ":";
            for (const mlq::Job* job : jobs) {
                text += " " + std::to_string(job->id);
            }
        }
    }
    return text.empty() ? "—" : text;
}

// The table of the run as the library plays it: tick t offers job t of kind t % 3 + 1, and
// every even tick dispatches once.
std::string run_table() {
    const mlq_ref::ClassesPtr classes{mlq::classes_build(3, 4)};
    if (classes == nullptr) {
        return "out of memory\n";
    }
    mlq_test::set_dispatcher_state(1, 1);
    std::vector<mlq::Job> jobs;
    jobs.reserve(30);
    std::string table =
        "| tick | job offered | its class and level | offer | served | state after | queued "
        "after the tick |\n|---|---|---|---|---|---|---|\n";
    for (std::int32_t tick = 0; tick < 30; ++tick) {
        mlq::Job* job = &jobs.emplace_back(mlq::Job{tick, tick % 3 + 1});
        const std::int32_t status = mlq::classes_put(classes.get(), job);
        std::string served = "—";
        if (tick % 2 == 0) {
            const mlq::Job* out = mlq::classes_dispatch(classes.get());
            served = out == nullptr ? "none" : "job " + std::to_string(out->id);
        }
        table +=
            "| " + std::to_string(tick) + " | job " + std::to_string(tick) + ", kind " +
            std::to_string(job->kind) + " | " + pair(mlq::job_class(job), mlq::job_priority(job)) +
            " | " + (status == 0 ? "accepted" : "refused") + " | " + served + " | " +
            pair(mlq::last_class, mlq::last_level) + " | " + queued_jobs(classes.get()) + " |\n";
    }
    return table;
}

// The first block of lines that start with '|'.
std::string document_table(const std::string& path) {
    std::ifstream file(path);
    std::string table;
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("|")) {
            table += line + "\n";
        } else if (!table.empty()) {
            break;
        }
    }
    return table;
}

TEST(RunTable, DocumentTellsTheRunAsTheLibraryPlaysIt) {
    const std::string want = run_table();
    EXPECT_EQ(document_table(MLQ_RUN_TABLE), want)
        << "docs/run.md is out of date; its table should read:\n\n"
        << want;
}

}  // namespace
