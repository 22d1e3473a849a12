#include "tests/docs/facts.hpp"
#include "tests/support/text.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "lab/lab.hpp"
#include "lab/options.hpp"
#include "tests/support/run_record.hpp"

namespace mlq_doc {

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

namespace {

// Reads `fd` to its end.
std::string read_all(int fd) {
    std::string out;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return out;
        }
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace

std::string output_of(const std::string& program, const std::vector<std::string>& args) {
    std::array<int, 2> pipe_ends{-1, -1};
    if (pipe(pipe_ends.data()) != 0) {
        throw BadMark(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::string path_variable = "PATH=/usr/bin:/bin";
    std::string locale_variable = "LC_ALL=C";
    std::array<char*, 3> environment{path_variable.data(), locale_variable.data(), nullptr};
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    std::string out = spawned == 0 ? read_all(pipe_ends[0]) : std::string();
    close(pipe_ends[0]);
    if (spawned != 0) {
        throw BadMark("cannot run " + program + ": " + std::strerror(spawned));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw BadMark(program + " did not exit 0");
    }
    return out;
}

namespace {

using Ticks = std::vector<TickRecord>;

// "1, 4, 7 and 10", or with `last` ", ": "0, 2, 3".
std::string listed(const std::vector<std::string>& items, std::string_view last = " and ") {
    std::string text;
    for (std::size_t at = 0; at < items.size(); ++at) {
        if (at > 0) {
            text += at + 1 == items.size() ? last : ", ";
        }
        text += items[at];
    }
    return text;
}

std::string listed(const std::vector<std::int32_t>& numbers, std::string_view last = " and ") {
    std::vector<std::string> items;
    items.reserve(numbers.size());
    for (const std::int32_t number : numbers) {
        items.push_back(std::to_string(number));
    }
    return listed(items, last);
}

std::string pair(std::int32_t first, std::int32_t second) {
    std::string text = "(";
    text += std::to_string(first);
    text += ", ";
    text += std::to_string(second);
    text += ")";
    return text;
}

// "10,000": a number as the README groups it.
std::string grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0) {
            text += ',';
        }
        text += digits[at];
    }
    return text;
}

std::string trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file || text.str().empty()) {
        throw BadMark("cannot read " + path);
    }
    return text.str();
}

// A scenario given as mlqlab's options, parsed as mlqlab parses them, and its recorded run.
struct Played {
    std::unique_ptr<mlq::LabOptions> options = std::make_unique<mlq::LabOptions>();
    Ticks ticks;
};

Played play(const std::vector<std::string>& options) {
    std::vector<std::string> given;
    given.reserve(options.size());
    for (const std::string& option : options) {
        given.push_back("--" + option);
    }
    std::string program = "mlqlab";
    std::vector<char*> argv{program.data()};
    for (std::string& option : given) {
        argv.push_back(option.data());
    }
    Played played;
    if (!mlq::parse_options(static_cast<int>(argv.size()), argv.data(), played.options.get(),
                            stderr)) {
        throw BadMark("options that mlqlab refuses");
    }
    played.ticks = record(played.options->scenario);
    if (played.ticks.empty()) {
        throw BadMark("out of memory");
    }
    return played;
}

// One fact's question: its numbers, its scenario and the run.
struct Question {
    std::vector<std::int32_t> numbers;
    const mlq::Scenario* scenario = nullptr;
    const Ticks* ticks = nullptr;

    [[nodiscard]] std::int32_t number(std::size_t at) const {
        if (at >= numbers.size()) {
            throw BadMark("the fact needs " + std::to_string(at + 1) + " numbers");
        }
        return numbers[at];
    }
    [[nodiscard]] const TickRecord& tick(std::int32_t number) const {
        return ticks->at(static_cast<std::size_t>(number));
    }
    [[nodiscard]] std::int32_t class_of_job(std::int32_t job) const {
        return tick(job).class_number;
    }
};

std::vector<std::int32_t> queue_after(const TickRecord& tick, std::int32_t c, std::int32_t l) {
    for (const QueueRecord& queue : tick.queues) {
        if (queue.class_number == c && queue.level == l) {
            return queue.jobs;
        }
    }
    return {};
}

std::vector<std::int32_t> queued_at_end(const Question& q) {
    std::vector<std::int32_t> jobs;
    for (const QueueRecord& queue : q.ticks->back().queues) {
        if (queue.class_number == q.number(0)) {
            jobs.insert(jobs.end(), queue.jobs.begin(), queue.jobs.end());
        }
    }
    return jobs;
}

