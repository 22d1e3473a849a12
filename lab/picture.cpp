#include "lab/picture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "lab/lab.hpp"

namespace mlq {

namespace {

// The temporary file of the picture being drawn, for the signal handlers to remove.
std::array<char, PATH_MAX> temporary_path{};
volatile sig_atomic_t temporary_made = 0;

extern "C" void remove_and_reraise(int signal_number) {
    if (temporary_made != 0) {
        unlink(temporary_path.data());
    }
    // The handler was installed to run once: the signal now takes its default course.
    raise(signal_number);
}

// A file descriptor, closed when this ends.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&&) = delete;
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        close();
    }
    [[nodiscard]] int get() const {
        return fd_;
    }
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    // Whether it closed without error (true when it was not open).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_ = -1;
};

// The picture's temporary file beside FILE, made with mkstemp and with the signal handlers that
// remove it on SIGINT and SIGTERM; removed, unless renamed into place, and the handlers put back
// when this ends.
class TemporaryPicture {
  public:
    TemporaryPicture() = default;
    TemporaryPicture(const TemporaryPicture&) = delete;
    TemporaryPicture& operator=(const TemporaryPicture&) = delete;
    TemporaryPicture(TemporaryPicture&&) = delete;
    TemporaryPicture& operator=(TemporaryPicture&&) = delete;
    ~TemporaryPicture() {
        discard();
        if (handled_) {
            sigaction(SIGINT, &old_int_, nullptr);
            sigaction(SIGTERM, &old_term_, nullptr);
        }
    }

    // Makes the file; false with errno set.
    bool make(const char* target) {
        const int length =
            std::snprintf(temporary_path.data(), temporary_path.size(), "%s.XXXXXX", target);
        if (length < 0 || static_cast<std::size_t>(length) >= temporary_path.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        // Signals wait while the file is made and marked, so that none finds it unmarked.
        sigset_t both{};
        sigset_t before{};
        sigemptyset(&both);
        sigaddset(&both, SIGINT);
        sigaddset(&both, SIGTERM);
        sigprocmask(SIG_BLOCK, &both, &before);
        struct sigaction remove {};
        remove.sa_handler = remove_and_reraise;
        remove.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&remove.sa_mask);
        sigaction(SIGINT, &remove, &old_int_);
        sigaction(SIGTERM, &remove, &old_term_);
        handled_ = true;
        file_.reset(mkstemp(temporary_path.data()));
        const int made_errno = errno;
        temporary_made = file_.get() >= 0 ? 1 : 0;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = made_errno;
        if (file_.get() < 0) {
            return false;
        }
        // mkstemp makes the file for its owner alone; the picture gets the mode any new file
        // gets.
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(file_.get(), 0666 & ~mask) == 0;
    }
    [[nodiscard]] int fd() const {
        return file_.get();
    }
    // Closes the file and renames it to `target`; false with errno set.
    bool put_in_place(const char* target) {
        if (!file_.close() || rename(temporary_path.data(), target) != 0) {
            return false;
        }
        temporary_made = 0;
        return true;
    }

  private:
    void discard() {
        file_.close();
        if (temporary_made != 0) {
            unlink(temporary_path.data());
            temporary_made = 0;
        }
    }

    Fd file_;
    bool handled_ = false;
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

// Text written through a FILE into memory of our own, from std::malloc, so that it is freed as
// it was allocated (open_memstream's would come from inside the C library).
struct Growing {
    char* data;
    std::size_t size;
    std::size_t room;
};

ssize_t grow_write(void* cookie, const char* bytes, std::size_t count) {
    auto* text = static_cast<Growing*>(cookie);
    if (text->size + count + 1 > text->room) {
        std::size_t room = text->room < 4096 ? 4096 : text->room * 2;
        while (room < text->size + count + 1) {
            room *= 2;
        }
        auto* bigger = static_cast<char*>(std::malloc(room));
        if (bigger == nullptr) {
            errno = ENOMEM;
            return -1;
        }
        if (text->size > 0) {
            std::memcpy(bigger, text->data, text->size);
        }
        std::free(text->data);
        text->data = bigger;
        text->room = room;
    }
    std::memcpy(text->data + text->size, bytes, count);
    text->size += count;
    text->data[text->size] = '\0';
    return static_cast<ssize_t>(count);
}

std::FILE* open_growing(Growing* text) {
    *text = Growing{nullptr, 0, 0};
    return fopencookie(text, "w", cookie_io_functions_t{nullptr, grow_write, nullptr, nullptr});
}

// Writes all of `size` bytes to `fd`; false with errno set.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// gnuplot's picture on its way to the file: its <title>, which gnuplot can only make a bare
// name, becomes the picture's title.
class PictureCopy {
  public:
    PictureCopy(int fd, const char* title) : fd_(fd), title_(title) {}

