// Makes the parts of the documents that state what the programs write or what a run did, and
// checks or rewrites them in place. A document marks each such part; the words around it are
// free, and only the marked part is made here:
//
//   <!-- begin: mlqlab OPTIONS -->      Markdown lines between this line and "<!-- end -->":
//   ...                                 what mlqlab writes with these options
//   <!-- end -->
//
//   ```console                          a shown command and its output: the lines after the
//   $ mlqlab ARGS [| head -n N]         command, to the fence, are what it writes (mlqsim or
//   ...                                 mlqlab, by name or by a path ending in it; "</dev/null"
//   ```                                 may stand before the pipe)
//
//   <!-- fact: NAME ARGS -->VALUE<!-- end -->    within a Markdown line: one fact of a run
//
//   .\" fact: NAME ARGS                 in a manual page: the next line, ".ds STRING VALUE",
//   .ds STRING VALUE                    holds the fact, and the text uses \*[STRING]
//
// A fact's ARGS are its numbers (a class, a level, a count) and mlqlab's options for the
// scenario it is about, mlqsim's run by default. In a mark, an option is written without its
// leading "--" ("table", "capacity=2"), since an HTML comment may not hold "--".
//
// Usage: mlq_doc_fragments --check|--update --root=DIR --mlqlab=PATH --mlqsim=PATH FILE...
// Each FILE is taken under DIR. --check prints each part that differs, with what it should
// read, and exits 1; --update rewrites the files whose parts differ. Exit 2: a bad mark.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lab.hpp"
#include "options.hpp"
#include "run_record.hpp"

extern char** environ;

namespace {

using mlq_doc::TickRecord;
using Ticks = std::vector<TickRecord>;

// A mark that cannot be made: named with its place, and the run stops with status 2.
struct BadMark : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Paths {
    std::string root;
    std::string mlqlab;
    std::string mlqsim;
};

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What `program` writes on standard output, run with `args`, standard input /dev/null, in a
// fixed environment and without a shell. It must exit 0.
std::string output_of(const std::string& program, const std::vector<std::string>& args) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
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
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::string path_variable = "PATH=/usr/bin:/bin";
    std::string locale_variable = "LC_ALL=C";
    char* environment[] = {path_variable.data(), locale_variable.data(), nullptr};
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                break;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }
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

// A shown command: "mlqlab ARGS", "build/sim/mlqsim </dev/null | head -n 5". Returns its output
// as lines, as far as the command shows it.
std::vector<std::string> command_output(const Paths& paths, std::string_view command) {
    std::vector<std::string> words = words_of(command);
    std::size_t keep = SIZE_MAX;
    if (words.size() >= 4 && words[words.size() - 4] == "|" && words[words.size() - 3] == "head" &&
        words[words.size() - 2] == "-n") {
        keep = std::stoul(words.back());
        words.resize(words.size() - 4);
    }
    if (!words.empty() && words.back() == "</dev/null") {
        words.pop_back();
    }
    if (words.empty()) {
        throw BadMark("no command");
    }
    const std::string& name = words.front();
    const auto names = [&name](std::string_view program) {
        return name == program ||
               (name.ends_with(program) && name[name.size() - program.size() - 1] == '/');
    };
    std::string program;
    if (names("mlqlab")) {
        program = paths.mlqlab;
    } else if (names("mlqsim") && words.size() == 1) {
        program = paths.mlqsim;
    } else {
        throw BadMark("not a command of mlqsim or mlqlab: " + std::string(command));
    }
    for (const std::string& word : words) {
        if (word.find_first_of("|<>&;$`'\"\\*?") != std::string::npos) {
            throw BadMark("a shell word that is not shown as run: " + word);
        }
    }
    std::vector<std::string> lines =
        lines_of(output_of(program, std::vector<std::string>(words.begin() + 1, words.end())));
    if (lines.size() > keep) {
        lines.resize(keep);
    }
    return lines;
}

// A command as a mark names it, "mlqlab figures capacity=2": mlqlab's options without their
// leading "--", which a comment may not hold.
std::string marked_command(std::string_view key) {
    std::vector<std::string> words = words_of(key);
    std::string command;
    for (std::size_t at = 0; at < words.size(); ++at) {
        command += (at == 0 ? "" : " ") + (at == 0 ? words[at] : "--" + words[at]);
    }
    return command;
}

