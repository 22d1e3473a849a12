#include "lab/picture/picture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace mlq {

namespace {

// The most of gnuplot's messages that a failure shows.
constexpr std::size_t message_limit = 8192;

// One line on `err`: "mlqlab: " and `text`.
void say(std::FILE* err, const std::string& text) {
    std::fprintf(err, "mlqlab: %s\n", text.c_str());
}

// A file descriptor, closed when this ends.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&&) = delete;
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    [[nodiscard]] int get() const {
        return fd_;
    }
    // Closes it now; false with errno set when that failed.
    bool close_now() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

  private:
    int fd_;
};

// A signal's action set for as long as this lives, and the caller's put back after.
class SignalAction {
  public:
    SignalAction(int signal_number, void (*handler)(int)) : signal_(signal_number) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal_, &action, &before_);
    }
    SignalAction(const SignalAction&) = delete;
    SignalAction& operator=(const SignalAction&) = delete;
    SignalAction(SignalAction&&) = delete;
    SignalAction& operator=(SignalAction&&) = delete;
    ~SignalAction() {
        sigaction(signal_, &before_, nullptr);
    }

  private:
    int signal_;
    struct sigaction before_ {};
};

// Writes all of `data` to `fd`; false with errno set.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t wrote = write(fd, data.data(), data.size());
        if (wrote < 0 && errno != EINTR) {
            return false;
        }
        data.remove_prefix(wrote < 0 ? 0 : static_cast<std::size_t>(wrote));
    }
    return true;
}

// An anonymous file in memory; -1 with errno set. When mlqlab's own standard streams are
// closed it may take one of their numbers, which posix_spawn's dup2 onto the same number keeps
// open for gnuplot.
int memory_file(const char* name) {
    return memfd_create(name, MFD_CLOEXEC);
}

// Up to `limit` bytes of what the file `fd` holds, from its start.
std::string contents(int fd, std::size_t limit) {
    std::string text;
    std::array<char, 65536> buffer{};
    while (text.size() < limit) {
        const ssize_t got =
            pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(text.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), std::min(static_cast<std::size_t>(got), limit - text.size()));
    }
    return text;
}

// The environment gnuplot is started with: ours, with LC_ALL=C.UTF-8 so that no one's language
// changes a byte of the picture.
std::vector<std::string> gnuplot_environment() {
    std::vector<std::string> list;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0) {
            list.emplace_back(*entry);
        }
    }
    list.emplace_back("LC_ALL=C.UTF-8");
    return list;
}

// What gnuplot gave back once it ended.
struct GnuplotRun {
    std::string_view step = "cannot hand gnuplot its input";  // what failed, when it did
    int status = 0;                                           // as waitpid tells it
    bool read_all = false;      // whether it read its input to the end
    std::string picture;        // its standard output
    std::string messages;       // its standard error, the first message_limit bytes
    bool messages_cut = false;  // whether it said more than that
};