    void take(const char* data, std::size_t size) {
        while (!head_done_ && size > 0) {
            head_[used_++] = *data++;
            --size;
            const bool title_ended =
                used_ >= 8 && std::memcmp(&head_[used_ - 8], "</title>", 8) == 0;
            if (used_ == head_.size() || title_ended) {
                finish_head();
            }
        }
        if (size > 0) {
            written_ = written_ && write_all(fd_, data, size);
        }
    }
    // Whether all was written; the head is written first if it is still held.
    bool finish() {
        finish_head();
        return written_;
    }

  private:
    void finish_head() {
        if (head_done_) {
            return;
        }
        head_done_ = true;
        const char* const named = "<title>mlq_run</title>";
        const std::size_t named_length = std::strlen(named);
        const auto* found =
            static_cast<const char*>(memmem(head_.data(), used_, named, named_length));
        if (found == nullptr) {
            written_ = written_ && write_all(fd_, head_.data(), used_);
            return;
        }
        const auto at = static_cast<std::size_t>(found - head_.data());
        written_ = written_ && write_all(fd_, head_.data(), at) && write_all(fd_, "<title>", 7);
        // The title holds digits, commas, colons, minus signs and words: nothing to escape but
        // in principle '&' and '<'.
        for (const char* c = title_; *c != '\0' && written_; ++c) {
            written_ = *c == '&'   ? write_all(fd_, "&amp;", 5)
                       : *c == '<' ? write_all(fd_, "&lt;", 4)
                                   : write_all(fd_, c, 1);
        }
        // From "</title>" on.
        const std::size_t rest = at + named_length - 8;
        written_ = written_ && write_all(fd_, head_.data() + rest, used_ - rest);
    }

    int fd_;
    const char* title_;
    std::array<char, 4096> head_{};
    std::size_t used_ = 0;
    bool head_done_ = false;
    bool written_ = true;
};

// What gnuplot said on its standard error, the first of it kept.
struct Messages {
    std::array<char, 8192> text{};
    std::size_t used = 0;
};

// The environment gnuplot is started with: ours, with LC_ALL=C.UTF-8 so that no one's language
// changes a byte of the picture. An array from std::malloc, or nullptr.
char** gnuplot_environment() {
    std::size_t count = 0;
    while (environ != nullptr && environ[count] != nullptr) {
        ++count;
    }
    auto** list = static_cast<char**>(std::malloc((count + 2) * sizeof(char*)));
    if (list == nullptr) {
        return nullptr;
    }
    static std::array<char, 15> locale{"LC_ALL=C.UTF-8"};
    std::size_t kept = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (std::strncmp(environ[index], "LC_ALL=", 7) != 0) {
            list[kept++] = environ[index];
        }
    }
    list[kept++] = locale.data();
    list[kept] = nullptr;
    return list;
}

// Starts gnuplot with its default settings (so that no one's start-up file changes the
// picture) on the three pipes' far ends. Returns its process id, or -1 with errno set.
pid_t start_gnuplot(const std::array<int, 3>& ends) {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    for (int fd = 0; fd < 3; ++fd) {
        posix_spawn_file_actions_adddup2(&actions, ends[static_cast<std::size_t>(fd)], fd);
    }
    // gnuplot starts with the signals as a fresh process has them, whatever ours are.
    sigset_t defaults{};
    sigset_t none{};
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::array<char, 8> name{"gnuplot"};
    std::array<char, 19> defaults_option{"--default-settings"};
    std::array<char*, 3> args{name.data(), defaults_option.data(), nullptr};
    char** environment = gnuplot_environment();
    pid_t child = -1;
    int status = ENOMEM;
    if (environment != nullptr) {
        status = posix_spawnp(&child, name.data(), &actions, &attributes, args.data(), environment);
    }
    std::free(environment);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) {
        errno = status;
        return -1;
    }
    return child;
}