std::int32_t oldest_at_end(const Question& q) {
    const std::vector<std::int32_t> jobs = queued_at_end(q);
    if (jobs.empty()) {
        throw BadMark("class " + std::to_string(q.number(0)) + " ends empty");
    }
    return *std::min_element(jobs.begin(), jobs.end());
}

// The ticks that refused their job, of class number(0), or of any (0).
std::vector<std::int32_t> refused(const Question& q) {
    std::vector<std::int32_t> found;
    for (const TickRecord& tick : *q.ticks) {
        if (!tick.accepted && (q.number(0) == 0 || tick.class_number == q.number(0))) {
            found.push_back(tick.tick);
        }
    }
    return found;
}

std::int32_t first_refusal(const Question& q) {
    const std::vector<std::int32_t> ticks = refused(q);
    if (ticks.empty()) {
        throw BadMark("no job of class " + std::to_string(q.number(0)) + " is refused");
    }
    return ticks.front();
}

// The jobs served, in order, of class `class_number`, or of any (0).
std::vector<std::int32_t> served(const Question& q, std::int32_t class_number) {
    std::vector<std::int32_t> order;
    for (const TickRecord& tick : *q.ticks) {
        if (tick.served >= 0 &&
            (class_number == 0 || q.class_of_job(tick.served) == class_number)) {
            order.push_back(tick.served);
        }
    }
    return order;
}

// The rules, one a fact. Where a rule takes a class, 0 stands for any.

std::string ticks_fact(const Question& q) {
    return std::to_string(q.scenario->tick_count);
}
std::string last_tick_fact(const Question& q) {
    return std::to_string(q.ticks->back().tick);
}
std::string capacity_fact(const Question& q) {
    return std::to_string(q.scenario->capacity);
}
std::string levels_fact(const Question& q) {
    return std::to_string(q.scenario->level_count);
}
std::string serve_every_fact(const Question& q) {
    return std::to_string(q.scenario->serve_every);
}

// CLASS: "never served", or "served 3 times".
std::string service_fact(const Question& q) {
    const std::size_t count = served(q, q.number(0)).size();
    return count == 0 ? std::string("never served") : "served " + std::to_string(count) + " times";
}
std::string served_count_fact(const Question& q) {
    return std::to_string(served(q, q.number(0)).size());
}
std::string served_order_fact(const Question& q) {
    return listed(served(q, q.number(0)), ", ");
}

// COUNT: the levels that the first COUNT jobs served were queued on, "1, 2, 3".
std::string served_levels_fact(const Question& q) {
    std::vector<std::int32_t> levels;
    for (const std::int32_t job : served(q, 0)) {
        if (std::cmp_less(levels.size(), q.number(0))) {
            levels.push_back(q.tick(job).level);
        }
    }
    return listed(levels, ", ");
}

// COUNT: the dispatcher state after each of the first COUNT services, "(1, 1), (1, 2)".
std::string service_states_fact(const Question& q) {
    std::vector<std::string> states;
    for (const TickRecord& tick : *q.ticks) {
        if (tick.served >= 0 && std::cmp_less(states.size(), q.number(0))) {
            states.push_back(pair(tick.last_class, tick.last_level));
        }
    }
    return listed(states, ", ");
}

// Every state that a service leaves, "(1, 1) or (2, 1)".
std::string states_after_service_fact(const Question& q) {
    std::set<std::pair<std::int32_t, std::int32_t>> states;
    for (const TickRecord& tick : *q.ticks) {
        if (tick.served >= 0) {
            states.insert({tick.last_class, tick.last_level});
        }
    }
    std::vector<std::string> items;
    items.reserve(states.size());
    for (const auto& [c, l] : states) {
        items.push_back(pair(c, l));
    }
    return listed(items, " or ");
}

// CLASS: of the serving ticks, the share that served it: "half", or "3 of 15".
std::string service_share_fact(const Question& q) {
    const auto serving = static_cast<std::size_t>(std::count_if(
        q.ticks->begin(), q.ticks->end(), [](const TickRecord& tick) { return tick.dispatched; }));
    const std::size_t of_class = served(q, q.number(0)).size();
    if (2 * of_class == serving) {
        return "half";
    }
    return std::to_string(of_class) + " of " + std::to_string(serving);
}

