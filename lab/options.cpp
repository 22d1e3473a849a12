#include "lab/options.hpp"

#include <getopt.h>
#include <sys/stat.h>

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

// The widest bounds a field can have. Options without a tighter limit are read with them and
// print_help prints them, so both must stay representable as std::int32_t.
constexpr std::int32_t int32_low = INT32_MIN;
constexpr std::int32_t int32_high = INT32_MAX;

// What a number's text holds: a whole number within range, one outside it, or none at all.
enum class Number { within, outside, none };

// Reads a whole decimal integer, an optional minus sign and digits only, within [low, high].
Number read_number(std::string_view text, std::int32_t low, std::int32_t high,
                   std::int32_t& number) {
    // Read in 64 bits so that a value just past the 32-bit range is still a number: "2147483648"
    // gives 2147483648 here and is reported as outside, not as unreadable.
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and takes no plus sign, so "", " 5" and "+5" are all none. A stop
    // before the end means something follows the digits: "12x" stops at the x. This test precedes
    // the range test, so a huge number with a trailing letter is none too.
    if (fault == std::errc::invalid_argument || stop != end) {
        return Number::none;
    }
    // When even 64 bits overflow, from_chars reports a fault and leaves value at 0, which could
    // lie within the range; the fault therefore has to be tested along with the bounds.
    if (fault != std::errc{} || value < low || value > high) {
        return Number::outside;
    }
    // The caller's number is written on this path only, so a refused text leaves the field as it
    // was.
    number = static_cast<std::int32_t>(value);
    return Number::within;
}

// A reason to refuse a value, or none.
using Objection = std::optional<std::string>;

// One line: "mlqlab: SHOWN: why (see mlqlab --help)", where SHOWN is what was given, as
// shown_value shows it.
bool refuse(std::FILE* err, const std::string& shown, std::string_view why) {
    // A string_view need not end in a zero byte, so its length goes along as the precision. The
    // false returned lets callers write "return refuse(...)" in one step.
    std::fprintf(err, "mlqlab: %s: %.*s (see mlqlab --help)\n", shown.c_str(),
                 static_cast<int>(why.size()), why.data());
    return false;
}

Objection take_number(const char* value, std::int32_t& field, std::int32_t low, std::int32_t high,
                      std::string_view what) {
    if (read_number(value, low, high, field) == Number::within) {
        return std::nullopt;
    }
    return std::string(what) + " is a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
}

Objection choose_output(LabOptions& options, LabOutput output) {
    if (options.output != LabOutput::report) {
        return "give one of --table, --figures, --svg, --gnuplot, --step and --quiz";
    }
    options.output = output;
    return std::nullopt;
}

// Whether the picture may go to `path`: a name that ends in .svg, in any case, or anything that
// exists and is not a regular file (a device, a FIFO, a folder that the writing then refuses),
// links followed.
bool takes_picture(const char* path) {
    struct stat status {};
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        return true;
    }
    constexpr std::string_view svg = ".svg";
    const std::string_view name = path;
    return name.size() >= svg.size() &&
           std::equal(svg.begin(), svg.end(), name.end() - svg.size(), [](char wanted, char given) {
               return std::tolower(static_cast<unsigned char>(given)) == wanted;
           });
}

Objection take_svg(LabOptions& options, const char* value) {
    if (Objection chosen = choose_output(options, LabOutput::svg)) {
        return chosen;
    }
    if (*value == '\0') {
        return "--svg names the file to write";
    }
    if (!takes_picture(value)) {
        return "FILE ends in .svg, the one format mlqlab draws; for PNG or PDF, convert it with "
               "rsvg-convert (Debian package librsvg2-bin)";
    }
    options.svg_path = value;
    return std::nullopt;
}

// The name must match in full and in lower case; unlike option names, it can't be shortened.
// format_given records that the option was used, because --format=markdown leaves the same value
// as the default and parse_options must still refuse it without a table to apply to.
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
    // A plain C string, as getopt_long's own table needs; it is stored without the leading dashes,
    // which named() puts back.
    const char* name;
    bool takes_value;
    // A function pointer, so the lambdas in the table may capture nothing; what they change, they
    // reach through the options argument.
    Objection (*take)(LabOptions& options, const char* value);
};

