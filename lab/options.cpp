#include "lab/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "lab/record/run.hpp"

namespace mlq {

namespace {

constexpr std::int32_t int32_low = INT32_MIN;
constexpr std::int32_t int32_high = INT32_MAX;

// What a number's text holds: a whole number within range, one outside it, or none at all.
enum class Number { within, outside, none };

// Reads a whole decimal integer, an optional minus sign and digits only, within [low, high].
Number read_number(std::string_view text, std::int32_t low, std::int32_t high,
                   std::int32_t& number) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    if (fault == std::errc::invalid_argument || stop != end) {
        return Number::none;
    }
    if (fault != std::errc{} || value < low || value > high) {
        return Number::outside;
    }
    number = static_cast<std::int32_t>(value);
    return Number::within;
}

std::string to_text(std::int32_t number) {
    return std::to_string(number);
}

// A reason to refuse a value, or none.
using Objection = std::optional<std::string>;

// One line: "mlqlab: SHOWN: why (see mlqlab --help)", where SHOWN is what was given, as
// shown_value shows it.
bool refuse(std::FILE* err, const std::string& shown, std::string_view why) {
    std::fprintf(err, "mlqlab: %s: %.*s (see mlqlab --help)\n", shown.c_str(),
                 static_cast<int>(why.size()), why.data());
    return false;
}

Objection take_number(const char* value, std::int32_t& field, std::int32_t low, std::int32_t high,
                      std::string_view what) {
    if (read_number(value, low, high, field) == Number::within) {
        return std::nullopt;
    }
    return std::string(what) + " is a whole number from " + to_text(low) + " to " + to_text(high);
}

Objection choose_output(LabOptions& options, LabOutput output) {
    if (options.output != LabOutput::report) {
        return "give one of --table, --figures, --svg, --gnuplot and --step";
    }
    options.output = output;
    return std::nullopt;
}

// The picture formats that a name's ending may promise; the picture is SVG alone.
bool names_another_picture_format(std::string_view path) {
    constexpr std::array<std::string_view, 13> endings{".png",  ".jpg", ".jpeg", ".gif", ".pdf",
                                                       ".ps",   ".eps", ".bmp",  ".tif", ".tiff",
                                                       ".webp", ".emf", ".svgz"};
    return std::any_of(endings.begin(), endings.end(), [path](std::string_view ending) {
        if (path.size() < ending.size()) {
            return false;
        }
        const std::string_view end = path.substr(path.size() - ending.size());
        return std::equal(end.begin(), end.end(), ending.begin(), [](char given, char wanted) {
            return std::tolower(static_cast<unsigned char>(given)) == wanted;
        });
    });
}

Objection take_svg(LabOptions& options, const char* value) {
    if (Objection chosen = choose_output(options, LabOutput::svg)) {
        return chosen;
    }
    if (*value == '\0') {
        return "--svg names the file to write";
    }
    if (names_another_picture_format(value)) {
        return "mlqlab draws SVG, its one picture format, so FILE is named *.svg";
    }
    options.svg_path = value;
    return std::nullopt;
}

Objection take_format(LabOptions& options, const char* value) {
    constexpr std::array<std::pair<std::string_view, TableFormat>, 3> formats{
        {{"markdown", TableFormat::markdown},
         {"csv", TableFormat::csv},
         {"text", TableFormat::text}}};
    for (const auto& [name, each] : formats) {
        if (value == name) {
            options.format = each;
            options.format_given = true;
            return std::nullopt;
        }
    }
    return "the format is markdown, csv or text";
}

// --rule: one rule's name, or several apart by commas, each at most once.
Objection take_rules(LabOptions& options, const char* value) {
    std::vector<Rule> rules;
    const std::string_view list = value;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::optional<Rule> rule = rule_named(list.substr(start, comma - start));
        if (!rule) {
            std::string names;
            for (const auto& [name, each] : rule_names) {
                names += names.empty() ? "" : each == rule_names.back().second ? " or " : ", ";
                names += name;
            }
            return "a rule is " + names + ", and several are given apart by commas";
        }
        if (std::find(rules.begin(), rules.end(), *rule) != rules.end()) {
            return "each rule is named once";
        }
        rules.push_back(*rule);
        start = comma + 1;
    }
    options.rules = std::move(rules);
    return std::nullopt;
}

