#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "lab/lab.hpp"
#include "lab/options.hpp"
#include "lab/picture.hpp"
#include "lab/step.hpp"
#include "sim/report.hpp"

namespace {

// Held here so that the hierarchy, and the jobs still queued in it, stay reachable until the
// process ends; it is never torn down.
mlq::ClassNode* hierarchy = nullptr;

int written_out() {
    return mlq::all_written(stdout, stderr, "mlqlab", "standard output") ? 0 : 1;
}

int out_of_memory() {
    std::fputs("mlqlab: out of memory\n", stderr);
    return 1;
}

int write_output(const mlq::LabOptions& options) {
    const mlq::Scenario& scenario = options.scenario;
    switch (options.output) {
        case mlq::LabOutput::table:
            return mlq::write_table(scenario, stdout, &hierarchy, options.format) == 0
                       ? written_out()
                       : out_of_memory();
        case mlq::LabOutput::figures:
            return mlq::write_figures(scenario, stdout, &hierarchy, options.format) == 0
                       ? written_out()
                       : out_of_memory();
        case mlq::LabOutput::svg:
            return mlq::draw_picture(scenario, options.svg_path, stderr, &hierarchy);
        case mlq::LabOutput::gnuplot: {
            // Made whole first, so that a failed write is seen with its reason.
            std::string input;
            if (mlq::gnuplot_input(scenario, input, &hierarchy) != 0) {
                return out_of_memory();
            }
            if (std::fwrite(input.data(), 1, input.size(), stdout) != input.size()) {
                std::fprintf(stderr, "mlqlab: cannot write standard output: %s\n",
                             std::strerror(errno));
                return 1;
            }
            return written_out();
        }
        case mlq::LabOutput::step:
            return mlq::run_step(scenario, stderr, &hierarchy);
        case mlq::LabOutput::report:
            break;
    }
    return mlq::run_report(scenario, "mlqlab", stdout, stderr, &hierarchy);
}

int run(int argc, char** argv) {
    // The options hold the whole list of jobs, so they are not kept on the stack.
    static mlq::LabOptions options;
    if (!mlq::parse_options(argc, argv, &options, stderr)) {
        return 2;
    }
    if (options.help) {
        mlq::print_help(stdout);
        return written_out();
    }
    if (options.version) {
        std::fputs("mlqlab (mlq) " MLQ_VERSION "\n", stdout);
        return written_out();
    }
    return write_output(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Memory that runs out is told where the allocation failed, and nothing still buffered for
    // standard output is written after it.
    std::set_new_handler([] {
        constexpr std::string_view said = "mlqlab: out of memory\n";
        [[maybe_unused]] const ssize_t wrote = write(STDERR_FILENO, said.data(), said.size());
        _exit(1);
    });
    return run(argc, argv);
}