const std::array<OptionEntry, 15> option_table{{
    {"capacity", true,
     [](LabOptions& options, const char* value) {
         // The whole 32-bit range is allowed, negative numbers included: a negative capacity is
         // one that a queue never reaches.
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
         options.ticks_place.clear();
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
         options.jobs_places.clear();
         return std::nullopt;
     }},
    {"rule", true,
     [](LabOptions& options, const char* value) {
         options.rules_place.clear();
         return take_rules(options, value);
     }},
    {"table", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::table); }},
    {"figures", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::figures); }},
    {"svg", true, take_svg},
    {"gnuplot", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::gnuplot); }},
    {"step", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::step); }},
    {"quiz", false,
     [](LabOptions& options, const char*) { return choose_output(options, LabOutput::quiz); }},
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
        // The index is taken before the push, so it equals the entry's position. Adding 1 keeps 0
        // free, which lets refuse_getopt tell a known option from an unknown one by optopt, and
        // lets last == 0 mean that no option came yet.
        const int index = static_cast<int>(options.size());
        options.push_back(
            {entry.name, entry.takes_value ? required_argument : no_argument, nullptr, index + 1});
    }
    // getopt_long is given no length; it stops at an entry of zeros, so this one has to be last.
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// Takes the number getopt_long returned, which counts from 1, so named(1) is "--capacity". A 0
// would index far outside the table; callers must rule it out first.
std::string named(int found) {
    return std::string("--") + option_table[static_cast<std::size_t>(found - 1)].name;
}

