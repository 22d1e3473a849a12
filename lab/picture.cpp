#include "lab/picture.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lab/lab.hpp"

namespace mlq {

namespace {

using Path = std::array<char, 4096>;

// The names of the files that write_picture_data makes, and gnuplot's drawing.
constexpr std::array<const char*, 8> data_files{"jobs.dat",     "served.dat",  "queued.dat",
                                                "refused.dat",  "serving.dat", "queues.dat",
                                                "constants.gp", "run.svg"};

// `folder`/`name` into `path`; false when it does not fit.
bool join(Path& path, const char* folder, const char* name) {
    const int length = std::snprintf(path.data(), path.size(), "%s/%s", folder, name);
    return length > 0 && static_cast<std::size_t>(length) < path.size();
}

// A folder of its own in TMPDIR (or /tmp), removed with what it holds when this ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp == nullptr || *tmp == '\0') {
            tmp = "/tmp";
        }
        made_ = join(path_, tmp, "mlqlab.XXXXXX") && mkdtemp(path_.data()) != nullptr;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ScratchFolder(ScratchFolder&&) = delete;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        if (!made_) {
            return;
        }
        Path file{};
        for (const char* name : data_files) {
            if (join(file, path_.data(), name)) {
                unlink(file.data());
            }
        }
        rmdir(path_.data());
    }
    // nullptr when the folder could not be made.
    [[nodiscard]] const char* path() const {
        return made_ ? path_.data() : nullptr;
    }

  private:
    Path path_{};
    bool made_ = false;
};

// Runs gnuplot on `script` in `folder` with its default settings and the C locale in UTF-8, so
// that no one's start-up file or language changes a byte of the picture; its standard output
// goes to run.svg there. No shell stands between: the arguments go to gnuplot as they are.
bool run_gnuplot(const char* folder, const char* script) {
    Path output{};
    Path script_copy{};
    if (!join(output, folder, "run.svg") ||
        std::snprintf(script_copy.data(), script_copy.size(), "%s", script) < 0) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        const int svg = open(output.data(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (svg < 0 || dup2(svg, STDOUT_FILENO) < 0 || chdir(folder) != 0 ||
            setenv("LC_ALL", "C.UTF-8", 1) != 0) {
            _exit(127);
        }
        std::array<char, 8> name{"gnuplot"};
        std::array<char, 19> defaults{"--default-settings"};
        std::array<char*, 4> args{name.data(), defaults.data(), script_copy.data(), nullptr};
        execvp(name.data(), args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Copies the file `from` to the file `to`, made anew.
bool copy_file(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    if (in == nullptr) {
        return false;
    }
    std::FILE* out = std::fopen(to, "wb");
    bool copied = out != nullptr;
    std::array<char, 8192> buffer{};
    for (std::size_t got = 0;
         copied && (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
        copied = std::fwrite(buffer.data(), 1, got, out) == got;
    }
    copied = copied && std::ferror(in) == 0;
    std::fclose(in);
    if (out != nullptr) {
        copied = std::fclose(out) == 0 && copied;
    }
    return copied;
}

}  // namespace

bool gnuplot_found() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    Path candidate{};
    while (true) {
        const char* end = std::strchr(path, ':');
        const std::size_t length =
            end == nullptr ? std::strlen(path) : static_cast<std::size_t>(end - path);
        // An empty entry names the current folder.
        const int written = length == 0
                                ? std::snprintf(candidate.data(), candidate.size(), "gnuplot")
                                : std::snprintf(candidate.data(), candidate.size(), "%.*s/gnuplot",
                                                static_cast<int>(length), path);
        if (written > 0 && static_cast<std::size_t>(written) < candidate.size() &&
            access(candidate.data(), X_OK) == 0) {
            return true;
        }
        if (end == nullptr) {
            return false;
        }
        path = end + 1;
    }
}

int draw_picture(const LabOptions& options, const char* script, std::FILE* err,
                 ClassNode** hierarchy) {
    const ScratchFolder folder;
    if (folder.path() == nullptr) {
        std::fprintf(err, "mlqlab: cannot make a temporary folder: %s\n", std::strerror(errno));
        return 1;
    }
    PictureTitle title{};
    picture_title(options.scenario, options.job_text, title);
    const std::int32_t status =
        write_picture_data(options.scenario, title.data(), folder.path(), hierarchy);
    if (status == -1) {
        std::fputs("mlqlab: out of memory\n", err);
        return 1;
    }
    if (status != 0) {
        std::fprintf(err, "mlqlab: cannot write the picture's data in %s\n", folder.path());
        return 1;
    }
    if (!run_gnuplot(folder.path(), script)) {
        std::fprintf(err, "mlqlab: gnuplot could not draw the picture with %s\n", script);
        return 1;
    }
    Path drawn{};
    if (!join(drawn, folder.path(), "run.svg") || !copy_file(drawn.data(), options.svg_path)) {
        std::fprintf(err, "mlqlab: cannot write %s\n", options.svg_path);
        return 1;
    }
    return 0;
}

}  // namespace mlq
