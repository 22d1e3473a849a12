#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "lab/options.hpp"
#include "lab/picture/picture.hpp"
#include "lab/record/run.hpp"
#include "lab/step/quiz.hpp"
#include "lab/step/step.hpp"
#include "lab/tables/tables.hpp"
#include "sim/report.hpp"

namespace {

// Held here so that the hierarchy, and the jobs still queued in it, stay reachable until the
// process ends; it is never torn down.
mlq::ClassNode* hierarchy = nullptr;

int written_out() {
    return mlq::all_written(stdout, stderr, "mlqlab", "standard output") ? 0 : 1;
}

// Standard output written and flushed, or why not in one line.
int written_out(int error) {
    if (error != 0) {
        std::fprintf(stderr, "mlqlab: cannot write standard output: %s\n", std::strerror(error));
        return 1;
    }
    return written_out();
}

int out_of_memory() {
    std::fputs("mlqlab: out of memory\n", stderr);
    return 1;
}

// Writes the view that `options` asks for of `run`. Each view has all the memory it needs before
// its first byte, so that memory running out leaves its output empty.
int write_view(const mlq::LabOptions& options, const mlq::Run& run) {
    switch (options.output) {
        case mlq::LabOutput::table:
            return written_out(mlq::write_table(run, options.format, stdout));
        case mlq::LabOutput::figures:
            return written_out(mlq::write_figures(run, options.format, stdout));
        case mlq::LabOutput::svg:
            return mlq::draw_picture(run, options.svg_path, stderr);
        case mlq::LabOutput::gnuplot: {
            // Made whole first, so that a failed write is seen with its reason.
            const std::string input = mlq::gnuplot_input(run);
            const bool whole = std::fwrite(input.data(), 1, input.size(), stdout) == input.size();
            return written_out(whole ? 0 : errno);
        }
        case mlq::LabOutput::step:
            return mlq::run_step(run, stderr);
        case mlq::LabOutput::quiz: {
            const int status = mlq::run_quiz(run, stdout, stderr);
            return status != 0 ? status : written_out();
        }
        case mlq::LabOutput::report:
            break;
    }
    return 0;
}

int run(int argc, char** argv) {
    mlq::LabOptions options;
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
    if (options.output == mlq::LabOutput::report) {
        return mlq::run_report(options.scenario, "mlqlab", stdout, stderr, &hierarchy);
    }
    // The run is played once, and every view is drawn from its record.
    mlq::Run record;
    if (mlq::record_run(options.scenario, &record, &hierarchy) != 0) {
        return out_of_memory();
    }
    return write_view(options, record);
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