// An option: its name, whether it takes a value, and what it does with it (value nullptr for
// none), which is a reason to refuse it or none. Each is taken at most once, and --help lists
// them in this order.
struct OptionEntry {
    const char* name;
    bool takes_value;
    Objection (*take)(LabOptions& options, const char* value);
};

const std::array<OptionEntry, 14> option_table{{
    {"capacity", true,
     [](LabOptions& options, const char* value) {
         return take_number(value, options.scenario.capacity, int32_low, int32_high,
                            "the capacity");
     }},
    {"levels", true,
     [](LabOptions& options, const char* value) {
         return take_number(value, options.scenario.level_count, 1, level_limit,
                            "the number of levels");
     }},
    {"ticks", true,
     [](LabOptions& options, const char* value) {
         return take_number(value, options.scenario.tick_count, 1, tick_limit,
                            "the number of ticks");
     }},
    {"serve-every", true,
     [](LabOptions& options, const char* value) {
         return take_number(value, options.scenario.serve_every, 1, int32_high,
                            "the service period");
     }},
    {"jobs", true,
     [](LabOptions& options, const char* value) -> Objection {
         options.jobs_text = value;
         options.jobs_given = true;
         return std::nullopt;
     }},
    {"rule", true, take_rules},
    {"table", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::table); }},
    {"figures", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::figures); }},
    {"svg", true, take_svg},
    {"gnuplot", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::gnuplot); }},
    {"step", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::step); }},
    {"format", true, take_format},
    {"help", false,
     [](LabOptions& options, const char*) -> Objection {
         options.help = true;
         return std::nullopt;
     }},
    {"version", false,
     [](LabOptions& options, const char*) -> Objection {
         options.version = true;
         return std::nullopt;
     }},
}};

// getopt_long's view of the table: option i is returned as i + 1.
std::vector<option> getopt_table() {
    std::vector<option> options;
    for (const OptionEntry& entry : option_table) {
        const int index = static_cast<int>(options.size());
        options.push_back(
            {entry.name, entry.takes_value ? required_argument : no_argument, nullptr, index + 1});
    }
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

std::string named(int found) {
    return std::string("--") + option_table[static_cast<std::size_t>(found - 1)].name;
}

// An item of --jobs: a kind, or C:L. Returns why it is refused, or none.
Objection read_item(std::string_view item, std::int32_t level_count, JobSpec& job) {
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
        job = JobSpec{0, 0, 0};
        if (read_number(item, int32_low, int32_high, job.kind) != Number::within) {
            return "each job is a kind, a whole number from " + to_text(int32_low) + " to " +
                   to_text(int32_high) + ", or C:L";
        }
        return std::nullopt;
    }
    if (item.find(':', colon + 1) != std::string_view::npos) {
        return "C:L holds one colon";
    }
    job = JobSpec{-1, 0, 0};
    const std::array<std::string_view, 2> parts{item.substr(0, colon), item.substr(colon + 1)};
    for (const std::string_view part : parts) {
        if (!part.empty() && read_number(part, int32_low, int32_high, job.level) == Number::none) {
            return "in C:L, \"" + shown_value(part) + "\" is not a whole number";
        }
    }
    if (read_number(parts[0], 1, class_count, job.class_number) != Number::within) {
        return "in C:L, the class C is from 1 to " + to_text(class_count);
    }
    if (read_number(parts[1], 1, level_count, job.level) != Number::within) {
        return "in C:L, the level L is from 1 to " + to_text(level_count) +
               ", the number of levels";
    }
    return std::nullopt;
}

