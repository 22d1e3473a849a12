#pragma once

// mlqlab's command line.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lab/lab.hpp"
#include "sim/scenario.hpp"

namespace mlq {

// The limits of a scenario on the command line. The worst case they allow (every tick's job
// kept, in one queue that never fills) plays within a second.
constexpr std::int32_t tick_limit = 10000;
constexpr std::int32_t level_limit = 100;
constexpr std::int32_t job_list_limit = 10000;

// What is written: the report, the tick table, the figures, the picture, or the input that
// draws the picture with gnuplot; or the run played tick by tick in the terminal.
enum class LabOutput { report, table, figures, svg, gnuplot, step };

struct LabOptions {
    Scenario scenario;
    std::array<JobSpec, job_list_limit> jobs;  // scenario.jobs points here
    LabOutput output;
    const char* svg_path;  // with LabOutput::svg
    TableFormat format;    // of LabOutput::table and LabOutput::figures
    bool help;
    bool version;
};

// Reads the arguments after the program's name into `options`, the defaults being mlqsim's run,
// with getopt_long: "--name=VALUE" or "--name VALUE", a name shortened to any beginning that
// only one option has. Returns true, or false after one line on `err` that names the option
// and its value (control characters escaped, a long value cut) and points to --help.
bool parse_options(int argc, char* const* argv, LabOptions* options, std::FILE* err);

// The name of option `index` (0 for the first), without its dashes; nullptr past the last.
const char* option_name(std::size_t index);

// What --help prints.
void print_help(std::FILE* out);

}  // namespace mlq