// The facts. Each is worked out from the run that the recorder sees, which plays the scenario
// through mlqlab's own loop.

// "1, 4, 7 and 10", or with `last` ", ": "0, 2, 3".
std::string listed(const std::vector<std::string>& items, std::string_view last = " and ") {
    std::string text;
    for (std::size_t at = 0; at < items.size(); ++at) {
        text += (at == 0 ? "" : at + 1 == items.size() ? std::string(last) : ", ") + items[at];
    }
    return text;
}

std::string listed(const std::vector<std::int32_t>& numbers, std::string_view last = " and ") {
    std::vector<std::string> items;
    for (const std::int32_t number : numbers) {
        items.push_back(std::to_string(number));
    }
    return listed(items, last);
}

std::string pair(std::int32_t first, std::int32_t second) {
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

// "10,000": the limits as the README groups them.
std::string grouped(std::int32_t value) {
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

// One fact's scenario, its numbers and its recorded run.
struct Question {
    std::vector<std::int32_t> numbers;
    mlq::Scenario scenario;
    Ticks ticks;

    [[nodiscard]] std::int32_t number(std::size_t at) const {
        if (at >= numbers.size()) {
            throw BadMark("the fact needs " + std::to_string(at + 1) + " numbers");
        }
        return numbers[at];
    }
    [[nodiscard]] const TickRecord& tick(std::int32_t number) const {
        return ticks.at(static_cast<std::size_t>(number));
    }
    [[nodiscard]] std::int32_t class_of_job(std::int32_t job) const {
        return tick(job).class_number;
    }
};

std::vector<std::int32_t> queue_after(const TickRecord& tick, std::int32_t c, std::int32_t l) {
    for (const mlq_doc::QueueRecord& queue : tick.queues) {
        if (queue.class_number == c && queue.level == l) {
            return queue.jobs;
        }
    }
    return {};
}

std::vector<std::int32_t> queued_at_end(const Question& q, std::int32_t class_number) {
    std::vector<std::int32_t> jobs;
    for (const mlq_doc::QueueRecord& queue : q.ticks.back().queues) {
        if (queue.class_number == class_number) {
            jobs.insert(jobs.end(), queue.jobs.begin(), queue.jobs.end());
        }
    }
    return jobs;
}

// The ticks that refused their job, of one class or of any (0).
std::vector<std::int32_t> refused(const Question& q, std::int32_t class_number) {
    std::vector<std::int32_t> found;
    for (const TickRecord& tick : q.ticks) {
        if (!tick.accepted && (class_number == 0 || tick.class_number == class_number)) {
            found.push_back(tick.tick);
        }
    }
    return found;
}

std::int32_t first_refusal(const Question& q, std::int32_t class_number) {
    const std::vector<std::int32_t> ticks = refused(q, class_number);
    if (ticks.empty()) {
        throw BadMark("no job of class " + std::to_string(class_number) + " is refused");
    }
    return ticks.front();
}

// The jobs served, in order, of one class or of any (0).
std::vector<std::int32_t> served(const Question& q, std::int32_t class_number) {
    std::vector<std::int32_t> order;
    for (const TickRecord& tick : q.ticks) {
        if (tick.served >= 0 &&
            (class_number == 0 || q.class_of_job(tick.served) == class_number)) {
            order.push_back(tick.served);
        }
    }
    return order;
}

std::string never_or_times(std::size_t count, std::string_view verb) {
    return count == 0 ? "never " + std::string(verb)
                      : std::string(verb) + " " + std::to_string(count) + " times";
}

using FactRule = std::function<std::string(const Question&)>;

const std::map<std::string, FactRule, std::less<>>& fact_rules() {
    static const std::map<std::string, FactRule, std::less<>> rules{
        // The scenario itself.
        {"ticks", [](const Question& q) { return std::to_string(q.scenario.tick_count); }},
        {"last-tick", [](const Question& q) { return std::to_string(q.ticks.back().tick); }},
        {"capacity", [](const Question& q) { return std::to_string(q.scenario.capacity); }},
        {"levels", [](const Question& q) { return std::to_string(q.scenario.level_count); }},
        {"serve-every", [](const Question& q) { return std::to_string(q.scenario.serve_every); }},
        // What was served: "never served" or "served 3 times" (CLASS, 0 for any).
        {"service",
         [](const Question& q) { return never_or_times(served(q, q.number(0)).size(), "served"); }},
        {"served-count",
         [](const Question& q) { return std::to_string(served(q, q.number(0)).size()); }},
        {"served-order", [](const Question& q) { return listed(served(q, q.number(0)), ", "); }},
        // The levels of the first COUNT jobs served, "1, 2, 3".
        {"served-levels",
         [](const Question& q) {
             std::vector<std::int32_t> levels;
             for (const std::int32_t job : served(q, 0)) {
                 if (levels.size() < static_cast<std::size_t>(q.number(0))) {
                     levels.push_back(q.tick(job).level);
                 }
             }
             return listed(levels, ", ");
         }},
        // The dispatcher state after each of the first COUNT services, "(1, 1), (1, 2)".
        {"service-states",
         [](const Question& q) {
             std::vector<std::string> states;
             for (const TickRecord& tick : q.ticks) {
                 if (tick.served >= 0 && states.size() < static_cast<std::size_t>(q.number(0))) {
                     states.push_back(pair(tick.last_class, tick.last_level));
                 }
             }
             return listed(states, ", ");
         }},
        // Every state that a service leaves, "(1, 1) or (2, 1)".
        {"states-after-service",
         [](const Question& q) {
             std::set<std::pair<std::int32_t, std::int32_t>> states;
             for (const TickRecord& tick : q.ticks) {
                 if (tick.served >= 0) {
                     states.insert({tick.last_class, tick.last_level});
                 }
             }
             std::vector<std::string> items;
             for (const auto& [c, l] : states) {
                 items.push_back(pair(c, l));
             }
             return listed(items, " or ");
         }},
        // Of the serving ticks, the share that served CLASS: "half", or "3 of 15".
        {"service-share",
         [](const Question& q) {
             const auto serving = static_cast<std::size_t>(
                 std::count_if(q.ticks.begin(), q.ticks.end(),
                               [](const TickRecord& tick) { return tick.dispatched; }));
             const std::size_t of_class = served(q, q.number(0)).size();
             return 2 * of_class == serving
                        ? std::string("half")
                        : std::to_string(of_class) + " of " + std::to_string(serving);
         }},
        // The waits of CLASS's served jobs, in the order served.
        {"waits",
         [](const Question& q) {
             std::vector<std::int32_t> waits;
             for (const TickRecord& tick : q.ticks) {
                 if (tick.served >= 0 && q.class_of_job(tick.served) == q.number(0)) {
                     waits.push_back(tick.tick - tick.served);
                 }
             }
             return listed(waits, ", ");
         }},
        // A dispatch that found every queue empty: "never" or "3 times".
        {"empty-dispatches",
         [](const Question& q) {
             const auto count = static_cast<std::size_t>(std::count_if(
                 q.ticks.begin(), q.ticks.end(),
                 [](const TickRecord& tick) { return tick.dispatched && tick.served < 0; }));
             return count == 0 ? std::string("never") : std::to_string(count) + " times";
         }},
        // What CLASS still holds when the run ends, its oldest job and how long it waited.
        {"queued-at-end", [](const Question& q) { return listed(queued_at_end(q, q.number(0))); }},
        {"queued-at-end-count",
         [](const Question& q) { return std::to_string(queued_at_end(q, q.number(0)).size()); }},
        {"oldest-at-end",
         [](const Question& q) {
             const std::vector<std::int32_t> jobs = queued_at_end(q, q.number(0));
             if (jobs.empty()) {
                 throw BadMark("class " + std::to_string(q.number(0)) + " ends empty");
             }
             return std::to_string(*std::min_element(jobs.begin(), jobs.end()));
         }},
        {"oldest-wait-at-end",
         [](const Question& q) {
             const std::vector<std::int32_t> jobs = queued_at_end(q, q.number(0));
             if (jobs.empty()) {
                 throw BadMark("class " + std::to_string(q.number(0)) + " ends empty");
             }
             return std::to_string(q.ticks.back().tick -
                                   *std::min_element(jobs.begin(), jobs.end()));
         }},
        // The refusals of CLASS (0 for any): their ticks, how many, the first, its job's kind.
        {"refused-ticks", [](const Question& q) { return listed(refused(q, q.number(0)), ", "); }},
        {"refused-count",
         [](const Question& q) { return std::to_string(refused(q, q.number(0)).size()); }},
        {"first-refusal",
         [](const Question& q) { return std::to_string(first_refusal(q, q.number(0))); }},
        {"first-refused-kind",
         [](const Question& q) {
             return std::to_string(q.tick(first_refusal(q, q.number(0))).kind);
         }},
        // At CLASS's first refusal: what queue (CLASS, LEVEL) held before that tick, how many it
        // holds after it, the job served on it, and the next job of CLASS accepted after it.
        {"held-before-first-refusal",
         [](const Question& q) {
             const std::int32_t tick = first_refusal(q, q.number(0));
             return tick == 0 ? std::string()
                              : listed(queue_after(q.tick(tick - 1), q.number(0), q.number(1)));
         }},
        {"held-after-first-refusal",
         [](const Question& q) {
             return std::to_string(
                 queue_after(q.tick(first_refusal(q, q.number(0))), q.number(0), q.number(1))
                     .size());
         }},
        {"served-at-first-refusal",
         [](const Question& q) {
             return mlq_doc::served_text(q.tick(first_refusal(q, q.number(0))));
         }},
        {"accepted-after-first-refusal",
         [](const Question& q) {
             for (auto at = static_cast<std::size_t>(first_refusal(q, q.number(0))) + 1;
                  at < q.ticks.size(); ++at) {
                 if (q.ticks[at].class_number == q.number(0) && q.ticks[at].accepted) {
                     return "job " + std::to_string(q.ticks[at].job);
                 }
             }
             return std::string("none");
         }},
        // The queues that ever hold a job, and the classes whose queues fill, in the order they
        // first do ("3 and 2").
        {"queues-ever-held",
         [](const Question& q) {
             std::set<std::pair<std::int32_t, std::int32_t>> held;
             for (const TickRecord& tick : q.ticks) {
                 for (const mlq_doc::QueueRecord& queue : tick.queues) {
                     if (!queue.jobs.empty()) {
                         held.insert({queue.class_number, queue.level});
                     }
                 }
             }
             return std::to_string(held.size());
         }},
        {"classes-filled",
         [](const Question& q) {
             std::vector<std::int32_t> classes;
             for (const TickRecord& tick : q.ticks) {
                 for (const mlq_doc::QueueRecord& queue : tick.queues) {
                     if (std::cmp_equal(queue.jobs.size(), q.scenario.capacity) &&
                         std::find(classes.begin(), classes.end(), queue.class_number) ==
                             classes.end()) {
                         classes.push_back(queue.class_number);
                     }
                 }
             }
             return listed(classes);
         }},
        // mlqlab's limits.
        {"tick-limit", [](const Question&) { return std::to_string(mlq::tick_limit); }},
        {"tick-limit-grouped", [](const Question&) { return grouped(mlq::tick_limit); }},
        {"level-limit", [](const Question&) { return std::to_string(mlq::level_limit); }},
        {"job-list-limit", [](const Question&) { return std::to_string(mlq::job_list_limit); }},
        {"job-list-limit-grouped", [](const Question&) { return grouped(mlq::job_list_limit); }},
        {"picture-job-limit",
         [](const Question&) { return std::to_string(mlq::picture_job_limit); }},
    };
    return rules;
}

// The offer of job `id` in mlqsim's report, tests/expected_report.txt: the spaces that follow
// it, or with `width` the characters of its line up to the served job, counting the newline
// that begins it.
std::int32_t offer_width(const Paths& paths, std::int32_t id, bool width) {
    std::ifstream file(paths.root + "/tests/expected_report.txt", std::ios::binary);
    const std::string start = " VSTUP --> ID " + std::to_string(id) + ",";
    for (std::string line; std::getline(file, line);) {
        if (!line.starts_with(start)) {
            continue;
        }
        std::size_t end = std::min(line.find("VYSTUP"), line.find("Fronta je prazdna"));
        end = std::min(end, line.size());
        const std::size_t text_end = line.find_last_not_of(' ', end == 0 ? 0 : end - 1) + 1;
        return static_cast<std::int32_t>(width ? end + 1 : end - text_end);
    }
    throw BadMark("tests/expected_report.txt offers no job " + std::to_string(id));
}

std::string trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return "";
    }
    return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

// A word of the report that mlqlab writes for the scenario of `words` (WHAT, then mlqlab's
// options): what begins an offer ("offered") and a served job ("served"), what a refused offer
// says ("refused") and an empty dispatch ("empty"), and the labels of a job's level and class
// ("level", "class"), told apart by the first offer whose level and class differ.
std::string report_word(const Paths& paths, std::vector<std::string> words) {
    if (words.empty()) {
        throw BadMark("report-word needs what to find");
    }
    const std::string what = words.front();
    words.erase(words.begin());
    for (std::string& word : words) {
        word = "--" + word;
    }
    const std::string report = output_of(paths.mlqlab, words);
    std::vector<const char*> options{"mlqlab"};
    for (const std::string& word : words) {
        options.push_back(word.c_str());
    }
    auto parsed = std::make_unique<mlq::LabOptions>();
    if (!mlq::parse_options(static_cast<int>(options.size()), options.data(), parsed.get(),
                            stderr)) {
        throw BadMark("bad options for report-word");
    }
    const Ticks ticks = mlq_doc::record(parsed->scenario);
    const std::string arrow = " --> ";
    for (const std::string& line : lines_of(report)) {
        const std::size_t id_at = line.find(arrow + "ID ");
        if (id_at == std::string::npos) {
            continue;
        }
        // The offer, then its padding, then the served job or the empty dispatch, if any.
        const std::size_t served_at = line.find(arrow + "ID ", id_at + 1);
        const std::size_t offer_end =
            served_at == std::string::npos ? line.size() : line.rfind(' ', served_at - 1);
        const std::string offer = trimmed(line.substr(0, offer_end));
        if (what == "offered") {
            return trimmed(line.substr(0, id_at));
        }
        if (what == "served" && served_at != std::string::npos) {
            return trimmed(line.substr(offer_end, served_at - offer_end));
        }
        const std::size_t id = std::stoul(line.substr(id_at + arrow.size() + 3));
        const TickRecord& tick = ticks.at(id);
        if (what == "refused" && !tick.accepted) {
            const std::size_t last = offer.rfind(arrow);
            return trimmed(offer.substr(last + arrow.size()));
        }
        if (what == "empty" && tick.dispatched && tick.served < 0) {
            // The offer's padding, a run of spaces, comes before the dispatch's words.
            const std::size_t gap = trimmed(line).empty() ? std::string::npos : line.rfind("  ");
            if (gap != std::string::npos) {
                return trimmed(line.substr(gap));
            }
        }
        if ((what == "level" || what == "class") && tick.level != tick.class_number) {
            // "ID 1, Priorita 2, Trieda 3": each label is followed by its number.
            std::istringstream labels(offer.substr(id_at + arrow.size()));
            std::string label;
            std::string number;
            labels >> label >> number;  // "ID 1,"
            while (labels >> label >> number) {
                const std::int32_t value = std::stoi(number);
                if (value == (what == "level" ? tick.level : tick.class_number)) {
                    return label;
                }
            }
        }
    }
    throw BadMark("the report of that scenario has no " + what);
}

// "NAME 3 2 --capacity=2": the fact, worked out. The start-up goal is read from its file.
std::string fact(const Paths& paths, std::string_view key) {
    std::vector<std::string> words = words_of(key);
    if (words.empty()) {
        throw BadMark("a fact without a name");
    }
    if (words.front() == "startup-goal") {
        std::ifstream file(paths.root + "/bench/startup-goal");
        std::string goal;
        if (!std::getline(file, goal) || goal.empty()) {
            throw BadMark("cannot read bench/startup-goal");
        }
        return goal;
    }
    if (words.front() == "offer-padding" || words.front() == "offer-width") {
        if (words.size() != 2) {
            throw BadMark(words.front() + " needs the ID of one job");
        }
        return std::to_string(
            offer_width(paths, std::stoi(words[1]), words.front() == "offer-width"));
    }
    if (words.front() == "report-bytes") {
        std::ifstream file(paths.root + "/tests/expected_report.txt", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (text.str().empty()) {
            throw BadMark("cannot read tests/expected_report.txt");
        }
        return grouped(static_cast<std::int32_t>(text.str().size()));
    }
    if (words.front() == "report-word") {
        return report_word(paths, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    const auto rule = fact_rules().find(words.front());
    if (rule == fact_rules().end()) {
        throw BadMark("no such fact: " + words.front());
    }
    Question q;
    std::vector<const char*> options{"mlqlab"};
    for (std::size_t at = 1; at < words.size(); ++at) {
        if (words[at].find_first_not_of("-0123456789") == std::string::npos) {
            q.numbers.push_back(std::stoi(words[at]));
        } else {
            words[at] = "--" + words[at];
            options.push_back(words[at].c_str());
        }
    }
    auto parsed = std::make_unique<mlq::LabOptions>();
    if (!mlq::parse_options(static_cast<int>(options.size()), options.data(), parsed.get(),
                            stderr)) {
        throw BadMark("bad options in the fact: " + std::string(key));
    }
    q.scenario = parsed->scenario;
    q.ticks = mlq_doc::record(q.scenario);
    if (q.ticks.empty()) {
        throw BadMark("out of memory");
    }
    return rule->second(q);
}

// One document, its marked parts made anew. Each part that differs is told on `report`.
std::string remade(const Paths& paths, const std::string& name, const std::string& text,
                   std::ostream& report) {
    const std::vector<std::string> lines = lines_of(text);
    std::string out;
    const auto differs = [&](std::size_t line, std::string_view key, const std::string& now,
                             const std::string& want) {
        if (now != want) {
            report << name << ":" << line + 1 << ": " << key << "\n  reads:\n"
                   << now << "\n  should read:\n"
                   << want << "\n";
        }
    };
    const auto join = [](const std::vector<std::string>& part) {
        std::string joined;
        for (const std::string& line : part) {
            joined += line + "\n";
        }
        return joined;
    };
    const std::string block_begin = "<!-- begin: ";
    const std::string roff_fact = R"(.\" fact: )";
    const std::string inline_fact = "<!-- fact: ";
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        const auto where = [&](const std::string& what) {
            return BadMark(name + ":" + std::to_string(at + 1) + ": " + what);
        };
        try {
            if (line.starts_with(block_begin) && line.ends_with(" -->")) {
                const std::string key =
                    line.substr(block_begin.size(), line.size() - block_begin.size() - 4);
                std::size_t end = at + 1;
                while (end < lines.size() && lines[end] != "<!-- end -->") {
                    ++end;
                }
                if (end == lines.size()) {
                    throw BadMark("no \"<!-- end -->\" after " + line);
                }
                const std::string now = join(
                    std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                             lines.begin() + static_cast<std::ptrdiff_t>(end)));
                const std::string want = join(command_output(paths, marked_command(key)));
                differs(at, key, now, want);
                out += line + "\n" + want + lines[end] + "\n";
                at = end;
                continue;
            }
            if (line == "```console" && at + 1 < lines.size() && lines[at + 1].starts_with("$ ")) {
                const std::string key = lines[at + 1].substr(2);
                std::size_t end = at + 2;
                while (end < lines.size() && !lines[end].starts_with("```")) {
                    ++end;
                }
                if (end == lines.size()) {
                    throw BadMark("an unclosed code block");
                }
                const std::string now = join(
                    std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at) + 2,
                                             lines.begin() + static_cast<std::ptrdiff_t>(end)));
                const std::string want = join(command_output(paths, key));
                differs(at + 1, key, now, want);
                out += line + "\n" + lines[at + 1] + "\n" + want + lines[end] + "\n";
                at = end;
                continue;
            }
            if (line.starts_with(roff_fact)) {
                const std::string key = line.substr(roff_fact.size());
                if (at + 1 == lines.size() || !lines[at + 1].starts_with(".ds ")) {
                    throw BadMark("no \".ds STRING VALUE\" line after " + line);
                }
                const std::string& string_line = lines[at + 1];
                const std::size_t value_at = string_line.find(' ', 4);
                const std::string head = string_line.substr(0, value_at);
                const std::string now =
                    value_at == std::string::npos ? "" : string_line.substr(value_at + 1);
                const std::string want = fact(paths, key);
                differs(at, key, now, want);
                out += line + "\n" + head + " " + want + "\n";
                ++at;
                continue;
            }
            // In Markdown a line that begins with a comment ends the paragraph before it.
            if (line.find_first_not_of(' ') == line.find(inline_fact) &&
                line.find(inline_fact) != std::string::npos) {
                throw BadMark("a fact at the start of a line, which would end its paragraph");
            }
            std::string made;
            std::size_t from = 0;
            for (std::size_t mark; (mark = line.find(inline_fact, from)) != std::string::npos;) {
                const std::size_t key_end = line.find(" -->", mark);
                const std::size_t value_end =
                    key_end == std::string::npos ? key_end : line.find("<!-- end -->", key_end);
                if (value_end == std::string::npos) {
                    throw BadMark("a fact not closed by \"<!-- end -->\" on its line");
                }
                const std::string key =
                    line.substr(mark + inline_fact.size(), key_end - mark - inline_fact.size());
                const std::string now = line.substr(key_end + 4, value_end - key_end - 4);
                const std::string want = fact(paths, key);
                differs(at, key, now, want);
                made += line.substr(from, key_end + 4 - from) + want + "<!-- end -->";
                from = value_end + std::strlen("<!-- end -->");
            }
            out += made + line.substr(from) + "\n";
        } catch (const BadMark& error) {
            throw where(error.what());
        } catch (const std::out_of_range&) {
            throw BadMark("a fact about a tick or job the run does not have");
        } catch (const std::invalid_argument&) {
            throw BadMark("a number that is not one");
        }
    }
    return out;
}