// Sends what `input` still holds to gnuplot once it can take more; closes the pipe once all is
// sent, or when gnuplot stops reading (its status then tells why).
void send_more(Fd& to_gnuplot, const char* input, std::size_t size, std::size_t* sent) {
    const ssize_t wrote = write(to_gnuplot.get(), input + *sent, size - *sent);
    if (wrote < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            to_gnuplot.close();
        }
        return;
    }
    *sent += static_cast<std::size_t>(wrote);
    if (*sent == size) {
        to_gnuplot.close();
    }
}

// Reads what gnuplot wrote on `end`: its picture (`picture` given) or its messages. Closes
// `end` at its end.
void take_more(Fd& end, PictureCopy* picture, Messages* messages) {
    std::array<char, 65536> buffer{};
    const ssize_t got = read(end.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
        return;
    }
    if (got <= 0) {
        end.close();
        return;
    }
    const auto count = static_cast<std::size_t>(got);
    if (picture != nullptr) {
        picture->take(buffer.data(), count);
        return;
    }
    const std::size_t kept = std::min(count, messages->text.size() - 1 - messages->used);
    std::memcpy(messages->text.data() + messages->used, buffer.data(), kept);
    messages->used += kept;
}

// Hands `input` to gnuplot's standard input while its picture goes to `picture` and its messages
// to `messages`, until it has closed both. Returns whether the picture was all written.
bool exchange(Fd& to_gnuplot, Fd& picture_end, Fd& message_end, const char* input, std::size_t size,
              PictureCopy& picture, Messages& messages) {
    std::size_t sent = 0;
    if (size == 0) {
        to_gnuplot.close();
    }
    while (picture_end.get() >= 0 || message_end.get() >= 0) {
        std::array<pollfd, 3> watched{{{to_gnuplot.get(), POLLOUT, 0},
                                       {picture_end.get(), POLLIN, 0},
                                       {message_end.get(), POLLIN, 0}}};
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (watched[0].revents != 0) {
            send_more(to_gnuplot, input, size, &sent);
        }
        if (watched[1].revents != 0) {
            take_more(picture_end, &picture, nullptr);
        }
        if (watched[2].revents != 0) {
            take_more(message_end, nullptr, &messages);
        }
    }
    to_gnuplot.close();
    return picture.finish();
}

// Runs gnuplot on `input` into the temporary picture. Returns the exit status of draw_picture.
int run_gnuplot(const LabOptions& options, const char* input, std::size_t size,
                TemporaryPicture& temporary, std::FILE* err) {
    std::array<Fd, 6> ends;  // gnuplot's standard input, output and error: its end, ours
    for (std::size_t stream = 0; stream < 3; ++stream) {
        std::array<int, 2> pipe_ends{-1, -1};
        if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
            std::fprintf(err, "mlqlab: cannot start gnuplot: %s\n", std::strerror(errno));
            return 1;
        }
        // Standard input is written by us; output and error are read.
        ends[stream].reset(stream == 0 ? pipe_ends[0] : pipe_ends[1]);
        ends[stream + 3].reset(stream == 0 ? pipe_ends[1] : pipe_ends[0]);
    }
    // Its end of the exchange: SIGPIPE would end mlqlab before it could clean up, and with
    // SIGCHLD ignored its status would be lost.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction dfl = ignore;
    dfl.sa_handler = SIG_DFL;
    struct sigaction old_pipe {};
    struct sigaction old_child {};
    sigaction(SIGPIPE, &ignore, &old_pipe);
    sigaction(SIGCHLD, &dfl, &old_child);
    const pid_t child = start_gnuplot({ends[0].get(), ends[1].get(), ends[2].get()});
    const int start_errno = errno;
    for (std::size_t stream = 0; stream < 3; ++stream) {
        ends[stream].close();
    }
    int result = 0;
    if (child < 0) {
        const bool absent = start_errno == ENOENT;
        std::fprintf(err, "mlqlab: --svg=%s: %s%s\n", options.svg_path,
                     absent ? "gnuplot is not on PATH (Debian package gnuplot-nox; see mlqlab "
                              "--help)"
                            : "cannot start gnuplot: ",
                     absent ? "" : std::strerror(start_errno));
        result = absent ? 2 : 1;
    } else {
        PictureTitle title{};
        picture_title(options.scenario, title);
        PictureCopy picture(temporary.fd(), title.data());
        Messages messages;
        const bool copied = exchange(ends[3], ends[4], ends[5], input, size, picture, messages);
        const int copy_errno = errno;
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(err, "mlqlab: gnuplot could not draw the picture; it said:\n%.*s",
                         static_cast<int>(messages.used), messages.text.data());
            result = 1;
        } else if (!copied) {
            std::fprintf(err, "mlqlab: cannot write %s: %s\n", options.svg_path,
                         std::strerror(copy_errno));
            result = 1;
        }
    }
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGCHLD, &old_child, nullptr);
    return result;
}

}  // namespace

