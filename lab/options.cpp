#include "lab/options.hpp"

#include <getopt.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "lab/lab.hpp"

namespace mlq {

namespace {

constexpr std::int32_t int32_low = INT32_MIN;
constexpr std::int32_t int32_high = INT32_MAX;

// Reads a whole decimal integer, an optional minus sign and digits only, from `text` up to
// `end`, within [low, high].
bool read_number(const char* text, const char* end, std::int32_t low, std::int32_t high,
                 std::int32_t* number) {
    const char* digit = *text == '-' ? text + 1 : text;
    // strtol would also take leading spaces and a plus sign, which a scenario never needs.
    if (digit >= end || *digit < '0' || *digit > '9') {
        return false;
    }
    errno = 0;
    char* stop = nullptr;
    const long value = std::strtol(text, &stop, 10);
    if (errno == ERANGE || stop != end || value < low || value > high) {
        return false;
    }
    *number = static_cast<std::int32_t>(value);
    return true;
}

// `text` as it was given, but one line: control characters shown as \n, \t or \xHH, and a value
// longer than `shown` bytes cut with "…".
void print_escaped(std::FILE* err, const char* text) {
    constexpr std::size_t shown = 60;
    std::size_t count = 0;
    for (const char* at = text; *at != '\0'; ++at, ++count) {
        if (count == shown) {
            std::fputs("…", err);
            return;
        }
        const auto byte = static_cast<unsigned char>(*at);
        if (byte == '\n') {
            std::fputs("\\n", err);
        } else if (byte == '\t') {
            std::fputs("\\t", err);
        } else if (byte < 0x20 || byte == 0x7f) {
            std::fprintf(err, "\\x%02x", byte);
        } else {
            std::fputc(byte, err);
        }
    }
}

// One line: "mlqlab: ARG: why (see mlqlab --help)".
bool refuse(std::FILE* err, const char* arg, const char* why) {
    std::fputs("mlqlab: ", err);
    print_escaped(err, arg);
    std::fprintf(err, ": %s (see mlqlab --help)\n", why);
    return false;
}

// The options, in the order of --help. Each is taken at most once.
enum Option : int {
    capacity_option = 1,
    levels_option,
    ticks_option,
    serve_every_option,
    jobs_option,
    table_option,
    figures_option,
    svg_option,
    gnuplot_option,
    step_option,
    format_option,
    help_option,
    version_option,
    option_count
};

constexpr std::array<option, option_count> long_options{{
    {"capacity", required_argument, nullptr, capacity_option},
    {"levels", required_argument, nullptr, levels_option},
    {"ticks", required_argument, nullptr, ticks_option},
    {"serve-every", required_argument, nullptr, serve_every_option},
    {"jobs", required_argument, nullptr, jobs_option},
    {"table", no_argument, nullptr, table_option},
    {"figures", no_argument, nullptr, figures_option},
    {"svg", required_argument, nullptr, svg_option},
    {"gnuplot", no_argument, nullptr, gnuplot_option},
    {"step", no_argument, nullptr, step_option},
    {"format", required_argument, nullptr, format_option},
    {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},
    {nullptr, 0, nullptr, 0},
}};

const char* name_of(int option) {
    return long_options[static_cast<std::size_t>(option - 1)].name;
}

// One line: "mlqlab: --name=VALUE: why (see mlqlab --help)", "=VALUE" left out for nullptr.
bool refuse_option(std::FILE* err, int option, const char* value, const char* why) {
    std::fprintf(err, "mlqlab: --%s", name_of(option));
    if (value != nullptr) {
        std::fputc('=', err);
        print_escaped(err, value);
    }
    std::fprintf(err, ": %s (see mlqlab --help)\n", why);
    return false;
}

// The options that take a number: the field it sets and its range.
struct NumberOption {
    int option;
    std::int32_t Scenario::*field;
    std::int32_t low;
    std::int32_t high;
    const char* what;
};

constexpr std::array<NumberOption, 4> number_options{{
    {capacity_option, &Scenario::capacity, int32_low, int32_high, "the capacity"},
    {levels_option, &Scenario::level_count, 1, level_limit, "the number of levels"},
    {ticks_option, &Scenario::tick_count, 1, tick_limit, "the number of ticks"},
    {serve_every_option, &Scenario::serve_every, 1, int32_high, "the service period"},
}};

bool read_number_option(const NumberOption& number, const char* value, Scenario* scenario,
                        std::FILE* err) {
    if (read_number(value, value + std::strlen(value), number.low, number.high,
                    &(scenario->*number.field))) {
        return true;
    }
    std::array<char, 96> why{};
    std::snprintf(why.data(), why.size(), "%s is a whole number from %d to %d", number.what,
                  number.low, number.high);
    return refuse_option(err, number.option, value, why.data());
}

// Reads LIST, items apart by commas: a kind, or C:L for class C and level L of the scenario.
// A bad item is named with its position, not the whole list.
bool read_jobs(const char* list, LabOptions* options, std::FILE* err) {
    const std::int32_t level_count = options->scenario.level_count;
    std::int32_t count = 0;
    const char* item = list;
    while (true) {
        const char* end = std::strchr(item, ',');
        if (end == nullptr) {
            end = item + std::strlen(item);
        }
        std::array<char, 160> why{};
        const auto say = [&](const char* text) {
            std::array<char, 80> bad{};
            const auto length = static_cast<std::size_t>(end - item);
            std::snprintf(bad.data(), bad.size(), "%.*s", static_cast<int>(length), item);
            std::array<char, 16> position{};
            std::snprintf(position.data(), position.size(), "item %d", count + 1);
            std::fputs("mlqlab: --jobs: ", err);
            std::fprintf(err, "%s, \"", position.data());
            print_escaped(err, bad.data());
            if (length >= bad.size() - 1) {
                std::fputs("…", err);
            }
            std::fprintf(err, "\": %s (see mlqlab --help)\n", text);
            return false;
        };
        if (count == job_list_limit) {
            std::snprintf(why.data(), why.size(), "a list holds at most %d jobs", job_list_limit);
            return say(why.data());
        }
        JobSpec& job = options->jobs[static_cast<std::size_t>(count)];
        const char* colon =
            static_cast<const char*>(std::memchr(item, ':', static_cast<std::size_t>(end - item)));
        if (colon == nullptr) {
            if (!read_number(item, end, int32_low, int32_high, &job.kind)) {
                std::snprintf(why.data(), why.size(),
                              "each job is a kind, a whole number from %d to %d, or C:L", int32_low,
                              int32_high);
                return say(why.data());
            }
            job.class_number = 0;
            job.level = 0;
        } else {
            job.kind = -1;
            if (!read_number(item, colon, 1, class_count, &job.class_number)) {
                std::snprintf(why.data(), why.size(), "in C:L, the class C is from 1 to %d",
                              class_count);
                return say(why.data());
            }
            if (std::memchr(colon + 1, ':', static_cast<std::size_t>(end - colon - 1)) != nullptr) {
                return say("C:L holds one colon");
            }
            if (!read_number(colon + 1, end, 1, level_count, &job.level)) {
                std::snprintf(why.data(), why.size(),
                              "in C:L, the level L is from 1 to %d, the number of levels",
                              level_count);
                return say(why.data());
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
    return true;
}

}  // namespace

namespace {

// What getopt_long found wrong: a missing value (':'), or an unknown option or one that takes
// no value ('?'), given as `arg`.
bool refuse_getopt(std::FILE* err, int found, const char* arg) {
    if (found == ':') {
        std::array<char, 64> why{};
        std::snprintf(why.data(), why.size(), "needs a value: --%s=VALUE or --%s VALUE",
                      name_of(optopt), name_of(optopt));
        return refuse_option(err, optopt, nullptr, why.data());
    }
    if (optopt > 0 && optopt < option_count) {
        return refuse(err, arg, "this option takes no value");
    }
    return refuse(err, arg, "unknown option, or the beginning of more than one");
}

// The output chosen, from the option that chose it (0 for none: the report).
LabOutput output_of(int option) {
    switch (option) {
        case table_option:
            return LabOutput::table;
        case figures_option:
            return LabOutput::figures;
        case svg_option:
            return LabOutput::svg;
        case gnuplot_option:
            return LabOutput::gnuplot;
        case step_option:
            return LabOutput::step;
        default:
            return LabOutput::report;
    }
}

// Takes `option`, one of those that choose what is written, unless one was chosen already.
bool choose_output(std::FILE* err, int option, int* output, LabOptions* options) {
    if (*output != 0) {
        return refuse_option(err, option, optarg,
                             "give one of --table, --figures, --svg, --gnuplot and --step");
    }
    *output = option;
    if (option == svg_option) {
        if (*optarg == '\0') {
            return refuse_option(err, option, optarg, "--svg names the file to write");
        }
        options->svg_path = optarg;
    }
    return true;
}

// Reads --format's value: the form of --table and --figures.
bool read_format(std::FILE* err, const char* value, TableFormat* format) {
    constexpr std::array<std::pair<const char*, TableFormat>, 3> formats{
        {{"markdown", TableFormat::markdown},
         {"csv", TableFormat::csv},
         {"text", TableFormat::text}}};
    for (const auto& [name, each] : formats) {
        if (std::strcmp(value, name) == 0) {
            *format = each;
            return true;
        }
    }
    return refuse_option(err, format_option, value, "the format is markdown, csv or text");
}

// Takes --format's value, if given, for the output chosen by the option `output`. A form that
// nothing takes is refused, unless all that is asked is --help or --version.
bool choose_format(std::FILE* err, const char* value, int output, LabOptions* options) {
    if (value == nullptr) {
        return true;
    }
    if (output != table_option && output != figures_option && !options->help && !options->version) {
        return refuse_option(err, format_option, nullptr, "give it with --table or --figures");
    }
    return read_format(err, value, &options->format);
}

}  // namespace

bool parse_options(int argc, char* const* argv, LabOptions* options, std::FILE* err) {
    options->scenario = fixed_run;
    options->output = LabOutput::report;
    options->svg_path = nullptr;
    options->format = TableFormat::markdown;
    options->help = false;
    options->version = false;
    std::array<bool, option_count> given{};
    const char* jobs = nullptr;
    const char* format = nullptr;
    int output = 0;
    // "+": options end at the first argument that is not one; ":": a missing value is told
    // apart from an unknown option. optind 0 starts getopt_long afresh, for a second call.
    opterr = 0;
    optind = 0;
    while (true) {
        const int option = getopt_long(argc, argv, "+:", long_options.data(), nullptr);
        if (option == -1) {
            break;
        }
        if (option == ':' || option == '?') {
            return refuse_getopt(err, option, argv[optind - 1]);
        }
        if (given[static_cast<std::size_t>(option)]) {
            return refuse_option(err, option, optarg, "this option is given twice");
        }
        given[static_cast<std::size_t>(option)] = true;
        for (const NumberOption& number : number_options) {
            if (number.option == option &&
                !read_number_option(number, optarg, &options->scenario, err)) {
                return false;
            }
        }
        switch (option) {
            case jobs_option:
                jobs = optarg;  // read once the number of levels is known
                break;
            case table_option:
            case figures_option:
            case svg_option:
            case gnuplot_option:
            case step_option:
                if (!choose_output(err, option, &output, options)) {
                    return false;
                }
                break;
            case format_option:
                format = optarg;  // read once the output is known
                break;
            case help_option:
                options->help = true;
                break;
            case version_option:
                options->version = true;
                break;
            default:
                break;
        }
    }
    if (optind < argc) {
        return refuse(err, argv[optind], "mlqlab takes options only");
    }
    options->output = output_of(output);
    if (!choose_format(err, format, output, options)) {
        return false;
    }
    return jobs == nullptr || read_jobs(jobs, options, err);
}

const char* option_name(std::size_t index) {
    return index < long_options.size() ? long_options[index].name : nullptr;
}

void print_help(std::FILE* out) {
    // The limits and the defaults are those the options are read with.
    std::array<char, 64> jobs{};
    job_list_text(fixed_run, jobs.data(), jobs.size());
    std::fprintf(out,
                 "Usage: mlqlab [--capacity=N] [--levels=N] [--ticks=N] [--serve-every=N]\n"
                 "              [--jobs=LIST]\n"
                 "              [--figures | --table | --svg=FILE | --gnuplot | --step]\n"
                 "              [--format=FORMAT] [--help] [--version]\n"
                 "\n"
                 "Plays a scenario on a hierarchy of four classes, each of N levels, every level\n"
                 "a queue of at most --capacity jobs, and writes mlqsim's report of it. Tick t\n"
                 "offers job t, made from item t mod n of LIST's n items; every tick that is a\n"
                 "multiple of --serve-every then asks the dispatcher for one job. It serves the\n"
                 "lowest class that holds a job; within it the levels take turns in rising\n"
                 "number, a class's turn resuming above the level it served last, and its memory\n"
                 "goes back to level 1 whenever another class is served. With no option it plays\n"
                 "mlqsim's own run. A value follows '=' or comes as the next argument\n"
                 "(--ticks=10, --ticks 10); a name may be cut to a beginning no other option\n"
                 "has; each option is given at most once.\n"
                 "\n"
                 "  --capacity=N     jobs each queue holds, %d to %d; a\n"
                 "                   negative one is never reached (default %d)\n"
                 "  --levels=N       levels of each class, 1 to %d (default %d)\n"
                 "  --ticks=N        ticks to play, 1 to %d (default %d)\n"
                 "  --serve-every=N  dispatch on ticks 0, N, 2N, ...; N from 1 to %d\n"
                 "                   (default %d)\n"
                 "  --jobs=LIST      at most %d items, separated by commas (default %s),\n"
                 "                   each a kind, from %d to %d, routed as\n"
                 "                   mlqsim routes it (0 to class 2 level 2, 1 to 1 1, 2 to 3 2,\n"
                 "                   3 to 2 1; a route to a level beyond --levels is refused:\n"
                 "                   no such level; any other kind has no route: refused, and\n"
                 "                   shown as class 0, level 0), or C:L, a job put straight into\n"
                 "                   class C (1 to %d) at level L (1 to --levels)\n"
                 "  --table          write the tick table instead of the report; its served\n"
                 "                   column says \"none\" when the dispatcher found every queue\n"
                 "                   empty, and \"—\" on a tick that does not dispatch; its last\n"
                 "                   column says why the job was served or refused\n"
                 "  --figures        write what each class got instead of the report, and a row\n"
                 "                   \"no route\" when some jobs had none, and \"no such level\"\n"
                 "                   when some were routed beyond --levels; a wait is the tick\n"
                 "                   served less the tick offered, a wait so far the last tick\n"
                 "                   less the tick offered; the mean is to one decimal, rounded\n"
                 "                   half up\n"
                 "  --svg=FILE       draw the run into FILE with gnuplot, at most %d jobs (one\n"
                 "                   a tick, so at most as many ticks)\n"
                 "  --gnuplot        write what --svg hands to gnuplot (the run's data and the\n"
                 "                   script run.gp), so that it can be changed and drawn by hand\n"
                 "  --step           play the run in the terminal, a tick at a time, with each\n"
                 "                   queue's jobs drawn and the keys on screen; standard input\n"
                 "                   and output must be a terminal\n"
                 "  --format=FORMAT  write --table or --figures as markdown (the default), csv\n"
                 "                   (RFC 4180, for a spreadsheet) or text (aligned columns)\n"
                 "  --help           show this and exit\n"
                 "  --version        show the version and exit\n"
                 "\n"
                 "Exit status: 0 when all was written; 1 when memory ran out, the output could\n"
                 "not be written or gnuplot failed; 2 on a bad option, or --svg without gnuplot\n"
                 "or with a folder that cannot take FILE, with nothing written to standard\n"
                 "output; 2 too for --step without a terminal.\n",
                 int32_low, int32_high, fixed_run.capacity, level_limit, fixed_run.level_count,
                 tick_limit, fixed_run.tick_count, int32_high, fixed_run.serve_every,
                 job_list_limit, jobs.data(), int32_low, int32_high, class_count,
                 picture_job_limit);
}

}  // namespace mlq