int run(int argc, char** argv) {
    Paths paths;
    bool update = false;
    bool check = false;
    std::vector<std::string> files;
    for (int at = 1; at < argc; ++at) {
        const std::string_view arg = argv[at];
        const auto value = [&](std::string_view option, std::string& into) {
            if (arg.starts_with(option)) {
                into = arg.substr(option.size());
                return true;
            }
            return false;
        };
        if (arg == "--update") {
            update = true;
        } else if (arg == "--check") {
            check = true;
        } else if (!value("--root=", paths.root) && !value("--mlqlab=", paths.mlqlab) &&
                   !value("--mlqsim=", paths.mlqsim)) {
            files.emplace_back(arg);
        }
    }
    if (update == check || paths.root.empty() || paths.mlqlab.empty() || paths.mlqsim.empty() ||
        files.empty()) {
        std::fputs(
            "usage: mlq_doc_fragments --check|--update --root=DIR --mlqlab=PATH "
            "--mlqsim=PATH FILE...\n",
            stderr);
        return 2;
    }
    bool all_same = true;
    for (const std::string& name : files) {
        const std::string path = paths.root + "/" + name;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "mlq_doc_fragments: cannot read %s\n", path.c_str());
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::ostringstream report;
        const std::string made = remade(paths, name, text.str(), report);
        if (made == text.str()) {
            continue;
        }
        all_same = false;
        if (check) {
            std::fputs(report.str().c_str(), stdout);
            std::printf("%s is out of date: cmake --build BUILD --target docs-update remakes it\n",
                        name.c_str());
            continue;
        }
        // Written beside the document under another name and renamed into place.
        const std::string temporary = path + ".update";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << made;
            if (!out.flush()) {
                std::fprintf(stderr, "mlq_doc_fragments: cannot write %s\n", temporary.c_str());
                std::remove(temporary.c_str());
                return 2;
            }
        }
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "mlq_doc_fragments: cannot replace %s\n", path.c_str());
            std::remove(temporary.c_str());
            return 2;
        }
        std::printf("updated %s\n", name.c_str());
    }
    return check && !all_same ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const BadMark& error) {
        std::fprintf(stderr, "mlq_doc_fragments: %s\n", error.what());
        return 2;
    }
}