// An item of --jobs: a kind, or C:L. Returns why it is refused, or none.
Objection read_item(std::string_view item, std::int32_t level_count, JobSpec& job) {
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) {
        job = JobSpec{0, 0, 0};
        if (read_number(item, int32_low, int32_high, job.kind) != Number::within) {
            return "each job is a kind, a whole number from " + std::to_string(int32_low) + " to " +
                   std::to_string(int32_high) + ", or C:L";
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
        return "in C:L, the class C is from 1 to " + std::to_string(class_count);
    }
    if (read_number(parts[1], 1, level_count, job.level) != Number::within) {
        return "in C:L, the level L is from 1 to " + std::to_string(level_count) +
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
            const std::string& where = jobs.size() < options.jobs_places.size()
                                           ? options.jobs_places[jobs.size()]
                                           : std::string("--jobs");
            std::fprintf(err, "mlqlab: %s: item %zu, \"%s\": %.*s (see mlqlab --help)\n",
                         where.c_str(), jobs.size() + 1, shown_value(item).c_str(),
                         static_cast<int>(why.size()), why.data());
            return false;
        };
        if (jobs.size() == job_list_limit) {
            return say("a list holds at most " + std::to_string(job_list_limit) + " jobs");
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

// What may stand before an option's name: the hyphen, and the dashes that a slide, a PDF or a
// word processor puts where "--" was typed (hyphen, non-breaking hyphen, figure dash, en and em
// dash, horizontal bar, minus sign, their small and full-width forms), in UTF-8.
constexpr std::array<std::string_view, 11> dashes{"-",      "\u2010", "\u2011", "\u2012",
                                                  "\u2013", "\u2014", "\u2015", "\u2212",
                                                  "\ufe58", "\ufe63", "\uff0d"};

// The edits that make `one` of `other`: a letter added, dropped, changed, or two side by side
// swapped.
std::size_t edits(std::string_view one, std::string_view other) {
    std::vector<std::size_t> two_before(other.size() + 1);
    std::vector<std::size_t> before(other.size() + 1);
    std::vector<std::size_t> row(other.size() + 1);
    for (std::size_t j = 0; j <= other.size(); ++j) {
        before[j] = j;
    }
    for (std::size_t i = 1; i <= one.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= other.size(); ++j) {
            const std::size_t changed = one[i - 1] == other[j - 1] ? 0 : 1;
            row[j] = std::min({before[j] + 1, row[j - 1] + 1, before[j - 1] + changed});
            if (i > 1 && j > 1 && one[i - 1] == other[j - 2] && one[i - 2] == other[j - 1]) {
                row[j] = std::min(row[j], two_before[j - 2] + 1);
            }
        }
        std::swap(two_before, before);
        std::swap(before, row);
    }
    return before[other.size()];
}

// How near the name `name` is to option `option`: 0 when it is the option's beginning, 1 when
// it begins with the option's name, else the edits between the two.
std::size_t distance(std::string_view name, std::string_view option) {
    if (option.starts_with(name)) {
        return 0;
    }
    return name.starts_with(option) ? 1 : edits(name, option);
}

// What an argument that is no option was likely meant to be, from `arg`, its dashes and all:
// "; did you mean --ticks?" (or "--svg or --step"), or "" when it is near none. The options
// meant are those the name after the dashes begins (all of them where it begins several), else
// those whose name it begins with or that it is one or two edits away from, the nearest; with
// "=VALUE", those of them that take a value, where some do.
std::string suggestion(std::string_view arg) {
    for (bool stripped = true; stripped;) {
        const auto* dash = std::find_if(dashes.begin(), dashes.end(), [arg](std::string_view each) {
            return arg.starts_with(each);
        });
        stripped = dash != dashes.end();
        arg.remove_prefix(stripped ? dash->size() : 0);
    }
    const std::string_view name = arg.substr(0, arg.find('='));
    std::vector<const OptionEntry*> meant;
    std::size_t nearest = 2;  // the most edits that still suggest an option
    for (const OptionEntry& entry : option_table) {
        const std::size_t away = distance(name, entry.name);
        if (away < nearest) {
            meant.clear();
            nearest = away;
        }
        if (away == nearest) {
            meant.push_back(&entry);
        }
    }
    if (name.empty() || meant.empty()) {
        return "";
    }
    if (name.size() < arg.size() &&
        std::any_of(meant.begin(), meant.end(),
                    [](const OptionEntry* entry) { return entry->takes_value; })) {
        std::erase_if(meant, [](const OptionEntry* entry) { return !entry->takes_value; });
    }
    std::string said = "; did you mean ";
    for (std::size_t at = 0; at < meant.size(); ++at) {
        said += at == 0 ? "" : at + 1 == meant.size() ? " or " : ", ";
        said += std::string("--") + meant[at]->name;
    }
    return said + "?";
}

// Whether the first argument `arg` names a scenario file: it is not empty, and begins with none
// of the dashes, the hyphen or a look-alike one.
bool names_scenario_file(std::string_view arg) {
    return !arg.empty() && std::none_of(dashes.begin(), dashes.end(), [arg](std::string_view dash) {
        return arg.starts_with(dash);
    });
}

// An argument that is no option: one that begins with a look-alike dash, a word after --jobs's
// list (its items were given apart by spaces), or any other.
bool refuse_argument(std::FILE* err, std::string_view arg, bool after_jobs) {
    for (const std::string_view dash : dashes) {
        if (dash != "-" && arg.starts_with(dash)) {
            return refuse(err, shown_value(arg),
                          "begins with \"" + std::string(dash) + R"(", not the "--" of an option)" +
                              suggestion(arg));
        }
    }
    if (after_jobs) {
        return refuse(err, shown_value(arg),
                      "mlqlab takes options only; the items of --jobs are separated by commas, "
                      "as in --jobs=1,2,3");
    }
    return refuse(err, shown_value(arg), "mlqlab takes options only");
}

// What getopt_long found wrong in `arg`: a missing value (':'), or an unknown option, the
// beginning of several, or one that takes no value ('?').
bool refuse_getopt(std::FILE* err, int found, std::string_view arg) {
    const std::string shown = shown_value(arg);
    if (found == ':') {
        const std::string name = named(optopt);
        return refuse(err, shown, "needs a value: " + name + "=VALUE or " + name + " VALUE");
    }
    if (arg.starts_with("--") && optopt > 0 &&
        static_cast<std::size_t>(optopt) <= option_table.size()) {
        return refuse(err, shown, "this option takes no value");
    }
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    const bool several =
        arg.starts_with("--") && !name.empty() &&
        std::count_if(option_table.begin(), option_table.end(), [name](const OptionEntry& entry) {
            return std::string_view(entry.name).starts_with(name);
        }) > 1;
    return refuse(
        err, shown,
        (several ? "the beginning of more than one option" : "unknown option") + suggestion(arg));
}