// Reads LIST, items apart by commas. A bad item is named with its position, not the whole list.
bool read_jobs(LabOptions& options, std::FILE* err) {
    const std::string_view list = options.jobs_text;
    std::vector<JobSpec> jobs;
    for (std::size_t start = 0;;) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view item = list.substr(start, comma - start);
        const auto say = [&](std::string_view why) {
            std::fprintf(err, "mlqlab: --jobs: item %zu, \"%s\": %.*s (see mlqlab --help)\n",
                         jobs.size() + 1, shown_value(item).c_str(), static_cast<int>(why.size()),
                         why.data());
            return false;
        };
        if (jobs.size() == job_list_limit) {
            return say("a list holds at most " + to_text(job_list_limit) + " jobs");
        }
        JobSpec job{};
        if (const Objection why = read_item(item, options.scenario.level_count, job)) {
            return say(*why);
        }
        jobs.push_back(job);
        if (comma == list.size()) {
            break;
        }
        start = comma + 1;
    }
    options.jobs = std::move(jobs);
    options.scenario.jobs = options.jobs.data();
    options.scenario.job_count = static_cast<std::int32_t>(options.jobs.size());
    return true;
}

// The dashes that a slide or a word processor puts where "--" was typed, in UTF-8.
constexpr std::array<std::string_view, 3> lookalike_dashes{"\u2014", "\u2013", "\u2212"};

// The option that `arg`, which begins with a look-alike dash, was meant to be, as "--name" and
// what followed the name; empty when it resembles none.
std::string meant_option(std::string_view arg) {
    while (true) {
        const auto* dash =
            std::find_if(lookalike_dashes.begin(), lookalike_dashes.end(),
                         [arg](std::string_view lookalike) { return arg.starts_with(lookalike); });
        if (dash != lookalike_dashes.end()) {
            arg.remove_prefix(dash->size());
        } else if (arg.starts_with('-')) {
            arg.remove_prefix(1);
        } else {
            break;
        }
    }
    const std::string_view name = arg.substr(0, arg.find('='));
    const OptionEntry* found = nullptr;
    for (const OptionEntry& entry : option_table) {
        if (!name.empty() && std::string_view(entry.name).starts_with(name)) {
            if (found != nullptr && name != entry.name) {
                return {};  // the beginning of more than one
            }
            found = &entry;
            if (name == entry.name) {
                break;
            }
        }
    }
    return found == nullptr
               ? std::string()
               : "--" + std::string(found->name) + std::string(arg.substr(name.size()));
}

// An argument that is no option: one that begins with a look-alike dash, a word after --jobs's
// list (its items were given apart by spaces), or any other.
bool refuse_argument(std::FILE* err, std::string_view arg, bool after_jobs) {
    for (const std::string_view dash : lookalike_dashes) {
        if (arg.starts_with(dash)) {
            const std::string meant = meant_option(arg);
            const std::string why =
                "begins with \"" + std::string(dash) + R"(", not the "--" of an option)";
            return refuse(err, shown_value(arg),
                          meant.empty() ? why : why + "; did you mean " + shown_value(meant) + "?");
        }
    }
    if (after_jobs) {
        return refuse(err, shown_value(arg),
                      "mlqlab takes options only; the items of --jobs are separated by commas, "
                      "as in --jobs=1,2,3");
    }
    return refuse(err, shown_value(arg), "mlqlab takes options only");
}

// What getopt_long found wrong: a missing value (':'), or an unknown option or one that takes
// no value ('?'), given as `arg`.
bool refuse_getopt(std::FILE* err, int found, const char* arg) {
    if (found == ':') {
        const std::string name = named(optopt);
        return refuse(err, name, "needs a value: " + name + "=VALUE or " + name + " VALUE");
    }
    if (optopt > 0 && static_cast<std::size_t>(optopt) <= option_table.size()) {
        return refuse(err, shown_value(arg), "this option takes no value");
    }
    return refuse(err, shown_value(arg), "unknown option, or the beginning of more than one");
}

// "--name=VALUE" as a refusal shows it, or "--name" for an option that takes no value.
std::string given_as(int found, const char* value) {
    return value == nullptr ? named(found) : named(found) + "=" + shown_value(value);
}

}  // namespace

std::string shown_value(std::string_view text) {
    constexpr std::size_t shown = 60;
    std::string line;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at == shown) {
            line += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n') {
            line += "\\n";
        } else if (byte == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
            line += escaped.data();
        } else {
            line += static_cast<char>(byte);
        }
    }
    return line;
}

