// The built program, started as a user starts it: no shell in between, each test with a folder
// of its own, and standard input, output and error set up for each case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;

// How long a faulty program may hang before the test gives up on it. It bounds a fault only;
// a sound program ends long before.
constexpr auto hang_limit = 10s;

using mlq_test::closed;
using mlq_test::Connection;
using mlq_test::Pipe;
using mlq_test::read_until;
using mlq_test::ScratchDir;
using mlq_test::to_fd;
using mlq_test::to_path;
using mlq_test::wait_for_exit;

pid_t start_mlqsim(const Connection& in, const Connection& out, const Connection& err) {
    return mlq_test::start_program(MLQSIM_PATH, {}, in, out, err);
}

// The test's environment without LD_PRELOAD. A library preloaded into the tests may open a file
// as the program starts, which then takes the lowest free descriptor: libfaketime, as reprotest
// runs a build, opens its shared clock there. With standard output closed, that would be
// descriptor 1, and the program would write its report into that library's memory instead of
// failing as it does for a user.
std::vector<std::string> environment_without_preload() {
    std::vector<std::string> settings;
    for (char** setting = environ; *setting != nullptr; ++setting) {
        const std::string_view text(*setting);
        if (!text.starts_with("LD_PRELOAD=")) {
            settings.emplace_back(text);
        }
    }
    return settings;
}

// One whole-program case: where standard input and output go, and what must come of it.
enum class Input : std::uint8_t { end_of_file, closed, unreadable, open_pipe };
enum class Output : std::uint8_t { file, full_device, closed };

struct ProgramCase {
    std::string_view name;
    Input input;
    Output output;
    int exit_status;
    std::string_view errors;  // all that standard error must hold
};

void PrintTo(const ProgramCase& row, std::ostream* out) {
    *out << row.name;
}

class ProgramRun : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramRun, EndsAsItShould) {
    const ProgramCase& row = GetParam();
    if (row.output == Output::full_device) {
        const std::string problem = mlq_test::full_device_problem();
        ASSERT_EQ(problem, "") << problem;
    }
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty()) << "no temporary folder: " << std::strerror(errno);
    const std::string out_path = dir.path() + "/out";
    const std::string err_path = dir.path() + "/err";

    Pipe input_pipe;  // held open, never written: a program that waits on it would hang
    ASSERT_TRUE(input_pipe.ok());
    Connection in = to_path("/dev/null");
    if (row.input == Input::closed) {
        in = closed();
    } else if (row.input == Input::unreadable) {
        in = to_path(dir.path());  // a folder opens, but reading it fails
    } else if (row.input == Input::open_pipe) {
        in = to_fd(input_pipe.read_end());
    }
    Connection out = to_path(out_path);
    if (row.output == Output::full_device) {
        out = to_path("/dev/full");
    } else if (row.output == Output::closed) {
        out = closed();
    }

    const std::vector<std::string> environment = environment_without_preload();
    const pid_t child =
        mlq_test::start_program(MLQSIM_PATH, {}, in, out, to_path(err_path), &environment);
    ASSERT_NE(child, -1) << "mlqsim could not be started";
    EXPECT_EQ(wait_for_exit(child, hang_limit), row.exit_status)
        << "it did not exit with " << row.exit_status << " within the limit";
    if (row.output == Output::file) {
        const std::string report = mlq_test::read_file(out_path);
        EXPECT_EQ(report.size(), 2758U);
        EXPECT_EQ(report, mlq_test::expected_report());
    }
    EXPECT_EQ(mlq_test::read_file(err_path), row.errors);
}

constexpr std::string_view full_device =
    "mlqsim: cannot write the report: No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramRun,
    testing::Values(ProgramCase{"InputAtEndOfFile", Input::end_of_file, Output::file, 0, ""},
                    ProgramCase{"InputClosed", Input::closed, Output::file, 0, ""},
                    ProgramCase{"InputUnreadable", Input::unreadable, Output::file, 0, ""},
                    ProgramCase{"OutputFullDevice", Input::end_of_file, Output::full_device, 1,
                                full_device},
                    ProgramCase{"OutputClosed", Input::end_of_file, Output::closed, 1,
                                "mlqsim: cannot write the report: Bad file descriptor\n"},
                    ProgramCase{"OutputFullDeviceEndsWithoutWaiting", Input::open_pipe,
                                Output::full_device, 1, full_device}),
    mlq_test::RowName{});

// Ignores SIGPIPE while alive, so that writing to a program that has already ended fails the
// test instead of killing it.
class IgnoreBrokenPipe {
  public:
    IgnoreBrokenPipe() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoreBrokenPipe() {
        std::signal(SIGPIPE, previous_);
    }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe(IgnoreBrokenPipe&&) = delete;
    IgnoreBrokenPipe& operator=(IgnoreBrokenPipe&&) = delete;

  private:
    void (*previous_)(int);
};

TEST(Program, WholeReportArrivesThenItWaitsUntilOneCharacterEndsIt) {
    const IgnoreBrokenPipe ignore_broken_pipe;
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty()) << "no temporary folder: " << std::strerror(errno);
    const std::string err_path = dir.path() + "/err";
    Pipe input;
    Pipe output;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(output.ok());
    const pid_t child =
        start_mlqsim(to_fd(input.read_end()), to_fd(output.write_end()), to_path(err_path));
    ASSERT_NE(child, -1) << "mlqsim could not be started";
    input.close_read();
    output.close_write();

    const std::string& report = mlq_test::expected_report();
    EXPECT_EQ(read_until(output.read_end(), report.size(), hang_limit), report);

    // While its input stays open, a waiting program keeps its output open too: nothing more
    // arrives, not even the end of file that its exit would bring. The grace period bounds
    // how late a program that does not wait could still be seen to end.
    pollfd ended{output.read_end(), POLLIN, 0};
    EXPECT_EQ(poll(&ended, 1, 1000), 0) << "its output ended or went on: it did not wait";

    // One character, no newline, and the input stays open: a program that read a whole line,
    // or up to end of file, would still be waiting.
    EXPECT_EQ(write(input.write_end(), "x", 1), 1);
    EXPECT_EQ(read_until(output.read_end(), 1, hang_limit), "") << "nothing after the report";
    EXPECT_EQ(wait_for_exit(child, hang_limit), 0)
        << "one character did not end it while its input stayed open";
    EXPECT_EQ(mlq_test::read_file(err_path), "");
}

}  // namespace
