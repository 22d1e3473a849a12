/*
 * Runs the simulation inside the test process, so that the report, the error stream, the status,
 * the dispatcher state and the queues can be checked together. The dispatcher state is global and
 * outlives a run, so each test sets it before calling run_report, directly or through run_mlqsim.
 * The hierarchy comes back through a pointer, and the test frees it along with any jobs still
 * queued. Beside the plain run, the cases cover queues without room, allocations that fail and
 * output that cannot be written.
 */
#include "sim/report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/scenario.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/teardown.hpp"

namespace {

using mlq::Job;
using mlq_ref::ClassesPtr;

std::vector<std::int32_t> queued_ids(mlq::ClassNode* classes, std::int32_t c, std::int32_t l) {
    std::vector<std::int32_t> ids;
    for (const Job* job : mlq_ref::queued(mlq::fifo_at(classes, {c, l}))) {
        ids.push_back(job->id);
    }
    return ids;
}

// mlqsim's whole run but its final wait, in-process.
int run_mlqsim(std::FILE* out, std::FILE* err, mlq::ClassNode** classes) {
    return mlq::run_report(mlq::fixed_run, "mlqsim", out, err, classes);
}

// Temporary streams for one in-process run.
struct Streams {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Declaring the deleted copy constructor takes away the implicit default one, so it is asked
    // for here. Copies are ruled out because each would close the same two streams again.
    Streams() = default;
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;
    Streams(Streams&&) = delete;
    Streams& operator=(Streams&&) = delete;
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
};

TEST(RunProgram, WritesTheReportAndLeavesTheQueuedJobs) {
    Streams streams;
    ASSERT_NE(streams.out, nullptr);
    ASSERT_NE(streams.err, nullptr);
    mlq_test::set_dispatcher_state(1, 1);
    mlq::ClassNode* classes = nullptr;
    EXPECT_EQ(run_mlqsim(streams.out, streams.err, &classes), 0);
    EXPECT_EQ(mlq_test::contents(streams.out), mlq_test::expected_report());
    EXPECT_EQ(mlq_test::contents(streams.err), "");
    EXPECT_EQ(mlq::last_class, 1);
    EXPECT_EQ(mlq::last_level, 1);
    ASSERT_NE(classes, nullptr);
    // All twelve queues are checked, not only the two that hold jobs: `want` stays empty for the
    // other ten, so a job left in the wrong place fails too.
    for (std::int32_t c = 1; c <= 4; ++c) {
        for (std::int32_t l = 1; l <= 3; ++l) {
            std::vector<std::int32_t> want;
            if (c == 2 && l == 1) {
                // 26 is missing from the sequence because its offer was refused; 29 got in after a
                // later dispatch had made room.
                want = {17, 20, 23, 29};
            } else if (c == 3 && l == 2) {
                // The first four jobs of class 3 fill the queue and none is ever taken, so 13, the
                // next one, is already refused.
                want = {1, 4, 7, 10};
            }
            EXPECT_EQ(queued_ids(classes, c, l), want) << "class " << c << " level " << l;
        }
    }
    mlq_ref::release_run(classes);
}

// What the documents tell of the run in words, held to the run itself: class 3 is never
// served, from tick 13 on every job of class 3 is refused, and class 2's one refusal is tick 26.
TEST(RunProgram, ClassThreeIsNeverServedAndItsLaterJobsAreRefused) {
    Streams streams;
    ASSERT_NE(streams.out, nullptr);
    ASSERT_NE(streams.err, nullptr);
    mlq_test::set_dispatcher_state(1, 1);
    mlq::ClassNode* classes = nullptr;
    ASSERT_EQ(run_mlqsim(streams.out, streams.err, &classes), 0);
    // The report is in the stream by now and holds only text, so the hierarchy can go before it is
    // read.
    mlq_ref::release_run(classes);
    const std::string report = mlq_test::contents(streams.out);
    std::vector<std::int32_t> refused_of_class_3;
    std::vector<std::int32_t> refused_of_class_2;
    std::vector<std::int32_t> served_classes;
    for (std::size_t at = report.find('\n'); at != std::string::npos;
         at = report.find('\n', at + 1)) {
        // `at` is the newline before the line. On the last line the search finds nothing and the
        // length comes out huge, which substr cuts to the end of the text.
        const std::string line = report.substr(at + 1, report.find('\n', at + 1) - at - 1);
        std::int32_t id = -1;
        std::int32_t level = 0;
        std::int32_t class_number = 0;
        // An offer counts as refused only if all three numbers were read and the line has the
        // refusal text. Whatever is not of class 3 lands in the list for class 2, so a refused job
        // of class 1 would also break the comparison with {26} below.
        if (std::sscanf(line.c_str(), " VSTUP --> ID %d, Priorita %d, Trieda %d", &id, &level,
                        &class_number) == 3 &&
            line.find("Fronta je plna") != std::string::npos) {
            (class_number == 3 ? refused_of_class_3 : refused_of_class_2).push_back(id);
        }
        // On an even tick the service follows the offer on the same line, so the same line is
        // searched again and read from that offset. This overwrites the three numbers, which is
        // why the refusal is recorded first.
        const std::size_t served = line.find("VYSTUP --> ID ");
        if (served != std::string::npos &&
            std::sscanf(line.c_str() + served, "VYSTUP --> ID %d, Priorita %d, Trieda %d", &id,
                        &level, &class_number) == 3) {
            served_classes.push_back(class_number);
        }
    }
    // The 15 even ticks from 0 to 28 each hand out a job; none of them finds the hierarchy empty.
    EXPECT_EQ(served_classes.size(), 15U);
    EXPECT_EQ(std::count(served_classes.begin(), served_classes.end(), 3), 0);
    EXPECT_EQ(refused_of_class_3, (std::vector<std::int32_t>{13, 16, 19, 22, 25, 28}));
    EXPECT_EQ(refused_of_class_2, (std::vector<std::int32_t>{26}));
    EXPECT_EQ(report.find("Fronta je prazdna"), std::string::npos);
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa". The texts searched for here cannot overlap themselves.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Fails each allocation of the run in turn. When the hierarchy or a job cannot be made, the
// run must end with status 1 and one line on the error stream, its report cut short. When a
// queue cannot link a job, the put is refused like any other and the report goes on to the
// end. Only a whole report may come with status 0.
TEST(RunProgram, ExhaustedMemoryNeverEndsInSuccessWithACutReport) {
    MLQ_SKIP_WITHOUT_SEAM();
    bool cut_short = false;
    bool refused_put = false;
    // There is no upper bound: once `nth` is past the last allocation of the run nothing fails,
    // and that whole run ends the loop.
    for (std::int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        Streams streams;
        ASSERT_NE(streams.out, nullptr);
        ASSERT_NE(streams.err, nullptr);
        mlq_test::set_dispatcher_state(1, 1);
        mlq::ClassNode* classes = nullptr;
        int status = 0;
        bool failed = false;
        {
            // The failure is confined to this block, with the streams made before it and their
            // contents read after it, so that the count covers the run and not the test's own
            // allocations.
            const mlq_test::FailNthAllocation failure{nth};
            status = run_mlqsim(streams.out, streams.err, &classes);
            failed = failure.failed();
        }
        const std::string report = mlq_test::contents(streams.out);
        const std::string errors = mlq_test::contents(streams.err);
        // `classes` stays null if the run never handed out a hierarchy; release_run then does
        // nothing.
        mlq_ref::release_run(classes);
        if (!failed) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(report, mlq_test::expected_report());
            EXPECT_EQ(errors, "");
            break;
        }
        if (status == 0) {
            // A refused put changes which jobs are served later, so the report cannot be compared
            // whole. What must hold is its shape: 30 offers, 15 answers to a dispatch, whether a
            // job or the empty text, and the offer of job 29 as proof that it reached the end.
            refused_put = true;
            EXPECT_EQ(errors, "");
            EXPECT_EQ(count(report, "\n VSTUP"), 30U);
            EXPECT_EQ(count(report, "VYSTUP") + count(report, "Fronta je prazdna"), 15U);
            EXPECT_NE(report.find("\n VSTUP --> ID 29, "), std::string::npos);
        } else {
            cut_short = true;
            EXPECT_EQ(status, 1);
            EXPECT_EQ(errors, "mlqsim: out of memory\n");
            // Shorter than the whole report and equal to its beginning: what was written before
            // the failure must be right, with nothing added after it.
            EXPECT_LT(report.size(), mlq_test::expected_report().size());
            EXPECT_EQ(mlq_test::expected_report().compare(0, report.size(), report), 0) << report;
        }
    }
    // Without these two checks the loop could pass with one kind of failure never met.
    EXPECT_TRUE(cut_short);
    EXPECT_TRUE(refused_put);
}

TEST(RunProgram, UnwritableOutputFailsWithOneLine) {
    const std::string problem = mlq_test::full_device_problem();
    ASSERT_EQ(problem, "") << problem;
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr) << "/dev/full: " << std::strerror(errno);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    mlq_test::set_dispatcher_state(1, 1);
    mlq::ClassNode* classes = nullptr;
    // Here the report waits in the stream's buffer until the flush, whose error is still known, so
    // the message can name the reason.
    EXPECT_EQ(run_mlqsim(full, err, &classes), 1);
    EXPECT_EQ(mlq_test::contents(err),
              "mlqsim: cannot write the report: No space left on device\n");
    mlq_ref::release_run(classes);
    std::fclose(err);
    std::fclose(full);
}