bool parse_options(int argc, char* const* argv, LabOptions* options, std::FILE* err) {
    options->scenario = fixed_run;
    options->jobs.clear();
    options->jobs_text.clear();
    options->jobs_given = false;
    options->output = LabOutput::report;
    options->svg_path.clear();
    options->format = TableFormat::markdown;
    options->format_given = false;
    options->rules.assign(1, Rule::reset);
    options->help = false;
    options->version = false;
    const std::vector<option> long_options = getopt_table();
    std::vector<bool> given(option_table.size() + 1);
    int last = 0;
    // "+": options end at the first argument that is not one; ":": a missing value is told
    // apart from an unknown option. optind 0 starts getopt_long afresh, for a second call.
    opterr = 0;
    optind = 0;
    while (true) {
        const int found = getopt_long(argc, argv, "+:", long_options.data(), nullptr);
        if (found == -1) {
            break;
        }
        if (found == ':' || found == '?') {
            return refuse_getopt(err, found, argv[optind - 1]);
        }
        const auto index = static_cast<std::size_t>(found);
        if (given[index]) {
            return refuse(err, given_as(found, optarg), "this option is given twice");
        }
        given[index] = true;
        last = found;
        const OptionEntry& entry = option_table[index - 1];
        if (const Objection why = entry.take(*options, entry.takes_value ? optarg : nullptr)) {
            return refuse(err, given_as(found, optarg), *why);
        }
    }
    if (optind < argc) {
        const bool after_jobs =
            last != 0 && named(last) == "--jobs" && std::string_view(argv[optind - 1]) != "--";
        return refuse_argument(err, argv[optind], after_jobs);
    }
    // A form that nothing takes is refused, unless all that is asked is --help or --version.
    const bool tabled =
        options->output == LabOutput::table || options->output == LabOutput::figures;
    if (options->format_given && !tabled && !options->help && !options->version) {
        return refuse(err, "--format", "give it with --table or --figures");
    }
    if (options->jobs_given && !read_jobs(*options, err)) {
        return false;
    }
    const bool drawn = options->output == LabOutput::svg || options->output == LabOutput::gnuplot;
    if (drawn && options->scenario.tick_count > picture_job_limit) {
        return refuse(
            err, "--ticks=" + to_text(options->scenario.tick_count),
            "the picture draws at most " + to_text(picture_job_limit) + " jobs, one a tick");
    }
    return true;
}

const char* option_name(std::size_t index) {
    return index < option_table.size() ? option_table[index].name : nullptr;
}

void print_help(std::FILE* out) {
    // The limits and the defaults are those the options are read with.
    const std::string jobs = job_list_text(fixed_run, 63);
    std::fprintf(out,
                 "Usage: mlqlab [--capacity=N] [--levels=N] [--ticks=N] [--serve-every=N]\n"
                 "              [--jobs=LIST] [--rule=RULE[,RULE...]]\n"
                 "              [--figures | --table | --svg=FILE | --gnuplot | --step]\n"
                 "              [--format=FORMAT] [--help] [--version]\n"
                 "\n"
                 "Plays a scenario on a hierarchy of four classes, each of N levels, every level\n"
                 "a queue of at most --capacity jobs, and writes mlqsim's report of it. Tick t\n"
                 "offers job t, made from item t mod n of LIST's n items; every tick that is a\n"
                 "multiple of --serve-every then asks the dispatcher for one job. It serves the\n"
                 "lowest class that holds a job; within it the levels take turns in rising\n"
                 "number, a class's turn resuming above the level it served last, and its memory\n"
                 "goes back to level 1 whenever another class is served; --rule chooses the\n"
                 "level another way. With no option it plays mlqsim's own run. A value follows\n"
                 "'=' or comes as the next argument (--ticks=10, --ticks 10); a name may be cut\n"
                 "to a beginning no other option has; each option is given at most once.\n"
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
                 "  --rule=RULE      how the served class's level is chosen: reset, the\n"
                 "                   default, as above; per-class, round robin with each\n"
                 "                   class's own memory; lowest, its lowest level with a job;\n"
                 "                   oldest, the level of its job that waited longest. Rules\n"
                 "                   apart by commas play side by side in --table and --figures\n"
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
                 job_list_limit, jobs.c_str(), int32_low, int32_high, class_count,
                 picture_job_limit);
}

}  // namespace mlq
