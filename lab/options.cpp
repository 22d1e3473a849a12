#include "lab/options.hpp"

#include <array>
#include <cstring>

#include "lab/lab.hpp"

namespace mlq {

namespace {

constexpr std::int32_t int32_low = -2147483647 - 1;
constexpr std::int32_t int32_high = 2147483647;

// The text after "--name=" when `arg` is that option, else nullptr.
const char* value_of(const char* arg, const char* name) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) == 0 && arg[length] == '=') {
        return arg + length + 1;
    }
    return nullptr;
}

// Reads a whole decimal integer, an optional minus sign and digits only, from `text` up to
// `end` (or its end), within [low, high].
bool read_number(const char* text, const char* end, std::int64_t low, std::int64_t high,
                 std::int32_t* number) {
    if (end == nullptr) {
        end = text + std::strlen(text);
    }
    const bool negative = text < end && *text == '-';
    const char* digit = negative ? text + 1 : text;
    if (digit == end) {
        return false;
    }
    std::int64_t value = 0;
    for (; digit < end; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return false;
        }
        value = value * 10 + (*digit - '0');
        if (value > std::int64_t{1} << 32) {
            return false;  // out of any 32-bit range already; stop before it could overflow
        }
    }
    value = negative ? -value : value;
    if (value < low || value > high) {
        return false;
    }
    *number = static_cast<std::int32_t>(value);
    return true;
}

bool refuse(std::FILE* err, const char* arg, const char* why) {
    std::fprintf(err, "mlqlab: %s: %s (see mlqlab --help)\n", arg, why);
    return false;
}

// Reads LIST, items apart by commas: a kind, or C:L for class C and level L of the scenario.
bool read_jobs(const char* list, LabOptions* options, std::int32_t level_count, const char* arg,
               std::FILE* err) {
    std::int32_t count = 0;
    const char* item = list;
    while (true) {
        const char* end = std::strchr(item, ',');
        if (end == nullptr) {
            end = item + std::strlen(item);
        }
        if (count == job_list_limit) {
            return refuse(err, arg, "a list holds at most 10000 jobs");
        }
        JobSpec& job = options->jobs[static_cast<std::size_t>(count)];
        const char* colon =
            static_cast<const char*>(std::memchr(item, ':', static_cast<std::size_t>(end - item)));
        if (colon == nullptr) {
            if (!read_number(item, end, int32_low, int32_high, &job.kind)) {
                return refuse(err, arg, "each job is a kind (a 32-bit integer) or C:L");
            }
            job.class_number = 0;
            job.level = 0;
        } else {
            job.kind = -1;
            if (!read_number(item, colon, 1, 4, &job.class_number)) {
                return refuse(err, arg, "in C:L, the class C is from 1 to 4");
            }
            if (!read_number(colon + 1, end, 1, level_count, &job.level)) {
                return refuse(err, arg, "in C:L, the level L is from 1 to the number of levels");
            }
        }
        ++count;
        if (*end == '\0') {
            break;
        }
        item = end + 1;
    }
    options->scenario.jobs = options->jobs.data();
    options->scenario.job_count = count;
    options->job_text = list;
    return true;
}

// The options that take a number: the field it sets, its range, and what the range is.
struct NumberOption {
    const char* name;
    std::int32_t Scenario::*field;
    std::int32_t low;
    std::int32_t high;
    const char* range;
};

constexpr std::array<NumberOption, 4> number_options{{
    {"--capacity", &Scenario::capacity, int32_low, int32_high,
     "the capacity is a 32-bit integer (a negative one: never full)"},
    {"--levels", &Scenario::level_count, 1, level_limit, "the number of levels is from 1 to 100"},
    {"--ticks", &Scenario::tick_count, 1, tick_limit, "the number of ticks is from 1 to 10000"},
    {"--serve-every", &Scenario::serve_every, 1, int32_high,
     "a dispatch comes every N ticks, N from 1 to 2147483647"},
}};