// Runs gnuplot with its default settings (so that no one's start-up file changes the picture)
// on `input`, and waits for it to end. Its three streams are files in memory: the input is
// there whole before it starts, and it can write all it wants without anyone reading, so there
// is nothing to feed or drain meanwhile. It starts with every signal at its default and none
// blocked, as a fresh process, whatever ours are. Returns 0, or the errno value of what failed.
int run_gnuplot(std::string_view input, GnuplotRun& finished) {
    const Fd in(memory_file("mlqlab-input"));
    const Fd out(memory_file("mlqlab-picture"));
    const Fd messages(memory_file("mlqlab-messages"));
    if (in.get() < 0 || out.get() < 0 || messages.get() < 0 || !write_all(in.get(), input) ||
        lseek(in.get(), 0, SEEK_SET) != 0) {
        return errno;
    }
    finished.step = "cannot start gnuplot";
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, messages.get(), 2);
    sigset_t all{};
    sigset_t none{};
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string name = "gnuplot";
    std::string defaults = "--default-settings";
    std::array<char*, 3> args{name.data(), defaults.data(), nullptr};
    std::vector<std::string> environment = gnuplot_environment();
    std::vector<char*> pointers;
    pointers.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
        pointers.push_back(entry.data());
    }
    pointers.push_back(nullptr);
    // With SIGCHLD ignored, as a caller may have it, gnuplot's status would be lost.
    const SignalAction child_status(SIGCHLD, SIG_DFL);
    pid_t child = -1;
    const int started =
        posix_spawnp(&child, name.data(), &actions, &attributes, args.data(), pointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return started;
    }
    while (waitpid(child, &finished.status, 0) < 0 && errno == EINTR) {
    }
    finished.read_all = lseek(in.get(), 0, SEEK_CUR) == static_cast<off_t>(input.size());
    finished.picture = contents(out.get(), std::string::npos);
    finished.messages = contents(messages.get(), message_limit + 1);
    if (finished.messages.size() > message_limit) {
        finished.messages.resize(message_limit);
        finished.messages_cut = true;
    }
    return 0;
}

// gnuplot can only name its SVG with a bare word: the picture's <title> becomes `title`.
void name_picture(std::string& svg, std::string_view title) {
    const std::string_view named = "<title>mlq_run</title>";
    const std::size_t at = svg.find(named);
    if (at == std::string::npos) {
        return;
    }
    std::string escaped = "<title>";
    for (const char c : title) {
        escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    }
    escaped += "</title>";
    svg.replace(at, named.size(), escaped);
}

// Whether gnuplot drew the picture: 0, or 1 once its failure is told with its messages.
int told_failure(const GnuplotRun& finished, std::FILE* err) {
    const int status = finished.status;
    std::string failed;
    if (WIFSIGNALED(status)) {
        failed = std::string(" (it was ended by ") + strsignal(WTERMSIG(status)) + ")";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failed = "";
    } else if (!finished.read_all) {
        failed = " (it ended before it had read all of its input)";
    } else if (finished.picture.empty()) {
        failed = " (it wrote nothing)";
    } else {
        return 0;
    }
    std::fprintf(err, "mlqlab: gnuplot could not draw the picture%s; it said:\n%s", failed.c_str(),
                 finished.messages.c_str());
    if (finished.messages_cut) {
        std::fprintf(err, "%smlqlab: the rest of gnuplot's messages is left out\n",
                     finished.messages.ends_with('\n') ? "" : "\n");
    }
    return 1;
}

}  // namespace

int draw_picture(const Run& run, const std::string& path, std::FILE* err, std::string_view title) {
    return draw_picture(std::span<const Run>(&run, 1), path, err, title);
}

int draw_picture(std::span<const Run> runs, const std::string& path, std::FILE* err,
                 std::string_view title) {
    const std::string input = gnuplot_input(runs, title);
    const std::string named = "--svg=" + path;
    GnuplotRun finished;
    if (const int error = run_gnuplot(input, finished)) {
        say(err, named + (error == ENOENT
                              ? ": gnuplot is not on PATH (Debian package gnuplot-nox)"
                              : ": " + std::string(finished.step) + ": " + std::strerror(error)));
        return error == ENOENT ? 2 : 1;
    }
    if (const int failed = told_failure(finished, err)) {
        return failed;
    }
    name_picture(finished.picture, picture_title(runs.front().scenario, title));
    // Only now, with the picture whole, is FILE opened: as any program opens its output, so that
    // the system follows a link, writes through a device or a FIFO, keeps the mode of a file it
    // truncates and gives a new one what the umask leaves of rw-rw-rw-.
    Fd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        say(err, named + ": cannot write a file there: " + std::strerror(errno));
        return 2;
    }
    if (!write_all(file.get(), finished.picture) || !file.close_now()) {
        say(err, "cannot write " + path + ": " + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace mlq