// CLASS: the waits of its served jobs, in the order served.
std::string waits_fact(const Question& q) {
    std::vector<std::int32_t> waits;
    for (const TickRecord& tick : *q.ticks) {
        if (tick.served >= 0 && q.class_of_job(tick.served) == q.number(0)) {
            waits.push_back(tick.tick - tick.served);
        }
    }
    return listed(waits, ", ");
}

// Dispatches that found every queue empty: "never", or "3 times".
std::string empty_dispatches_fact(const Question& q) {
    const auto count = std::count_if(q.ticks->begin(), q.ticks->end(), [](const TickRecord& tick) {
        return tick.dispatched && tick.served < 0;
    });
    return count == 0 ? std::string("never") : std::to_string(count) + " times";
}

// CLASS: what it still holds when the run ends, how many, its oldest job and its wait so far.
std::string queued_at_end_fact(const Question& q) {
    return listed(queued_at_end(q));
}
std::string queued_at_end_count_fact(const Question& q) {
    return std::to_string(queued_at_end(q).size());
}
std::string oldest_at_end_fact(const Question& q) {
    return std::to_string(oldest_at_end(q));
}
std::string oldest_wait_at_end_fact(const Question& q) {
    return std::to_string(q.ticks->back().tick - oldest_at_end(q));
}

// CLASS: its refusals' ticks, how many, the first, and the kind of the first refused job.
std::string refused_ticks_fact(const Question& q) {
    return listed(refused(q), ", ");
}
std::string refused_count_fact(const Question& q) {
    return std::to_string(refused(q).size());
}
std::string first_refusal_fact(const Question& q) {
    return std::to_string(first_refusal(q));
}
std::string first_refused_kind_fact(const Question& q) {
    return std::to_string(q.tick(first_refusal(q)).kind);
}

// CLASS LEVEL: at the class's first refusal, what the queue held before that tick and how many
// it holds after it; CLASS: the job served on that tick, and the next job of the class accepted.
std::string held_before_first_refusal_fact(const Question& q) {
    const std::int32_t tick = first_refusal(q);
    return tick == 0 ? std::string()
                     : listed(queue_after(q.tick(tick - 1), q.number(0), q.number(1)));
}
std::string held_after_first_refusal_fact(const Question& q) {
    return std::to_string(queue_after(q.tick(first_refusal(q)), q.number(0), q.number(1)).size());
}
std::string served_at_first_refusal_fact(const Question& q) {
    return served_text(q.tick(first_refusal(q)));
}
std::string accepted_after_first_refusal_fact(const Question& q) {
    for (auto at = static_cast<std::size_t>(first_refusal(q)) + 1; at < q.ticks->size(); ++at) {
        const TickRecord& tick = (*q.ticks)[at];
        if (tick.class_number == q.number(0) && tick.accepted) {
            return "job " + std::to_string(tick.job);
        }
    }
    return "none";
}

// How many queues ever hold a job.
std::string queues_ever_held_fact(const Question& q) {
    std::set<std::pair<std::int32_t, std::int32_t>> held;
    for (const TickRecord& tick : *q.ticks) {
        for (const QueueRecord& queue : tick.queues) {
            if (!queue.jobs.empty()) {
                held.insert({queue.class_number, queue.level});
            }
        }
    }
    return std::to_string(held.size());
}

// The classes whose queues fill, in the order they first do: "3 and 2".
std::string classes_filled_fact(const Question& q) {
    std::vector<std::int32_t> classes;
    for (const TickRecord& tick : *q.ticks) {
        for (const QueueRecord& queue : tick.queues) {
            const bool full = std::cmp_equal(queue.jobs.size(), q.scenario->capacity);
            if (full &&
                std::find(classes.begin(), classes.end(), queue.class_number) == classes.end()) {
                classes.push_back(queue.class_number);
            }
        }
    }
    return listed(classes);
}

// mlqlab's limits.
std::string tick_limit_fact(const Question& /*unused*/) {
    return std::to_string(mlq::tick_limit);
}
std::string tick_limit_grouped_fact(const Question& /*unused*/) {
    return grouped(mlq::tick_limit);
}
std::string level_limit_fact(const Question& /*unused*/) {
    return std::to_string(mlq::level_limit);
}
std::string job_list_limit_fact(const Question& /*unused*/) {
    return std::to_string(mlq::job_list_limit);
}
std::string picture_job_limit_fact(const Question& /*unused*/) {
    return std::to_string(mlq::picture_job_limit);
}

using Rule = std::string (*)(const Question&);

