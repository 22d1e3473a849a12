#pragma once

// Starting a built program as a user starts it: no shell in between, each test with a folder of
// its own, and standard input, output and error connected as the test asks. The one way the
// tests, and the terminal probe they start, start a process.

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mlq_test {

// A folder of the test's own, under GoogleTest's temporary folder, removed with all it holds.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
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
    Pipe();
    ~Pipe();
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
    void close_read();
    void close_write();
};

// What one of the program's standard streams is connected to.
struct Connection {
    enum class Kind : std::uint8_t { path, fd, closed, inherited };
    Kind kind;
    std::string path;  // for Kind::path
    int fd = -1;       // for Kind::fd
};

Connection to_path(std::string path);
Connection to_fd(int fd);
Connection closed();
// The stream the starting process has, as it is.
Connection inherited();

// Pointers to the characters of each of `words`, then nullptr, as argv and envp take them;
// valid while `words` lives unchanged.
std::vector<char*> c_strings(std::vector<std::string>& words);

// What else a start may ask: the environment alone that the program gets (else the caller's),
// the soft limit of one resource (RLIMIT_AS, RLIMIT_FSIZE; the hard one left, so that a child
// may raise it again), and every signal's action set back to its default (else the caller's
// ignored signals stay ignored, as a shell leaves them).
struct StartOptions {
    const std::vector<std::string>* environment = nullptr;
    int limited_resource = -1;
    rlim_t limit = 0;
    bool default_signals = false;
};

// Starts `program` with `args` after its name and its standard streams connected as given.
// Returns its process id, or -1 when it could not be started.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Connection& in, const Connection& out, const Connection& err,
                    const StartOptions& options);
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Connection& in, const Connection& out, const Connection& err,
                    const std::vector<std::string>* environment = nullptr);

// Waits for `child` to end, at most `limit`; kills it after that. Returns its exit status, or
// nullopt when it had to be killed or did not exit normally.
std::optional<int> wait_for_exit(pid_t child, std::chrono::milliseconds limit);

// Reads from `fd` until `wanted` bytes have come, end of file, or `limit` of silence.
std::string read_until(int fd, std::size_t wanted, std::chrono::milliseconds limit);

}  // namespace mlq_test
