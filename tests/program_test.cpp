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

#include "support.hpp"

namespace {

using namespace std::chrono_literals;

// How long a faulty program may hang before the test gives up on it. It bounds a fault only;
// a sound program ends long before.
constexpr auto hang_limit = 10s;

// A folder of the test's own, removed with all it holds.
class ScratchDir {
  public:
    ScratchDir() {
        std::string name = testing::TempDir() + "mlqsim_test.XXXXXX";
        if (mkdtemp(name.data()) != nullptr) {
            path_ = name;
        }
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&&) = delete;
    ScratchDir& operator=(ScratchDir&&) = delete;

    // Empty when the folder could not be made.
    [[nodiscard]] const std::string& path() const {
        return path_;
    }

  private:
    std::string path_;
};

// A pipe whose ends the started program does not inherit unless they are handed to it.
struct Pipe {
    std::array<int, 2> ends{-1, -1};
    Pipe() {
        if (pipe2(ends.data(), O_CLOEXEC) != 0) {
            ends = {-1, -1};
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    Pipe(Pipe&&) = delete;
    Pipe& operator=(Pipe&&) = delete;

    [[nodiscard]] bool ok() const {
        return ends[0] != -1;
    }
    [[nodiscard]] int read_end() const {
        return ends[0];
    }
    [[nodiscard]] int write_end() const {
        return ends[1];
    }
    void close_read() {
        if (ends[0] != -1) {
            close(ends[0]);
            ends[0] = -1;
        }
    }
    void close_write() {
        if (ends[1] != -1) {
            close(ends[1]);
            ends[1] = -1;
        }
    }
};

// What one of the program's standard streams is connected to.
struct Connection {
    enum class Kind : std::uint8_t { path, fd, closed };
    Kind kind;
    std::string path;  // for Kind::path
    int fd = -1;       // for Kind::fd
};

Connection to_path(std::string path) {
    return {Connection::Kind::path, std::move(path)};
}
Connection to_fd(int fd) {
    return {Connection::Kind::fd, {}, fd};
}
Connection closed() {
    return {Connection::Kind::closed, {}};
}

// Starts mlqsim with its standard streams connected as given. Returns its process id, or -1.
pid_t start_mlqsim(const Connection& in, const Connection& out, const Connection& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto connect = [&actions](int target, const Connection& to, int flags) {
        switch (to.kind) {
            case Connection::Kind::path:
                posix_spawn_file_actions_addopen(&actions, target, to.path.c_str(), flags, 0600);
                break;
            case Connection::Kind::fd:
                posix_spawn_file_actions_adddup2(&actions, to.fd, target);
                break;
            case Connection::Kind::closed:
                posix_spawn_file_actions_addclose(&actions, target);
                break;
        }
    };
    connect(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    connect(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC);
    connect(STDIN_FILENO, in, O_RDONLY);
    std::string program = MLQSIM_PATH;
    std::array<char*, 2> argv{program.data(), nullptr};
    pid_t child = -1;
    const int failed =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

// Waits for `child` to end, at most `limit`; kills it after that. Returns its exit status, or
// nullopt when it had to be killed or did not exit normally.
std::optional<int> wait_for_exit(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (!WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

// Reads from `fd` until `wanted` bytes have come, end of file, or `limit` of silence.
std::string read_until(int fd, std::size_t wanted, std::chrono::milliseconds limit) {
    std::string text;
    std::array<char, 4096> buffer{};
    while (text.size() < wanted) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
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
    if (row.output == Output::full_device && access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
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

    const pid_t child = start_mlqsim(in, out, to_path(err_path));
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
