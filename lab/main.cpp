#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/options.hpp"
#include "lab/picture/picture.hpp"
#include "lab/record/run.hpp"
#include "lab/scenario_file.hpp"
#include "lab/step/quiz.hpp"
#include "lab/step/step.hpp"
#include "lab/tables/tables.hpp"
#include "sim/report.hpp"

namespace {

// Held here so that the hierarchies, one a rule, and the jobs still queued in them, stay
// reachable until the process ends; none is torn down.
mlq::ClassNode* hierarchy = nullptr;
std::array<mlq::ClassNode*, mlq::rule_names.size()> hierarchies{};

// The rules as --rule gave them, "reset,lowest".
std::string rule_list(const std::vector<mlq::Rule>& rules) {
    std::string list;
    for (const mlq::Rule rule : rules) {
        list += list.empty() ? "" : ",";
        list += mlq::rule_name(rule);
    }
    return list;
}

// Why `options` asks for rules that its view cannot show, or nullptr: the report is mlqsim's,
// under its own rule, while every other view shows any rule and several.
const char* rules_refused(const mlq::LabOptions& options) {
    if (options.help || options.version) {
        return nullptr;
    }
    if (options.output == mlq::LabOutput::report &&
        (options.rules.size() > 1 || options.rules[0] != mlq::Rule::reset)) {
        return "the report is mlqsim's, under its own rule; give --rule with --table, "
               "--figures, --svg, --gnuplot, --step or --quiz";
    }
    return nullptr;
}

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

// Writes the view that `options` asks for of `runs`, the same jobs under each rule given: the
// tables side by side where there are several rules, the picture a panel a rule, the terminal's
// views one rule at a time. Each view has all the memory it needs before its first byte, so
// that memory running out leaves its output empty.
int write_view(const mlq::LabOptions& options, std::span<const mlq::Run> runs) {
    const bool several = runs.size() > 1;
    switch (options.output) {
        case mlq::LabOutput::table:
            std::fputs(mlq::question_block(options.question, options.format).c_str(), stdout);
            return written_out(several ? mlq::write_rules_table(runs, options.format, stdout)
                                       : mlq::write_table(runs[0], options.format, stdout));
        case mlq::LabOutput::figures:
            std::fputs(mlq::question_block(options.question, options.format).c_str(), stdout);
            return written_out(several ? mlq::write_rules_figures(runs, options.format, stdout)
                                       : mlq::write_figures(runs[0], options.format, stdout));
        case mlq::LabOutput::svg:
            return mlq::draw_picture(runs, options.svg_path, stderr, options.title);
        case mlq::LabOutput::gnuplot: {
            // Made whole first, so that a failed write is seen with its reason.
            const std::string input = mlq::gnuplot_input(runs, options.title);
            const bool whole = std::fwrite(input.data(), 1, input.size(), stdout) == input.size();
            return written_out(whole ? 0 : errno);
        }
        case mlq::LabOutput::step:
            return mlq::run_step(runs, stderr, options.title, options.question);
        case mlq::LabOutput::quiz: {
            const int status = mlq::run_quiz(runs, stdout, stderr);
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
        // Made whole first, so that a failed write is seen with its reason.
        char* help = nullptr;
        std::size_t size = 0;
        std::FILE* text = open_memstream(&help, &size);
        if (text == nullptr) {
            return out_of_memory();
        }
        mlq::print_help(text);
        if (std::fclose(text) != 0) {
            std::free(help);
            return out_of_memory();
        }
        const bool whole = std::fwrite(help, 1, size, stdout) == size;
        const int error = whole ? 0 : errno;
        std::free(help);
        return written_out(error);
    }
    if (options.version) {
        std::fputs("mlqlab (mlq) " MLQ_VERSION "\n", stdout);
        return written_out();
    }
    if (const char* why = rules_refused(options)) {
        // Named as it was given: on the command line, or on a scenario file's line.
        const std::string given = options.rules_place.empty() ? "--rule=" + rule_list(options.rules)
                                                              : options.rules_place;
        std::fprintf(stderr, "mlqlab: %s: %s (see mlqlab --help)\n", given.c_str(), why);
        return 2;
    }
    if (options.output == mlq::LabOutput::report) {
        return mlq::run_report(options.scenario, "mlqlab", stdout, stderr, &hierarchy);
    }
    // The run is played once under each rule, and every view is drawn from its records.
    std::vector<mlq::Run> records(options.rules.size());
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (mlq::record_run(options.scenario, &records[index], &hierarchies[index],
                            options.rules[index]) != 0) {
            return out_of_memory();
        }
    }
    return write_view(options, records);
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
