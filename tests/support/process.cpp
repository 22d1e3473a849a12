/*
 * Spawns a child with its three standard streams redirected, then waits for it or reads its output
 * within time limits. Callers describe each stream with a Connection, which becomes a file action
 * that the child carries out before the program begins. Scratch folders and pipe ends are held by
 * objects that release them on destruction. After handing a pipe's write end to a child, a reader
 * that expects end of file must first close its own copy.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>
#include <utility>

namespace mlq_test {

std::vector<char*> c_strings(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

using namespace std::chrono_literals;

ScratchDir::ScratchDir() {
    std::string name = testing::TempDir() + "mlq_test.XXXXXX";
    // mkdtemp replaces the six X's in name's own buffer, so name holds the folder's real path
    // afterwards.
    if (mkdtemp(name.data()) != nullptr) {
        path_ = name;
    }
}

ScratchDir::~ScratchDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

Pipe::Pipe() {
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        ends = {-1, -1};
    }
}

Pipe::~Pipe() {
    close_read();
    close_write();
}

void Pipe::close_read() {
    if (ends[0] != -1) {
        close(ends[0]);
        // The -1 keeps the destructor from closing the number again, which by then may belong to
        // another open file.
        ends[0] = -1;
    }
}

void Pipe::close_write() {
    if (ends[1] != -1) {
        close(ends[1]);
        ends[1] = -1;
    }
}

Connection to_path(std::string path) {
    return {Connection::Kind::path, std::move(path)};
}
Connection to_fd(int fd) {
    return {Connection::Kind::fd, {}, fd};
}
Connection closed() {
    return {Connection::Kind::closed, {}};
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Connection& in, const Connection& out, const Connection& err,
                    const std::vector<std::string>* environment) {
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
    // The child applies these in order, so an err of to_fd(1) follows the output already connected
    // here.
    connect(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    connect(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC);
    connect(STDIN_FILENO, in, O_RDONLY);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = c_strings(words);
    std::vector<std::string> settings =
        environment == nullptr ? std::vector<std::string>{} : *environment;
    std::vector<char*> envp = c_strings(settings);
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(),
                                   environment == nullptr ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno; 0 means that child was filled
    // in.
    return failed == 0 ? child : -1;
}

std::optional<int> wait_for_exit(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            // The killed child must still be waited for, or it would stay a zombie.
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

std::string read_until(int fd, std::size_t wanted, std::chrono::milliseconds limit) {
    std::string text;
    std::array<char, 4096> buffer{};
    while (text.size() < wanted) {
        pollfd ready{fd, POLLIN, 0};
        // Each poll gets the whole limit again, so small pieces arriving steadily can take longer
        // than limit in total.
        if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) {
            break;
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        // All that came is kept, so the result can exceed wanted: 10 wanted and 30 read gives 30.
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace mlq_test
