#pragma once

// mlqlab's command line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lab/record/rule.hpp"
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
    std::vector<Rule> rules{Rule::reset};  // --rule's, in the order given; more than one side by
                                           // side
    bool help = false;
    bool version = false;
    std::string title;     // a scenario file's, which --step and the picture show; or none
    std::string question;  // a scenario file's, which --step, --table and --figures show
    // Where a scenario file set what is checked once every option is known, as a refusal
    // names it ("FILE:LINE: jobs" for each item of the jobs, "FILE:LINE: ticks = N"); empty
    // when the command line set it, or nothing did.
    std::vector<std::string> jobs_places;
    std::string ticks_place;
    std::string rules_place;  // "FILE:LINE: rule = reset,per-class", which the report refuses
};

// Reads the arguments after the program's name into `options`, the defaults being mlqsim's run:
// first the scenario file that the first argument names, when it is none of the options, then
// the options, which win over the file's settings. The options are read with getopt_long:
// "--name=VALUE" or "--name VALUE", a name shortened to any beginning that only one option has.
// Returns true, or false after one line on `err` that names the option and its value (control
// characters escaped, a long value cut) and points to --help.
bool parse_options(int argc, char* const* argv, LabOptions* options, std::FILE* err);

// Reads the scenario file `path` into `options`: its settings as their options take them, its
// title and question into options->title and options->question, and where each setting was
// read, so that a check made once all options are known names the file's line. Returns true,
// or false after one line on `err` that names the file and the line at fault, as
// "mlqlab: FILE:LINE: ...", or the file alone when it cannot be read. (Its format is kept
// with it, in scenario_file.cpp.)
bool read_scenario_file(const char* path, LabOptions* options, std::FILE* err);

// Gives the option named `name` in full, one that takes a value, the value `value`, as the
// command line would. Returns why it is refused, or nothing.
std::optional<std::string> take_setting(std::string_view name, const char* value,
                                        LabOptions* options);

// The name of option `index` (0 for the first), without its dashes; nullptr past the last.
const char* option_name(std::size_t index);

// `text` as a refusal shows it, on one line: control characters and DEL as \n, \t or \xHH,
// and a text longer than 60 bytes cut there with "…".
std::string shown_value(std::string_view text);

// What --help prints.
void print_help(std::FILE* out);

}  // namespace mlq