const std::map<std::string, Rule, std::less<>>& rules() {
    static const std::map<std::string, Rule, std::less<>> table{
        {"ticks", ticks_fact},
        {"last-tick", last_tick_fact},
        {"capacity", capacity_fact},
        {"levels", levels_fact},
        {"serve-every", serve_every_fact},
        {"service", service_fact},
        {"served-count", served_count_fact},
        {"served-order", served_order_fact},
        {"served-levels", served_levels_fact},
        {"service-states", service_states_fact},
        {"states-after-service", states_after_service_fact},
        {"service-share", service_share_fact},
        {"waits", waits_fact},
        {"empty-dispatches", empty_dispatches_fact},
        {"queued-at-end", queued_at_end_fact},
        {"queued-at-end-count", queued_at_end_count_fact},
        {"oldest-at-end", oldest_at_end_fact},
        {"oldest-wait-at-end", oldest_wait_at_end_fact},
        {"refused-ticks", refused_ticks_fact},
        {"refused-count", refused_count_fact},
        {"first-refusal", first_refusal_fact},
        {"first-refused-kind", first_refused_kind_fact},
        {"held-before-first-refusal", held_before_first_refusal_fact},
        {"held-after-first-refusal", held_after_first_refusal_fact},
        {"served-at-first-refusal", served_at_first_refusal_fact},
        {"accepted-after-first-refusal", accepted_after_first_refusal_fact},
        {"queues-ever-held", queues_ever_held_fact},
        {"classes-filled", classes_filled_fact},
        {"tick-limit", tick_limit_fact},
        {"tick-limit-grouped", tick_limit_grouped_fact},
        {"level-limit", level_limit_fact},
        {"job-list-limit", job_list_limit_fact},
        {"picture-job-limit", picture_job_limit_fact},
    };
    return table;
}

// The offer of job `id` in mlqsim's report: the spaces that follow it, or with `width` the
// characters of its line up to the served job, counting the newline that begins it.
std::string offer_width(const Sources& sources, const std::vector<std::string>& words, bool width) {
    if (words.size() != 1) {
        throw BadMark("the offer's padding and width need the ID of one job");
    }
    const std::string start = " VSTUP --> ID " + words.front() + ",";
    for (const std::string& line :
         lines_of(file_text(sources.root + "/tests/expected_report.txt"))) {
        if (line.starts_with(start)) {
            const std::size_t end =
                std::min({line.find("VYSTUP"), line.find("Fronta je prazdna"), line.size()});
            const std::size_t text_end = line.find_last_not_of(' ', end == 0 ? 0 : end - 1) + 1;
            return std::to_string(width ? end + 1 : end - text_end);
        }
    }
    throw BadMark("tests/expected_report.txt offers no job " + words.front());
}

// One offer line of a report: the offer, and what the tick's dispatch wrote after it.
struct OfferLine {
    std::string offer;     // "VSTUP --> ID 13, Priorita 2, Trieda 3 --> Fronta je plna"
    std::string dispatch;  // "VYSTUP --> ID 0, Priorita 1, Trieda 1", "Fronta je prazdna", ""
    std::size_t id = 0;
};

// The report's offer lines. The offer is padded with a run of spaces before the dispatch.
std::vector<OfferLine> offer_lines(const std::string& report) {
    const std::string id_mark = " --> ID ";
    std::vector<OfferLine> offers;
    for (const std::string& line : lines_of(report)) {
        const std::size_t id_at = line.find(id_mark);
        if (id_at == std::string::npos) {
            continue;
        }
        const std::size_t gap = line.find("  ", id_at);
        OfferLine offer{trimmed(line.substr(0, gap)),
                        gap == std::string::npos ? std::string() : trimmed(line.substr(gap)),
                        std::stoul(line.substr(id_at + id_mark.size()))};
        offers.push_back(offer);
    }
    return offers;
}

// The label of a job's level or class in an offer ("ID 1, Priorita 2, Trieda 3"): the one whose
// number is `value`, or "" when none is.
std::string label_of(const std::string& offer, std::int32_t value) {
    std::istringstream labels(offer.substr(offer.find(" --> ") + 5));
    std::string label;
    std::string number;
    labels >> label >> number;  // "ID 1,"
    while (labels >> label >> number) {
        if (std::stoi(number) == value) {
            return label;
        }
    }
    return "";
}