// With queues of capacity 0 every offer is refused and every dispatch finds nothing, so the
// report shows the refused and the empty texts, written out here in full.
TEST(RunReport, EveryOfferRefusedAndEveryDispatchEmpty) {
    struct Tick {
        const char* offer;    // the refused offer, before its padding
        const char* service;  // what follows the padding on an even tick
    };
    const char* const empty = "Fronta je prazdna\n\n";
    const std::string padding(15, ' ');  // brings a refused offer to 75 characters
    // The offers repeat every three ticks, as kind is id % 3 + 1: kind 1 goes to class 1 level 1,
    // kind 2 to class 3 level 2, kind 3 to class 2 level 1. Job 4 is of kind 2, hence "Priorita 2,
    // Trieda 3".
    const std::array<Tick, 30> ticks{{
        {"\n VSTUP --> ID 0, Priorita 1, Trieda 1 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 1, Priorita 2, Trieda 3 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 2, Priorita 1, Trieda 2 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 3, Priorita 1, Trieda 1 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 4, Priorita 2, Trieda 3 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 5, Priorita 1, Trieda 2 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 6, Priorita 1, Trieda 1 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 7, Priorita 2, Trieda 3 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 8, Priorita 1, Trieda 2 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 9, Priorita 1, Trieda 1 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 10, Priorita 2, Trieda 3 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 11, Priorita 1, Trieda 2 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 12, Priorita 1, Trieda 1 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 13, Priorita 2, Trieda 3 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 14, Priorita 1, Trieda 2 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 15, Priorita 1, Trieda 1 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 16, Priorita 2, Trieda 3 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 17, Priorita 1, Trieda 2 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 18, Priorita 1, Trieda 1 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 19, Priorita 2, Trieda 3 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 20, Priorita 1, Trieda 2 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 21, Priorita 1, Trieda 1 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 22, Priorita 2, Trieda 3 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 23, Priorita 1, Trieda 2 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 24, Priorita 1, Trieda 1 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 25, Priorita 2, Trieda 3 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 26, Priorita 1, Trieda 2 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 27, Priorita 1, Trieda 1 --> Fronta je plna", ""},
        {"\n VSTUP --> ID 28, Priorita 2, Trieda 3 --> Fronta je plna", empty},
        {"\n VSTUP --> ID 29, Priorita 1, Trieda 2 --> Fronta je plna", ""},
    }};
    std::string want;
    // An odd tick adds no service text, so its line is ended by the newline that opens the next
    // offer.
    for (const Tick& tick : ticks) {
        want += tick.offer + padding + tick.service;
    }

    Streams streams;
    ASSERT_NE(streams.out, nullptr);
    ASSERT_NE(streams.err, nullptr);
    mlq::Scenario full = mlq::fixed_run;
    full.capacity = 0;
    // A run starts from the state of a fresh process, whatever the process had before.
    mlq_test::set_dispatcher_state(4, 3);
    mlq::ClassNode* hierarchy = nullptr;
    EXPECT_EQ(mlq::run_report(full, "mlqsim", streams.out, streams.err, &hierarchy), 0);
    // With every offer refused no job is left in a queue, so only the hierarchy itself has to be
    // freed.
    const ClassesPtr classes{hierarchy};
    EXPECT_EQ(mlq_test::contents(streams.out), want);
    EXPECT_EQ(mlq_test::contents(streams.err), "");
    EXPECT_EQ(mlq::last_class, 1);
    EXPECT_EQ(mlq::last_level, 1);
}