std::int32_t gnuplot_input(const Scenario& scenario, const char* script, char** input,
                           std::size_t* size, ClassNode** hierarchy) {
    *input = nullptr;
    *size = 0;
    Growing text{};
    std::FILE* memory = open_growing(&text);
    if (memory == nullptr) {
        *hierarchy = nullptr;
        return -1;
    }
    std::int32_t status = write_gnuplot_input(scenario, script, memory, hierarchy);
    if (std::fclose(memory) != 0 && status == 0) {
        status = -1;
    }
    if (status != 0 && status != -2) {
        status = -1;  // all that fails in memory is memory
    }
    if (status != 0) {
        std::free(text.data);
        return status;
    }
    *input = text.data;
    *size = text.size;
    return 0;
}

char* read_text_file(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    Growing text{};
    std::FILE* memory = open_growing(&text);
    bool read = memory != nullptr;
    std::array<char, 8192> buffer{};
    for (std::size_t got = 0;
         read && (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        read = std::fwrite(buffer.data(), 1, got, memory) == got;
    }
    const int read_errno = std::ferror(file) != 0 ? errno : ENOMEM;
    read = read && std::ferror(file) == 0;
    std::fclose(file);
    if (memory != nullptr && std::fclose(memory) != 0) {
        read = false;
    }
    if (!read) {
        std::free(text.data);
        errno = read_errno;
        return nullptr;
    }
    if (text.data == nullptr) {
        // An empty script: an empty text of our own.
        text.data = static_cast<char*>(std::malloc(1));
        if (text.data != nullptr) {
            text.data[0] = '\0';
        }
    }
    return text.data;
}

int draw_picture(const LabOptions& options, const char* script, std::FILE* err,
                 ClassNode** hierarchy) {
    *hierarchy = nullptr;
    TemporaryPicture temporary;
    if (!temporary.make(options.svg_path)) {
        std::fprintf(err, "mlqlab: --svg=%s: cannot write a file there: %s\n", options.svg_path,
                     std::strerror(errno));
        return 2;
    }
    char* input = nullptr;
    std::size_t size = 0;
    const std::int32_t status = gnuplot_input(options.scenario, script, &input, &size, hierarchy);
    int result = 0;
    if (status == -1) {
        std::fputs("mlqlab: out of memory\n", err);
        result = 1;
    } else if (status != 0) {
        std::fputs("mlqlab: cannot hold the picture's input in memory\n", err);
        result = 1;
    } else {
        result = run_gnuplot(options, input, size, temporary, err);
    }
    std::free(input);
    if (result == 0 && !temporary.put_in_place(options.svg_path)) {
        std::fprintf(err, "mlqlab: cannot write %s: %s\n", options.svg_path, std::strerror(errno));
        result = 1;
    }
    return result;
}

}  // namespace mlq