// A word of one offer line of the report, or "" when this line does not show it: what begins an
// offer ("offered") and a served job ("served"), what a refused offer says ("refused") and an
// empty dispatch ("empty"), and the labels of a job's level and class ("level", "class"), told
// apart by an offer whose level and class differ.
std::string word_of(const OfferLine& line, const TickRecord& tick, std::string_view what) {
    const std::string arrow = " --> ";
    if (what == "offered") {
        return line.offer.substr(0, line.offer.find(arrow));
    }
    if (what == "served") {
        return tick.served >= 0 ? line.dispatch.substr(0, line.dispatch.find(arrow)) : "";
    }
    if (what == "refused") {
        return tick.accepted ? "" : line.offer.substr(line.offer.rfind(arrow) + arrow.size());
    }
    if (what == "empty") {
        return tick.dispatched && tick.served < 0 ? line.dispatch : "";
    }
    if (tick.level == tick.class_number) {
        return "";
    }
    if (what == "level") {
        return label_of(line.offer, tick.level);
    }
    if (what == "class") {
        return label_of(line.offer, tick.class_number);
    }
    throw BadMark("no word of the report is called " + std::string(what));
}

// WHAT OPTIONS...: a word of the report that mlqlab writes for the scenario of the options.
std::string report_word(const Sources& sources, const std::vector<std::string>& words) {
    if (words.empty()) {
        throw BadMark("report-word needs what to find");
    }
    const std::vector<std::string> options(words.begin() + 1, words.end());
    std::vector<std::string> args;
    args.reserve(options.size());
    for (const std::string& option : options) {
        args.push_back("--" + option);
    }
    const Played played = play(options);
    for (const OfferLine& line : offer_lines(output_of(sources.mlqlab, args))) {
        std::string word = word_of(line, played.ticks.at(line.id), words.front());
        if (!word.empty()) {
            return word;
        }
    }
    throw BadMark("the report of that scenario shows no " + words.front());
}

}  // namespace

std::string report_words(const Sources& sources) {
    // Each word is found by its part in a line of the report, never by its spelling, so that
    // a meaning stays with the word the report writes for it.
    struct Gloss {
        std::vector<std::string> find;  // what report_word looks for, and in which scenario
        const char* meaning;
    };
    const std::vector<Gloss> glosses{
        {{"offered"}, "input: a job offered"},
        {{"served"}, "output: a job served"},
        {{"level"}, "priority: the job's level"},
        {{"class"}, "class: the job's class"},
        {{"refused"}, "the queue is full: the job is refused"},
        {{"empty", "ticks=1", "jobs=5"}, "the queue is empty: nothing to serve"},
    };
    std::string table = "| the report says | it means |\n|---|---|\n";
    for (const Gloss& gloss : glosses) {
        table += "| " + report_word(sources, gloss.find) + " | " + gloss.meaning + " |\n";
    }
    return table;
}

std::string fact(const Sources& sources, std::string_view key) {
    const std::vector<std::string> words = words_of(key);
    if (words.empty()) {
        throw BadMark("a fact without a name");
    }
    const std::string& name = words.front();
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (name == "cmake-minimum") {
        // The project's own cmake_minimum_required, which the suite holds every other to.
        const std::string text = file_text(sources.root + "/CMakeLists.txt");
        const std::string call = "cmake_minimum_required(VERSION ";
        const std::size_t at = text.find(call);
        if (at == std::string::npos) {
            throw BadMark("CMakeLists.txt states no cmake_minimum_required(VERSION ...)");
        }
        const std::size_t from = at + call.size();
        return text.substr(from, text.find_first_not_of("0123456789.", from) - from);
    }
    if (name == "startup-goal") {
        return trimmed(lines_of(file_text(sources.root + "/bench/startup-goal")).at(0));
    }
    if (name == "report-bytes") {
        return grouped(static_cast<std::int64_t>(
            file_text(sources.root + "/tests/expected_report.txt").size()));
    }
    if (name == "offer-padding" || name == "offer-width") {
        return offer_width(sources, rest, name == "offer-width");
    }
    if (name == "report-word") {
        return report_word(sources, rest);
    }
    const auto rule = rules().find(name);
    if (rule == rules().end()) {
        throw BadMark("no such fact: " + name);
    }
    Question q;
    std::vector<std::string> options;
    for (const std::string& word : rest) {
        if (word.find_first_not_of("-0123456789") == std::string::npos) {
            q.numbers.push_back(std::stoi(word));
        } else {
            options.push_back(word);
        }
    }
    const Played played = play(options);
    q.scenario = &played.options->scenario;
    q.ticks = &played.ticks;
    return rule->second(q);
}

}  // namespace mlq_doc
