#include "picture.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lab.hpp"

namespace mlq {

namespace {

constexpr std::size_t path_size = 4096;

// The names of the files that write_picture_data makes, and gnuplot's drawing.
constexpr const char* data_files[] = {  // NOLINT(*-avoid-c-arrays)
    "jobs.dat",    "served.dat", "queued.dat",   "refused.dat",
    "serving.dat", "queues.dat", "constants.gp", "run.svg"};

bool join(char (&path)[path_size], const char* folder,
          const char* name) {  // NOLINT(*-avoid-c-arrays)
    return std::snprintf(path, path_size, "%s/%s", folder, name) < static_cast<int>(path_size);
}

// A folder of its own in TMPDIR (or /tmp), removed with what it holds when this ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        if (tmp == nullptr || *tmp == '\0') {
            tmp = "/tmp";
        }
        if (join(path_, tmp, "mlqlab.XXXXXX") && mkdtemp(path_) != nullptr) {
            made_ = true;
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ScratchFolder(ScratchFolder&&) = delete;
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        if (!made_) {
            return;
        }
        char file[path_size];  // NOLINT(*-avoid-c-arrays)
        for (const char* name : data_files) {
            if (join(file, path_, name)) {
                unlink(file);
            }
        }
        rmdir(path_);
    }
    [[nodiscard]] const char* path() const {
        return made_ ? path_ : nullptr;
    }

  private:
    char path_[path_size] = {};  // NOLINT(*-avoid-c-arrays)
    bool made_ = false;
};

// Runs gnuplot on `script` in `folder` with its default settings and the C locale in UTF-8, so
// that no one's start-up file or language changes a byte of the picture; its standard output
// goes to run.svg there. No shell stands between: the arguments go to gnuplot as they are.
bool run_gnuplot(const char* folder, const char* script) {
    char output[path_size];  // NOLINT(*-avoid-c-arrays)
    if (!join(output, folder, "run.svg")) {
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        const int svg = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (svg < 0 || dup2(svg, STDOUT_FILENO) < 0 || chdir(folder) != 0 ||
            setenv("LC_ALL", "C.UTF-8", 1) != 0) {
            _exit(127);
        }
        char name[] = "gnuplot";                 // NOLINT(*-avoid-c-arrays)
        char defaults[] = "--default-settings";  // NOLINT(*-avoid-c-arrays)
        char* args[] = {name, defaults, const_cast<char*>(script), nullptr};  // NOLINT
        execvp(name, args);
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
    char buffer[8192];  // NOLINT(*-avoid-c-arrays)
    for (std::size_t got = 0; copied && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        copied = std::fwrite(buffer, 1, got, out) == got;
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
    char candidate[path_size];  // NOLINT(*-avoid-c-arrays)
    while (true) {
        const char* end = std::strchr(path, ':');
        const std::size_t length =
            end == nullptr ? std::strlen(path) : static_cast<std::size_t>(end - path);
        // An empty entry names the current folder.
        const int written = length == 0 ? std::snprintf(candidate, sizeof candidate, "gnuplot")
                                        : std::snprintf(candidate, sizeof candidate, "%.*s/gnuplot",
                                                        static_cast<int>(length), path);
        if (written > 0 && written < static_cast<int>(sizeof candidate) &&
            access(candidate, X_OK) == 0) {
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
    char title[picture_title_size];  // NOLINT(*-avoid-c-arrays)
    picture_title(options.scenario, options.job_text, title);
    const std::int32_t status =
        write_picture_data(options.scenario, title, folder.path(), hierarchy);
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
    char drawn[path_size];  // NOLINT(*-avoid-c-arrays)
    if (!join(drawn, folder.path(), "run.svg") || !copy_file(drawn, options.svg_path)) {
        std::fprintf(err, "mlqlab: cannot write %s\n", options.svg_path);
        return 1;
    }
    return 0;
}

}  // namespace mlq