// A stream that cannot buffer the whole report fails during the run, not at the final flush:
// the flush then succeeds and only the stream's error flag is left, with no reason known.
TEST(RunProgram, WriteFailureDuringTheRunFailsWithOneLine) {
    struct Buffering {
        const char* name;
        int mode;
        std::size_t size;
    };
    // Unbuffered output reaches the device at each write; a 16-byte buffer is shorter than a
    // single offer, so it overflows within the first tick.
    for (const Buffering buffering :
         {Buffering{"unbuffered", _IONBF, 0}, Buffering{"16-byte buffer", _IOFBF, 16}}) {
        SCOPED_TRACE(buffering.name);
        const std::string problem = mlq_test::full_device_problem();
        ASSERT_EQ(problem, "") << problem;
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr) << "/dev/full: " << std::strerror(errno);
        // The stream uses this array until it is closed, so fclose has to come before the end of
        // the loop body.
        std::array<char, 16> buffer{};
        // setvbuf has to come before any other operation on the stream, so it follows fopen
        // directly.
        ASSERT_EQ(std::setvbuf(full, buffering.size == 0 ? nullptr : buffer.data(), buffering.mode,
                               buffering.size),
                  0);
        Streams streams;
        ASSERT_NE(streams.err, nullptr);
        mlq_test::set_dispatcher_state(1, 1);
        mlq::ClassNode* classes = nullptr;
        EXPECT_EQ(run_mlqsim(full, streams.err, &classes), 1);
        EXPECT_EQ(mlq_test::contents(streams.err), "mlqsim: cannot write the report\n");
        mlq_ref::release_run(classes);
        std::fclose(full);
    }
}

}  // namespace
