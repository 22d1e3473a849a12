#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "lab/lab.hpp"
#include "lab/options.hpp"
#include "lab/picture.hpp"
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

int write_text(mlq::LabOutput output) {
    std::int32_t status = 0;
    switch (output) {
        case mlq::LabOutput::table:
            status = mlq::write_table(options.scenario, stdout, &hierarchy);
            break;
        case mlq::LabOutput::figures:
            status = mlq::write_figures(options.scenario, stdout, &hierarchy);
            break;
        default:
            return mlq::run_report(options.scenario, "mlqlab", stdout, stderr, &hierarchy);
    }
    if (status != 0) {
        std::fputs("mlqlab: out of memory\n", stderr);
        return 1;
    }
    return mlq::all_written(stdout, stderr, "mlqlab", "standard output") ? 0 : 1;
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
        return mlq::all_written(stdout, stderr, "mlqlab", "standard output") ? 0 : 1;
    }
    if (options.output != mlq::LabOutput::svg) {
        return write_text(options.output);
    }
    if (options.scenario.tick_count > mlq::picture_job_limit) {
        std::fprintf(stderr,
                     "mlqlab: --ticks=%d: --svg draws at most %d jobs (see mlqlab --help)\n",
                     options.scenario.tick_count, mlq::picture_job_limit);
        return 2;
    }
    if (!mlq::gnuplot_found()) {
        std::fprintf(stderr,
                     "mlqlab: --svg=%s: gnuplot is not on PATH (Debian package "
                     "gnuplot-nox; see mlqlab --help)\n",
                     options.svg_path);
        return 2;
    }
    std::array<char, 4096> script{};
    if (!find_script(script)) {
        std::fputs("mlqlab: cannot find the gnuplot script run.gp\n", stderr);
        return 1;
    }
    return mlq::draw_picture(options, script.data(), stderr, &hierarchy);
}
