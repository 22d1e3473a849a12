/*
 * Starts programs for the tests, wires their standard streams, waits for them and reads what they
 * print. A start goes through posix_spawn, or through fork and exec when a resource limit is asked
 * for; both ways connect output, then error, then input, and both give back a process id or -1.
 * The caller then passes that id to the wait, which also reaps the child. Pipes made here are
 * close-on-exec, so a child sees an end only when a connection names it.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

namespace mlq_test {

// The pointers lead into the strings' own buffers. A short string may keep its characters inside
// the string object, so even moving or growing `words` can leave them dangling. Two words give
// three pointers, the last one null.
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

Pipe::Pipe() {
    // On failure both ends become -1, which makes ok() false and leaves the destructor nothing to
    // close.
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
        // The -1 makes a second call do nothing. Without it the destructor, after an early close,
        // could close an unrelated descriptor that had since been given the same number.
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
Connection inherited() {
    return {Connection::Kind::inherited, {}};
}

namespace {

// Connects `target` in a child between fork and exec, with only what may be called there.
bool connect_in_child(int target, const Connection& to, int flags) {
    switch (to.kind) {
        case Connection::Kind::path: {
            const int fd = open(to.path.c_str(), flags, 0600);
            if (fd < 0) {
                return false;
            }
            // When `target` was closed beforehand, open may return that very number. The stream is
            // then already in place, and closing `fd` would undo it.
            if (fd != target && (dup2(fd, target) < 0 || close(fd) != 0)) {
                return false;
            }
            return true;
        }
        case Connection::Kind::fd:
            // dup2 onto itself would leave close-on-exec set.
            return to.fd == target ? fcntl(target, F_SETFD, 0) == 0 : dup2(to.fd, target) >= 0;
        // The result of close is ignored: a stream that was closed already is what was asked for.
        case Connection::Kind::closed:
            close(target);
            return true;
        case Connection::Kind::inherited:
            return true;
    }
    return false;
}

// A start under a resource limit, which posix_spawn cannot set: fork, then in the child only
// what may be called before exec. Whether exec failed comes back through a close-on-exec pipe.
pid_t fork_program(char* const* argv, char* const* envp, const Connection& in,
                   const Connection& out, const Connection& err, const StartOptions& options) {
    Pipe failure;
    if (!failure.ok()) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        failure.close_read();
        bool ready = connect_in_child(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC) &&
                     connect_in_child(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC) &&
                     connect_in_child(STDIN_FILENO, in, O_RDONLY);
        rlimit bounds{};
        if (ready && options.limited_resource != -1) {
            // The current limits are read first so that the hard one goes back unchanged and only
            // the soft one becomes `options.limit`. This comes after the streams are connected, so
            // the files are opened under the old limits.
            ready = getrlimit(options.limited_resource, &bounds) == 0;
            bounds.rlim_cur = options.limit;
            ready = ready && setrlimit(options.limited_resource, &bounds) == 0;
        }
        // SIGKILL and SIGSTOP refuse a new action, and that failure is ignored. After an earlier
        // failure the loop is skipped, so errno still belongs to the call that failed.
        for (int signal = 1; ready && options.default_signals && signal < NSIG; ++signal) {
            std::signal(signal, SIG_DFL);
        }
        if (ready) {
            execve(argv[0], argv, envp);
        }
        // Reached only when a step above failed or execve returned, which it does only on failure.
        const int error = errno;
        [[maybe_unused]] const ssize_t told = write(failure.write_end(), &error, sizeof error);
        // Unlike exit, _exit runs no exit handlers and flushes no stdio buffers, both of which the
        // child holds as copies of the parent's.
        _exit(127);
    }
    // The parent must drop its own write end first, or the read below would wait forever after a
    // successful exec. With that end closed, exec closes the child's copy and the read returns 0;
    // a failed start delivers the bytes of `error` instead.
    failure.close_write();
    int error = 0;
    if (child < 0 || read(failure.read_end(), &error, sizeof error) > 0) {
        if (child > 0) {
            // The child has reported failure and is about to exit; waiting for it here leaves no
            // zombie, as the caller gets no id to wait for.
            waitpid(child, nullptr, 0);
        }
        return -1;
    }
    return child;
}

}  // namespace

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Connection& in, const Connection& out, const Connection& err,
                    const std::vector<std::string>* environment) {
    StartOptions options;
    options.environment = environment;
    return start_program(program, args, in, out, err, options);
}

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const Connection& in, const Connection& out, const Connection& err,
                    const StartOptions& options) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = c_strings(words);
    // A copy, because c_strings needs strings it may point into as mutable characters, while the
    // caller's environment is const.
    std::vector<std::string> settings =
        options.environment == nullptr ? std::vector<std::string>{} : *options.environment;
    std::vector<char*> envp = c_strings(settings);
    char* const* const environment = options.environment == nullptr ? environ : envp.data();
    if (options.limited_resource != -1) {
        return fork_program(argv.data(), environment, in, out, err, options);
    }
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
            case Connection::Kind::inherited:
                break;
        }
    };
    // The actions run in the child in the order they are added. Error given as
    // to_fd(STDOUT_FILENO) therefore follows output to its new place, like 2>&1 in a shell.
    connect(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
    connect(STDERR_FILENO, err, O_WRONLY | O_CREAT | O_TRUNC);
    connect(STDIN_FILENO, in, O_RDONLY);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.default_signals) {
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // Without this flag posix_spawn would ignore the signal set given above.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t child = -1;
    const int failed =
        posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number, not -1, so zero alone means success.
    return failed == 0 ? child : -1;
}

std::optional<int> wait_for_exit(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // The child is asked before the clock, so one that has already ended counts even with a limit
    // of zero.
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

std::string read_until(int fd, std::size_t wanted, std::chrono::milliseconds limit) {
    std::string text;
    std::array<char, 4096> buffer{};
    // Each poll gets the whole limit again, so a slow but steady writer can keep this going for
    // longer than `limit`. A read takes whatever is there, up to 4096 bytes, so the result may be
    // longer than `wanted`.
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

}  // namespace mlq_test