// Reads one option that chooses what is written; false after a line on `err`.
bool read_output(const char* arg, LabOptions* options, const char** chosen, std::FILE* err) {
    LabOutput output = LabOutput::report;
    const char* svg = value_of(arg, "--svg");
    if (std::strcmp(arg, "--table") == 0) {
        output = LabOutput::table;
    } else if (std::strcmp(arg, "--figures") == 0) {
        output = LabOutput::figures;
    } else if (svg != nullptr) {
        if (*svg == '\0') {
            return refuse(err, arg, "--svg names the file to write");
        }
        output = LabOutput::svg;
        options->svg_path = svg;
    } else {
        return refuse(err, arg, "unknown option");
    }
    if (*chosen != nullptr) {
        return refuse(err, arg, "give one of --table, --figures and --svg");
    }
    *chosen = arg;
    options->output = output;
    return true;
}

// Reads one option with a number; `*matched` tells whether `arg` was one.
bool read_number_option(const char* arg, Scenario* scenario, bool* matched, std::FILE* err) {
    for (const NumberOption& option : number_options) {
        const char* value = value_of(arg, option.name);
        if (value == nullptr) {
            continue;
        }
        *matched = true;
        if (!read_number(value, nullptr, option.low, option.high, &(scenario->*option.field))) {
            return refuse(err, arg, option.range);
        }
        return true;
    }
    *matched = false;
    return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, LabOptions* options, std::FILE* err) {
    options->scenario = fixed_run;
    options->job_text = fixed_job_text;
    options->output = LabOutput::report;
    options->svg_path = nullptr;
    options->help = false;
    options->version = false;
    const char* jobs_arg = nullptr;
    const char* output_arg = nullptr;
    for (const char* const* at = argv + 1; at < argv + argc; ++at) {
        const char* arg = *at;
        bool matched = false;
        if (!read_number_option(arg, &options->scenario, &matched, err)) {
            return false;
        }
        if (matched) {
            continue;
        }
        if (std::strcmp(arg, "--help") == 0) {
            options->help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options->version = true;
        } else if (value_of(arg, "--jobs") != nullptr) {
            jobs_arg = arg;  // read once the number of levels is known
        } else if (!read_output(arg, options, &output_arg, err)) {
            return false;
        }
    }
    return jobs_arg == nullptr || read_jobs(value_of(jobs_arg, "--jobs"), options,
                                            options->scenario.level_count, jobs_arg, err);
}

void print_help(std::FILE* out) {
    // The limits and the defaults are those the options are read with.
    std::fprintf(
        out,
        "Usage: mlqlab [--capacity=N] [--levels=N] [--ticks=N] [--serve-every=N] [--jobs=LIST]\n"
        "              [--figures | --table | --svg=FILE] [--help] [--version]\n"
        "\n"
        "Plays a scenario on a hierarchy of four classes, each of N levels, every level a\n"
        "queue of at most --capacity jobs, and writes mlqsim's report of it. Tick t offers\n"
        "job t, made from item t mod n of LIST's n items; every tick that is a multiple of\n"
        "--serve-every then asks the dispatcher for one job. With no option it plays\n"
        "mlqsim's own run.\n"
        "\n"
        "  --capacity=N     jobs each queue holds, any 32-bit integer; a negative one is\n"
        "                   never reached (default %d)\n"
        "  --levels=N       levels of each class, 1 to %d (default %d)\n"
        "  --ticks=N        ticks to play, 1 to %d (default %d)\n"
        "  --serve-every=N  dispatch on ticks 0, N, 2N, ...; N from 1 (default %d)\n"
        "  --jobs=LIST      items apart by commas, at most %d: a kind (a 32-bit\n"
        "                   integer), routed as mlqsim routes it, or C:L, a job put\n"
        "                   straight into class C (1 to 4), level L (default %s)\n"
        "  --table          write the tick table instead of the report\n"
        "  --figures        write what each class got instead of the report\n"
        "  --svg=FILE       draw the run into FILE with gnuplot, at most %d ticks\n"
        "  --help           show this and exit\n"
        "  --version        show the version and exit\n"
        "\n"
        "Exit status: 0 when all was written; 1 when memory ran out or the output could\n"
        "not be written; 2 on a bad option, with nothing written to standard output.\n",
        fixed_run.capacity, level_limit, fixed_run.level_count, tick_limit, fixed_run.tick_count,
        fixed_run.serve_every, job_list_limit, fixed_job_text, picture_job_limit);
}

}  // namespace mlq