// The words option `found` was typed in, from argument `first`, as a refusal shows them:
// "--tick=5", "--ticks 5", "--tab", "-h"; `value` is its value, or nullptr for none.
std::string typed_as(int argc, char* const* argv, int first, int found, const char* value) {
    if (found == 'h') {
        return "-h";
    }
    const std::string_view word = argv[first];
    if (value == nullptr) {
        return shown_value(word);
    }
    if (first + 1 < argc && value == argv[first + 1]) {
        return shown_value(word) + " " + shown_value(value);
    }
    return shown_value(word.substr(0, static_cast<std::size_t>(value - argv[first]))) +
           shown_value(value);
}

// The number getopt_long returns for option `name`.
int number_of(std::string_view name) {
    const auto* entry = std::find_if(option_table.begin(), option_table.end(),
                                     [name](const OptionEntry& each) { return each.name == name; });
    return static_cast<int>(entry - option_table.begin()) + 1;
}

}  // namespace

// Makes an argument fit for a one-line message: line breaks, tabs and other control bytes are
// spelled out, so an escape byte shows as \x1b. Bytes from 0x80 up pass unchanged, which keeps
// UTF-8 text readable.
std::string shown_value(std::string_view text) {
    constexpr std::size_t shown = 60;
    std::string line;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Counts bytes of the input, not of the result, so escapes may make the line longer than
        // 60. The mark is added only when a 61st byte exists; a text of exactly 60 is shown whole.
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
            // Room for the backslash, the x, two hexadecimal digits and the terminating zero.
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
            line += escaped.data();
        } else {
            line += static_cast<char>(byte);
        }
    }
    return line;
}

namespace {

// A first argument that is no option names a scenario file, which is read first; getopt_long
// then reads the arguments after it, the file's name standing where the program's was.
bool take_scenario_file(int& argc, char* const*& argv, LabOptions* options, std::FILE* err) {
    if (argc < 2 || !names_scenario_file(argv[1])) {
        return true;
    }
    if (!read_scenario_file(argv[1], options, err)) {
        return false;
    }
    --argc;
    ++argv;
    return true;
}

// How option `name` was given, as a refusal names it: as typed, or where a scenario file set it.
std::string given_as(const LabOptions& options, std::string_view name,
                     const std::vector<std::string>& typed) {
    const std::string& as_typed = typed[static_cast<std::size_t>(number_of(name))];
    return name == "ticks" && as_typed.empty() ? options.ticks_place : as_typed;
}

}  // namespace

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
    options->title.clear();
    options->question.clear();
    options->jobs_places.clear();
    options->ticks_place.clear();
    options->rules_place.clear();
    if (!take_scenario_file(argc, argv, options, err)) {
        return false;
    }
    const std::vector<option> long_options = getopt_table();
    // Each option as it was first typed; empty while it is not given.
    std::vector<std::string> typed(option_table.size() + 1);
    int last = 0;
    // "+": options end at the first argument that is not one; ":": a missing value is told
    // apart from an unknown option; "h": -h is --help. optind 0 starts getopt_long afresh, for a
    // second call.
    opterr = 0;
    optind = 0;
    while (true) {
        // The argument getopt_long reads next (it counts from 1 once started afresh).
        const int first = std::max(optind, 1);
        const int found = getopt_long(argc, argv, "+:h", long_options.data(), nullptr);
        if (found == -1) {
            break;
        }
        if (found == ':' || found == '?') {
            return refuse_getopt(err, found, argv[first]);
        }
        const int number = found == 'h' ? number_of("help") : found;
        const OptionEntry& entry = option_table[static_cast<std::size_t>(number - 1)];
        const char* value = entry.takes_value ? optarg : nullptr;
        const std::string words = typed_as(argc, argv, first, found, value);
        std::string& before = typed[static_cast<std::size_t>(number)];
        if (!before.empty()) {
            return refuse(err, words, "this option is given twice, first as " + before);
        }
        before = words;
        last = number;
        if (const Objection why = entry.take(*options, value)) {
            return refuse(err, words, *why);
        }
    }
    if (optind < argc) {
        const bool after_jobs =
            last == number_of("jobs") && std::string_view(argv[optind - 1]) != "--";
        return refuse_argument(err, argv[optind], after_jobs);
    }
    // A form that nothing takes is refused, unless all that is asked is --help or --version.
    const bool tabled =
        options->output == LabOutput::table || options->output == LabOutput::figures;
    if (options->format_given && !tabled && !options->help && !options->version) {
        return refuse(err, typed[static_cast<std::size_t>(number_of("format"))],
                      "give it with --table or --figures");
    }
    if (options->jobs_given && !read_jobs(*options, err)) {
        return false;
    }
    const bool drawn = options->output == LabOutput::svg || options->output == LabOutput::gnuplot;
    if (drawn && options->scenario.tick_count > picture_job_limit) {
        return refuse(
            err, given_as(*options, "ticks", typed),
            "the picture draws at most " + std::to_string(picture_job_limit) + " jobs, one a tick");
    }
    return true;
}

