#include "run.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "support.hpp"

namespace {

using mlq::Job;

std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::string read_file(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return {};
    }
    std::string text = contents(file);
    std::fclose(file);
    return text;
}

const std::string& expected_report() {
    static const std::string report = read_file(MLQ_EXPECTED_REPORT);
    return report;
}

std::vector<std::int32_t> queued_ids(mlq::ClassNode* classes, std::int32_t c, std::int32_t l) {
    std::vector<std::int32_t> ids;
    for (const Job* job : mlq_test::queued(mlq_test::fifo_at(classes, c, l))) {
        ids.push_back(job->id);
    }
    return ids;
}

// Temporary streams for one in-process run.
struct Streams {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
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
    EXPECT_EQ(mlq::run_program(streams.out, streams.err, &classes), 0);
    EXPECT_EQ(contents(streams.out), expected_report());
    EXPECT_EQ(contents(streams.err), "");
    EXPECT_EQ(mlq::last_class, 1);
    EXPECT_EQ(mlq::last_level, 1);
    ASSERT_NE(classes, nullptr);
    for (std::int32_t c = 1; c <= 4; ++c) {
        for (std::int32_t l = 1; l <= 3; ++l) {
            std::vector<std::int32_t> want;
            if (c == 2 && l == 1) {
                want = {17, 20, 23, 29};
            } else if (c == 3 && l == 2) {
                want = {1, 4, 7, 10};
            }
            EXPECT_EQ(queued_ids(classes, c, l), want) << "class " << c << " level " << l;
        }
    }
    mlq_test::release_run(classes);
}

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
    bool cut_short = false;
    bool refused_put = false;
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
            const mlq_test::FailNthAllocation failure{nth};
            status = mlq::run_program(streams.out, streams.err, &classes);
            failed = failure.failed();
        }
        const std::string report = contents(streams.out);
        const std::string errors = contents(streams.err);
        mlq_test::release_run(classes);
        if (!failed) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(report, expected_report());
            EXPECT_EQ(errors, "");
            break;
        }
        if (status == 0) {
            refused_put = true;
            EXPECT_EQ(errors, "");
            EXPECT_EQ(count(report, "\n VSTUP"), 30U);
            EXPECT_EQ(count(report, "VYSTUP") + count(report, "Fronta je prazdna"), 15U);
            EXPECT_NE(report.find("\n VSTUP --> ID 29, "), std::string::npos);
        } else {
            cut_short = true;
            EXPECT_EQ(status, 1);
            EXPECT_EQ(errors, "mlqsim: out of memory\n");
            EXPECT_LT(report.size(), expected_report().size());
            EXPECT_EQ(expected_report().compare(0, report.size(), report), 0) << report;
        }
    }
    EXPECT_TRUE(cut_short);
    EXPECT_TRUE(refused_put);
}

TEST(RunProgram, UnwritableOutputFailsWithOneLine) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    mlq_test::set_dispatcher_state(1, 1);
    mlq::ClassNode* classes = nullptr;
    EXPECT_EQ(mlq::run_program(full, err, &classes), 1);
    EXPECT_EQ(contents(err), "mlqsim: cannot write the report: No space left on device\n");
    mlq_test::release_run(classes);
    std::fclose(err);
    std::fclose(full);
}

// What one run of the built program left behind.
struct Outcome {
    int exit_status = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs mlqsim through the shell with standard input at end of file. `stdout_redirect` is
// where standard output goes; empty means a file that is read back into Outcome::out.
Outcome run_mlqsim(const std::string& stdout_redirect) {
    const std::string dir = testing::TempDir();
    const std::string out_path = dir + "mlqsim_out.txt";
    const std::string err_path = dir + "mlqsim_err.txt";
    const std::string command =
        std::string("'") + MLQSIM_PATH + "' </dev/null " +
        (stdout_redirect.empty() ? ">'" + out_path + "'" : stdout_redirect) + " 2>'" + err_path +
        "'";
    const int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status)) {
        outcome.exit_status = WEXITSTATUS(status);
    }
    if (stdout_redirect.empty()) {
        outcome.out = read_file(out_path);
    }
    outcome.err = read_file(err_path);
    return outcome;
}

TEST(Program, WritesTheExactReportAndNothingElse) {
    const Outcome outcome = run_mlqsim("");
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.out.size(), 2758U);
    EXPECT_EQ(outcome.out, expected_report());
    EXPECT_EQ(outcome.err, "");
}

TEST(Program, UnwritableStandardOutputExitsOneWithOneLine) {
    struct Row {
        const char* redirect;
        const char* reason;
    };
    for (const Row row :
         {Row{">/dev/full", "No space left on device"}, Row{">&-", "Bad file descriptor"}}) {
        SCOPED_TRACE(row.redirect);
        const Outcome outcome = run_mlqsim(row.redirect);
        EXPECT_EQ(outcome.exit_status, 1);
        EXPECT_EQ(outcome.err,
                  std::string("mlqsim: cannot write the report: ") + row.reason + "\n");
    }
}

// Reads from `fd` until `wanted` bytes have come, end of file, or ten seconds of silence.
// The limit only keeps a faulty program from hanging the suite.
std::string read_until(int fd, std::size_t wanted) {
    std::string text;
    std::array<char, 4096> buffer{};
    while (text.size() < wanted) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) {
            break;
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

TEST(Program, WholeReportArrivesBeforeTheWaitAndOneCharacterEndsIt) {
    std::array<int, 2> to_child{};
    std::array<int, 2> from_child{};
    ASSERT_EQ(pipe(to_child.data()), 0);
    ASSERT_EQ(pipe(from_child.data()), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        execl(MLQSIM_PATH, MLQSIM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);

    // The program's input stays open, so it is waiting for its character while we read.
    const std::string report = read_until(from_child[0], expected_report().size());
    EXPECT_EQ(report, expected_report());
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "it ended without waiting";

    EXPECT_EQ(write(to_child[1], "x", 1), 1);
    close(to_child[1]);
    EXPECT_EQ(read_until(from_child[0], 1), "") << "nothing more after the report";
    close(from_child[0]);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
