// docs/run.md tells the run tick by tick and sums up what each class got. These tests make the
// document's two tables anew from the run as the library plays it, and fail when the document
// differs, printing what it should read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "run_record.hpp"

namespace {

using mlq_ref::JobRecord;
using mlq_ref::TickRecord;

std::string pair(std::int32_t first, std::int32_t second) {
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

// The jobs of every non-empty queue, such as "c2/l1: 17 20 23; c3/l2: 1 4", or a dash.
std::string queued_jobs(const TickRecord& tick) {
    // An empty `text` means no queue has been written yet, so it decides both the separator and
    // the final dash.
    std::string text;
    for (const mlq_ref::QueueRecord& queue : tick.queues) {
        if (queue.jobs.empty()) {
            continue;
        }
        text += text.empty() ? "" : "; ";
        text += "c" + std::to_string(queue.class_number) + "/l" + std::to_string(queue.level) + ":";
        for (const std::int32_t job : queue.jobs) {
            text += " " + std::to_string(job);
        }
    }
    return text.empty() ? "—" : text;
}

// One row per tick, in the order given. The text has to match the document byte for byte, so a
// change to the header, the spacing or a word here calls for the same change there.
std::string run_table(const std::vector<TickRecord>& ticks) {
    std::string table =
        "| tick | job offered | its class and level | offer | served | state after | queued "
        "after the tick |\n|---|---|---|---|---|---|---|\n";
    for (const TickRecord& tick : ticks) {
        table +=
            "| " + std::to_string(tick.tick) + " | job " + std::to_string(tick.job) + ", kind " +
            std::to_string(tick.kind) + " | " + pair(tick.class_number, tick.level) + " | " +
            (tick.accepted ? "accepted" : "refused") + " | " + mlq_ref::served_text(tick) + " | " +
            pair(tick.last_class, tick.last_level) + " | " + queued_jobs(tick) + " |\n";
    }
    return table;
}

// `total` / `count` to one decimal, rounded half up, from whole numbers so that no binary
// fraction can tip a digit.
std::string one_decimal(std::int32_t total, std::int32_t count) {
    // Twentieths plus `count`, over twice `count`, adds half a tenth before the division cuts off:
    // 7 / 4 gives (140 + 4) / 8 = 18, so "1.8". It needs a `count` above zero and a `total` that
    // is not negative.
    const std::int32_t tenths = (total * 20 + count) / (count * 2);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Works from the jobs rather than the ticks, as a wait spans two ticks. Each class goes through
// the whole list once and counts only its own jobs. In the fixed run class 2 has 10 offered, 9
// accepted and 1 refused; of the 9, 5 are served and 4 still queued.
std::string figures_table(const std::vector<TickRecord>& ticks) {
    const std::vector<JobRecord> jobs = mlq_ref::jobs_of(ticks);
    const std::int32_t last_tick = ticks.empty() ? 0 : ticks.back().tick;
    std::string table =
        "| class | jobs offered | accepted | refused | served | still queued at the end | mean "
        "wait of those served | longest wait of those served | longest wait so far of those "
        "still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";
    for (std::int32_t class_number = 1; class_number <= 4; ++class_number) {
        std::int32_t offered = 0;
        std::int32_t accepted = 0;
        std::int32_t served = 0;
        std::int32_t queued = 0;
        std::int32_t total_wait = 0;
        // -1 stands for "no such job", since 0 is a real wait: that of a job served on the tick
        // that offered it.
        std::int32_t longest_wait = -1;
        std::int32_t longest_queued = -1;
        for (const JobRecord& job : jobs) {
            if (job.class_number != class_number) {
                continue;
            }
            ++offered;
            accepted += job.accepted ? 1 : 0;
            // A refused job also has `served` at -1, so `accepted` is what tells it from a queued
            // one. It enters neither branch and shows up only as offered minus accepted.
            if (job.served >= 0) {
                const std::int32_t wait = job.served - job.offered;
                ++served;
                total_wait += wait;
                longest_wait = std::max(longest_wait, wait);
            } else if (job.accepted) {
                ++queued;
                // A queued job has waited up to the last tick: job 1 of class 3, still there after
                // tick 29, counts 28.
                longest_queued = std::max(longest_queued, last_tick - job.offered);
            }
        }
        const auto longest = [](std::int32_t value) {
            return value < 0 ? std::string("—") : std::to_string(value);
        };
        // The check for zero served comes before the mean, which would otherwise divide by zero.
        // Class 3, never served in this run, gets a dash there.
        table += "| class " + std::to_string(class_number) + " | " + std::to_string(offered) +
                 " | " + std::to_string(accepted) + " | " + std::to_string(offered - accepted) +
                 " | " + std::to_string(served) + " | " + std::to_string(queued) + " | " +
                 (served == 0 ? "—" : one_decimal(total_wait, served)) + " | " +
                 longest(longest_wait) + " | " + longest(longest_queued) + " |\n";
    }
    return table;
}

// The block of lines starting with '|' whose first line starts with `header`.
std::string document_table(const std::string& path, const std::string& header) {
    std::ifstream file(path);
    std::string table;
    std::string line;
    while (std::getline(file, line)) {
        // Until the header is found only the header can match; from then on every line starting
        // with '|' belongs to the table, and the first other line ends it. A file that cannot be
        // opened yields an empty string, which makes the comparison fail.
        if (table.empty() ? line.starts_with(header) : line.starts_with("|")) {
            table += line + "\n";
        } else if (!table.empty()) {
            break;
        }
    }
    return table;
}

TEST(RunTable, DocumentTellsTheRunAsTheLibraryPlaysIt) {
    const std::vector<TickRecord> ticks = mlq_ref::record_run();
    ASSERT_FALSE(ticks.empty()) << "out of memory";
    const std::string want = run_table(ticks);
    // The first cell of the header picks the table, so the two tables of the document must keep
    // different first columns.
    EXPECT_EQ(document_table(MLQ_RUN_TABLE, "| tick |"), want)
        << "docs/run.md is out of date; its table of the ticks should read:\n\n"
        << want;
}

TEST(RunTable, FiguresAreWhatEachClassGotInTheRun) {
    const std::vector<TickRecord> ticks = mlq_ref::record_run();
    ASSERT_FALSE(ticks.empty()) << "out of memory";
    const std::string want = figures_table(ticks);
    EXPECT_EQ(document_table(MLQ_RUN_TABLE, "| class |"), want)
        << "docs/run.md is out of date; its table of what each class got should read:\n\n"
        << want;
}

}  // namespace