std::optional<std::string> take_setting(std::string_view name, const char* value,
                                        LabOptions* options) {
    for (const OptionEntry& entry : option_table) {
        if (entry.takes_value && name == entry.name) {
            return entry.take(*options, value);
        }
    }
    return "no such option";
}

// Counts from 0, unlike named(): 0 gives "capacity", and 13 or more gives nullptr, which can end a
// loop over the names.
const char* option_name(std::size_t index) {
    return index < option_table.size() ? option_table[index].name : nullptr;
}

void print_help(std::FILE* out) {
    // One line an option, as GNU programs have it; the manual page tells the rest. The limits and
    // the defaults are those the options are read with.
    const std::string jobs = job_list_text(fixed_run, 20);
    std::fprintf(out,
                 "Usage: mlqlab [SCENARIO] [OPTION]...\n"
                 "Play a scenario on a two-tier multilevel queue scheduler (four classes, each of\n"
                 "--levels queues) and write its report; with no option, mlqsim's own run.\n"
                 "SCENARIO, given first, is a file of the scenario's settings, its title and its\n"
                 "question (an exercise, *.mlq); the options after it win over it.\n"
                 "\n"
                 "      --capacity=N     jobs each queue holds, below 0 no limit (default %d)\n"
                 "      --levels=N       levels of each class, 1 to %d (default %d)\n"
                 "      --ticks=N        ticks to play, 1 to %d (default %d)\n"
                 "      --serve-every=N  dispatch on ticks 0, N, 2N, ... (default %d)\n"
                 "      --jobs=LIST      at most %d kinds or C:L, by commas (default %s)\n"
                 "      --table          write the tick table instead of the report\n"
                 "      --figures        write what each class got instead of the report\n"
                 "      --svg=FILE       draw the run into FILE.svg with gnuplot, up to %d ticks\n"
                 "      --gnuplot        write what --svg hands gnuplot, to draw it by hand\n"
                 "      --step           play the run tick by tick in the terminal\n"
                 "      --rule=RULE      reset (default), per-class, lowest or oldest, or A,B,...\n"
                 "      --quiz           ask, tick by tick in the terminal, what is served\n"
                 "      --format=FORMAT  write --table or --figures as markdown, csv or text\n"
                 "  -h, --help           show this help and exit\n"
                 "      --version        show the version and exit\n"
                 "\n"
                 "Exit status: 0 when all was written, 1 when it could not be, 2 on a bad option.\n"
                 "The options in full, the scheduler's rules and the table's reasons: man mlqlab\n",
                 fixed_run.capacity, level_limit, fixed_run.level_count, tick_limit,
                 fixed_run.tick_count, fixed_run.serve_every, job_list_limit, jobs.c_str(),
                 picture_job_limit);
}

}  // namespace mlq
