#pragma once

// mlqlab's command line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lab/tables/rows.hpp"
#include "sim/scenario.hpp"

namespace mlq {

// The limits of a scenario on the command line. The worst case they allow (every tick's job
// kept, in one queue that never fills) plays within a second.
constexpr std::int32_t tick_limit = 10000;
constexpr std::int32_t level_limit = 100;
constexpr std::int32_t job_list_limit = 10000;

// The most jobs, one a tick, that the picture draws, one row each.
constexpr std::int32_t picture_job_limit = 200;

// What is written: the report, the tick table, the figures, the picture, or the input that
// draws the picture with gnuplot; or the run played tick by tick in the terminal, or as a quiz
// there.
enum class LabOutput { report, table, figures, svg, gnuplot, step, quiz };

// What the command line asks for. Its scenario points into its own list of jobs, so it is not
// copied.
struct LabOptions {
    LabOptions() = default;
    LabOptions(const LabOptions&) = delete;
    LabOptions& operator=(const LabOptions&) = delete;
    LabOptions(LabOptions&&) = delete;
    LabOptions& operator=(LabOptions&&) = delete;
    ~LabOptions() = default;

    Scenario scenario = fixed_run;
    std::vector<JobSpec> jobs;  // scenario.jobs points here once --jobs is read
    std::string jobs_text;      // --jobs as given, read once the number of levels is known
    bool jobs_given = false;
    LabOutput output = LabOutput::report;
    std::string svg_path;                        // with LabOutput::svg
    TableFormat format = TableFormat::markdown;  // of LabOutput::table and LabOutput::figures
    bool format_given = false;
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program's name into `options`, the defaults being mlqsim's run,
// with getopt_long: "--name=VALUE" or "--name VALUE", a name shortened to any beginning that
// only one option has. Returns true, or false after one line on `err` that names the option
// and its value (control characters escaped, a long value cut) and points to --help.
bool parse_options(int argc, char* const* argv, LabOptions* options, std::FILE* err);

// The name of option `index` (0 for the first), without its dashes; nullptr past the last.
const char* option_name(std::size_t index);

// `text` as a refusal shows it, on one line: control characters and DEL as \n, \t or \xHH,
// and a text longer than 60 bytes cut there with "…".
std::string shown_value(std::string_view text);

// What --help prints.
void print_help(std::FILE* out);

}  // namespace mlq
