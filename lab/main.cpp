#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lab/lab.hpp"
#include "lab/options.hpp"
#include "lab/picture.hpp"
#include "lab/step.hpp"
#include "sim/report.hpp"

namespace {

// Held here so that the hierarchy, and the jobs still queued in it, stay reachable until the
// process ends; it is never torn down.
mlq::ClassNode* hierarchy = nullptr;

// The options are large (the whole list of jobs), so they are not kept on the stack.
mlq::LabOptions options;

// The gnuplot script, found from where the program lies, so that an installed tree can move:
// MLQ_SCRIPT_FROM_PROGRAM is its path relative to the program's folder.
bool find_script(std::array<char, 4096>& script) {
    const ssize_t length = readlink("/proc/self/exe", script.data(), script.size() - 1);
    if (length <= 0) {
        return false;
    }
    script[static_cast<std::size_t>(length)] = '\0';
    char* slash = std::strrchr(script.data(), '/');
    if (slash == nullptr) {
        return false;
    }
    const auto room = script.size() - static_cast<std::size_t>(slash + 1 - script.data());
    const int written = std::snprintf(slash + 1, room, "%s", MLQ_SCRIPT_FROM_PROGRAM);
    return written > 0 && static_cast<std::size_t>(written) < room;
}

int written_out() {
    return mlq::all_written(stdout, stderr, "mlqlab", "standard output") ? 0 : 1;
}

int write_text(mlq::LabOutput output) {
    std::int32_t status = 0;
    switch (output) {
        case mlq::LabOutput::table:
            status = mlq::write_table(options.scenario, stdout, &hierarchy, options.format);
            break;
        case mlq::LabOutput::figures:
            status = mlq::write_figures(options.scenario, stdout, &hierarchy, options.format);
            break;
        default:
            return mlq::run_report(options.scenario, "mlqlab", stdout, stderr, &hierarchy);
    }
    if (status != 0) {
        std::fputs("mlqlab: out of memory\n", stderr);
        return 1;
    }
    return written_out();
}

// The picture's input (--gnuplot) or the picture itself (--svg).
int write_picture() {
    if (options.scenario.tick_count > mlq::picture_job_limit) {
        std::fprintf(stderr,
                     "mlqlab: --ticks=%d: the picture draws at most %d jobs, one a tick (see "
                     "mlqlab --help)\n",
                     options.scenario.tick_count, mlq::picture_job_limit);
        return 2;
    }
    std::array<char, 4096> path{};
    char* script = nullptr;
    if (!find_script(path) || (script = mlq::read_text_file(path.data())) == nullptr) {
        std::fprintf(stderr, "mlqlab: cannot read the gnuplot script %s: %s\n", path.data(),
                     std::strerror(errno));
        return 1;
    }
    int result = 0;
    if (options.output == mlq::LabOutput::svg) {
        result = mlq::draw_picture(options, script, stderr, &hierarchy);
    } else {
        // Made whole first, so that a failed write is seen with its reason.
        char* input = nullptr;
        std::size_t size = 0;
        if (mlq::gnuplot_input(options.scenario, script, &input, &size, &hierarchy) != 0) {
            std::fputs("mlqlab: out of memory\n", stderr);
            result = 1;
        } else if (std::fwrite(input, 1, size, stdout) != size) {
            std::fprintf(stderr, "mlqlab: cannot write standard output: %s\n",
                         std::strerror(errno));
            result = 1;
        } else {
            result = written_out();
        }
        std::free(input);
    }
    std::free(script);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (!mlq::parse_options(argc, argv, &options, stderr)) {
        return 2;
    }
    if (options.help || options.version) {
        if (options.help) {
            mlq::print_help(stdout);
        } else {
            std::fputs("mlqlab (mlq) " MLQ_VERSION "\n", stdout);
        }
        return written_out();
    }
    if (options.output == mlq::LabOutput::step) {
        return mlq::run_step(options.scenario, stderr, &hierarchy);
    }
    if (options.output == mlq::LabOutput::svg || options.output == mlq::LabOutput::gnuplot) {
        return write_picture();
    }
    return write_text(options.output);
}
