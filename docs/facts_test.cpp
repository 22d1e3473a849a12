// The sentences of the README, the manual pages and docs/run.md that state a fact the library
// can tell: the routing of each kind, and what happened in a run. Each sentence is found in its
// document by a pattern, and the numbers and words it states are made anew here from the
// library's routing tables or from the run as mlqlab plays it. A sentence that is reworded must
// be found here again, so that none drifts from the library unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <mlq/tiers.hpp>

#include "lab.hpp"
#include "options.hpp"
#include "run_record.hpp"
#include "support.hpp"

namespace {

using mlq_doc::TickRecord;
using Ticks = std::vector<TickRecord>;

// A document's text with every run of spaces and line breaks made one space, and the manual
// pages' escapes for a hyphen undone, so that a sentence reads the same however it is wrapped.
std::string document(const std::string& path) {
    // A manual page writes an option as "\-\-ticks"; after this step the text reads "--ticks", so
    // one pattern style serves for pages and Markdown alike.
    std::string text = std::regex_replace(mlq_test::read_file(path), std::regex(R"(\\-)"), "-");
    // Patterns can then use single spaces throughout. The dot of an ECMAScript pattern does not
    // match a line break, so this step is also what lets ".*" run on past the end of a source
    // line. Paragraph breaks are lost too, so a pattern has to name the text where it stops.
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The file is read on the first call and kept for the rest of the program. The reference matters:
// a std::smatch holds iterators into the searched string, so that string must outlive the match.
const std::string& readme() {
    static const std::string text = document(MLQ_README);
    return text;
}

// The index is the number itself, so 0 gives "no" and 20 gives "twenty". From 21 on the digits are
// used.
std::string number_word(std::size_t n) {
    static const std::vector<std::string> words{
        "no",       "one",     "two",     "three",     "four",     "five",     "six",
        "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",   "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    return n < words.size() ? words[n] : std::to_string(n);
}

std::string capitalised(std::string word) {
    // std::toupper is defined only for values of unsigned char and EOF, hence the inner cast. A
    // word that starts with a digit, such as "21" from number_word, comes back unchanged.
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

// "1, 4, 7 and 10", or with `last` ", ": "0, 2, 3".
std::string listed(const std::vector<std::int32_t>& numbers, std::string_view last = " and ") {
    std::string text;
    for (std::size_t at = 0; at < numbers.size(); ++at) {
        // The separator is chosen before each number: nothing before the first, `last` before the
        // final one, a comma otherwise. The first test comes first so that a single number, which
        // is also the final one, gets no separator. An empty list gives an empty string.
        text += (at == 0                    ? ""
                 : at + 1 == numbers.size() ? std::string(last)
                                            : ", ") +
                std::to_string(numbers[at]);
    }
    return text;
}

// Reads the record of the last tick, so `ticks` must not be empty. The jobs of a class with
// several levels are joined queue by queue, not sorted by job number.
std::vector<std::int32_t> queued_at_end(const Ticks& ticks, std::int32_t class_number) {
    std::vector<std::int32_t> jobs;
    for (const mlq_doc::QueueRecord& queue : ticks.back().queues) {
        if (queue.class_number == class_number) {
            jobs.insert(jobs.end(), queue.jobs.begin(), queue.jobs.end());
        }
    }
    return jobs;
}

// An empty result means either that the queue held nothing after the tick or that the tick has no
// record of such a queue.
std::vector<std::int32_t> queue_after(const TickRecord& tick, std::int32_t c, std::int32_t l) {
    for (const mlq_doc::QueueRecord& queue : tick.queues) {
        if (queue.class_number == c && queue.level == l) {
            return queue.jobs;
        }
    }
    return {};
}

// The ticks of the run that refused their job, of one class or of any (0).
std::vector<std::int32_t> refused(const Ticks& ticks, std::int32_t class_number = 0) {
    // Tick numbers are collected, yet callers compare them with job numbers too. That works
    // because one job comes on each tick and bears that tick's number.
    std::vector<std::int32_t> found;
    for (const TickRecord& tick : ticks) {
        if (!tick.accepted && (class_number == 0 || tick.class_number == class_number)) {
            found.push_back(tick.tick);
        }
    }
    return found;
}

std::vector<std::int32_t> served(const Ticks& ticks) {
    std::vector<std::int32_t> order;
    for (const TickRecord& tick : ticks) {
        // A negative `served` marks a tick on which no job left, whether or not a dispatch was
        // tried.
        if (tick.served >= 0) {
            order.push_back(tick.served);
        }
    }
    return order;
}

// The waits of the jobs of a class that were served, in the order they were served.
std::vector<std::int32_t> waits(const Ticks& ticks, std::int32_t class_number) {
    std::vector<std::int32_t> found;
    for (const TickRecord& tick : ticks) {
        // A job's number is the index of the tick that brought it, so the job's class is looked up
        // in that earlier record. A number outside the run makes at() throw instead of reading
        // past the end.
        if (tick.served >= 0 &&
            ticks.at(static_cast<std::size_t>(tick.served)).class_number == class_number) {
            // The job's number is its arrival tick: job 4 served on tick 9 has waited 5 ticks.
            found.push_back(tick.tick - tick.served);
        }
    }
    return found;
}

// An empty run gives false, so "class 3 is never served" would hold for it without proof. The test
// checks that run() is not empty before it asks.
bool any_served_of_class(const Ticks& ticks, std::int32_t class_number) {
    return std::any_of(ticks.begin(), ticks.end(), [&](const TickRecord& tick) {
        return tick.served >= 0 &&
               ticks.at(static_cast<std::size_t>(tick.served)).class_number == class_number;
    });
}

// Used both for the dispatcher's state and for a route's class and level, which are compared as
// text in this form.
std::string pair(std::int32_t first, std::int32_t second) {
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

// The run is played once and shared by the sentences about it. An empty result is taken by the
// test as a lack of memory.
const Ticks& run() {
    static const Ticks ticks = mlq_doc::record_run();
    return ticks;
}

// The scenario only points at the jobs, so the vector, taken by value, has to live until record()
// returns. Three levels and a dispatch every 2 ticks are the same for all the lab runs here;
// capacity, jobs and length vary.
Ticks lab_run(std::int32_t capacity, std::vector<mlq::JobSpec> jobs, std::int32_t ticks = 30) {
    const mlq::Scenario scenario{capacity, 3,           ticks,
                                 2,        jobs.data(), static_cast<std::int32_t>(jobs.size())};
    return mlq_doc::record(scenario);
}

// The lab's scenarios that the README and mlqlab(1) tell: a class with jobs on all three
// levels, queues of two jobs, and the mix in which class 3 is served at last.
Ticks round_robin_run() {
    // The job list is repeated over the ticks and each item names its class and level directly, so
    // job 0 goes to level 1, job 1 to level 2, job 2 to level 3 and job 3 to level 1 again.
    return lab_run(4, {{-1, 1, 1}, {-1, 1, 2}, {-1, 1, 3}});
}
Ticks capacity_two_run() {
    return lab_run(2, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
}
// One item in four is of kind 1 and three are of kind 2, so the 60 ticks bring 15 jobs of kind 1
// and 45 of kind 2.
Ticks mix_run() {
    return lab_run(4, {{1, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}}, 60);
}

// The levels from which the first `count` jobs of `ticks` were served, "1, 2, 3".
std::string served_levels(const Ticks& ticks, std::size_t count) {
    std::vector<std::int32_t> levels;
    for (const TickRecord& tick : ticks) {
        // The level is read from the tick that brought the job, not from the tick that served it.
        // Once `count` levels are found the remaining ticks add nothing; a run with fewer services
        // gives a shorter list.
        if (tick.served >= 0 && levels.size() < count) {
            levels.push_back(ticks.at(static_cast<std::size_t>(tick.served)).level);
        }
    }
    return listed(levels, ", ");
}

// mlqlab's limits as a document writes a number: "10000", or with `grouped` "10,000" (the
// limits are below a million).
std::string limit(std::int32_t value, bool grouped = false) {
    if (!grouped || value < 1000) {
        return std::to_string(value);
    }
    // The remainder loses its leading zeros in to_string, so they are put back: 10000 leaves "0",
    // which is padded with two zeros to give "10,000".
    const std::string thousands = std::to_string(value % 1000);
    return std::to_string(value / 1000) + "," + std::string(3 - thousands.size(), '0') + thousands;
}

// One sentence: where it is, the pattern that finds it, and what its groups must read, made
// from the library. A sentence that states no number has no groups, and `holds` says whether
// the run bears it out.
struct Fact {
    std::string_view name;
    // A function rather than a string, so that building the table of facts reads no document; the
    // file is read when a test first asks for it.
    const std::string& (*text)();
    // An ECMAScript pattern with one capturing group for each value to compare, in the order
    // `groups` returns them. Brackets needed only for repetition must be written (?:...), or they
    // would add a value.
    std::string pattern;
    // Called inside the test, after the run is known not to be empty, so it may use front() and
    // back() on the run's ticks.
    std::function<std::vector<std::string>()> groups;
};

// GoogleTest finds this overload through the namespace of Fact and prints the name in place of the
// object's bytes.
void PrintTo(const Fact& fact, std::ostream* out) {
    *out << fact.name;
}

const std::string& run_md() {
    static const std::string text = document(MLQ_RUN_TABLE);
    return text;
}
// The path is made by joining adjacent string literals, so MLQ_MAN_DIR must expand to a literal
// and not to a variable.
const std::string& mlqsim_page() {
    static const std::string text = document(MLQ_MAN_DIR "/mlqsim.1.in");
    return text;
}
const std::string& mlqlab_page() {
    static const std::string text = document(MLQ_MAN_DIR "/mlqlab.1.in");
    return text;
}

// A sentence without numbers: it must be there, and true.
std::function<std::vector<std::string>()> holds(const std::function<bool()>& fact) {
    return
        [fact] { return fact() ? std::vector<std::string>{} : std::vector<std::string>{"false"}; };
}

class DocumentFact : public testing::TestWithParam<Fact> {};

// Finds the sentence, collects what its groups captured and compares that with the values made
// from the library. Text outside the groups is held only by the pattern, so a number that should
// follow the library has to be inside a group.
TEST_P(DocumentFact, StatesWhatTheLibraryDoes) {
    const Fact& fact = GetParam();
    // Must come before the call of groups(), since many of those functions take the first or last
    // element of the run. ASSERT leaves the test at once.
    ASSERT_FALSE(run().empty()) << "out of memory";
    std::smatch match;
    ASSERT_TRUE(std::regex_search(fact.text(), match, std::regex(fact.pattern)))
        << "the sentence is no longer there: " << fact.pattern;
    std::vector<std::string> stated;
    // Group 0 is the whole match, so the stated values start at 1.
    for (std::size_t group = 1; group < match.size(); ++group) {
        stated.push_back(match[group].str());
    }
    EXPECT_EQ(stated, fact.groups()) << "in: " << match[0].str();
}

// Long patterns are split into adjacent raw strings, which are joined with nothing between them.
// The space at the end of a piece is therefore part of the sentence and must stay.
INSTANTIATE_TEST_SUITE_P(
    Sentences, DocumentFact,
    testing::Values(
        // docs/run.md
        Fact{"RunClassThreeNeverServed", run_md, R"(\*\*Class 3 is never served\.\*\*)",
             holds([] { return !any_served_of_class(run(), 3); })},
        Fact{"RunClassThreeKeepsItsJobs", run_md, "Class 3 keeps the jobs (.+?) to the end",
             [] { return std::vector<std::string>{listed(queued_at_end(run(), 3))}; }},
        Fact{"RunClassThreeFullThenRefuses", run_md,
             R"(Class 3 level 2 is full once it holds jobs (.+?), so from tick (\d+) on, every )"
             R"(job of kind 2 \(ticks ([0-9, ]+)\) is refused)",
             [] {
                 // The first refusal in class 3 gives the tick from which the queue is full. A
                 // refused job changes nothing in the queue, and class 3 loses none to a service,
                 // so the record of that same tick shows the jobs that filled it.
                 const std::vector<std::int32_t> refusals = refused(run(), 3);
                 return std::vector<std::string>{
                     listed(
                         queue_after(run().at(static_cast<std::size_t>(refusals.front())), 3, 2)),
                     std::to_string(refusals.front()), listed(refusals, ", ")};
             }},
        Fact{"RunClassTwoFillsAndRefuses", run_md,
             R"(it fills with jobs (.+?), and the job of tick (\d+) is refused just before job )"
             R"((\d+) leaves on that same tick, which makes room for job (\d+))",
             [] {
                 // The tick's number doubles as the index into the run, here and in the lines
                 // below.
                 const auto tick = static_cast<std::size_t>(refused(run(), 2).front());
                 std::int32_t next = -1;
                 // The search starts on the tick after the refusal, because the place is freed
                 // only once the refused job has been turned away. It stops at the first accepted
                 // job of class 2; if there were none, "-1" would be compared and fail.
                 for (std::size_t later = tick + 1; later < run().size() && next < 0; ++later) {
                     if (run()[later].class_number == 2 && run()[later].accepted) {
                         next = run()[later].job;
                     }
                 }
                 // The full queue is read one tick earlier, since the record of the refusal's own
                 // tick is already without the job served on it.
                 return std::vector<std::string>{
                     listed(queue_after(run().at(tick - 1), 2, 1)), std::to_string(tick),
                     std::to_string(run()[tick].served), std::to_string(next)};
             }},
        Fact{"RunStatesAfterAService", run_md,
             R"(So the state after a service is always \((\d), (\d)\) or \((\d), (\d)\)\.)",
             [] {
                 // The set drops repeats and sorts by class, then level, so the document must name
                 // the states in that order. Two states fill the four groups; a third would add
                 // two values and fail the comparison.
                 std::set<std::pair<std::int32_t, std::int32_t>> states;
                 for (const TickRecord& tick : run()) {
                     if (tick.served >= 0) {
                         states.insert({tick.last_class, tick.last_level});
                     }
                 }
                 std::vector<std::string> groups;
                 for (const auto& [c, l] : states) {
                     groups.push_back(std::to_string(c));
                     groups.push_back(std::to_string(l));
                 }
                 return groups;
             }},
        Fact{"RunQueuesThatHoldAJob", run_md, R"(Below, the (\w+) queues that ever hold a job)",
             [] {
                 // A queue counts once however many ticks it holds jobs on. Queues that stay empty
                 // are recorded as well, so they are skipped by the test of `jobs`.
                 std::set<std::pair<std::int32_t, std::int32_t>> held;
                 for (const TickRecord& tick : run()) {
                     for (const mlq_doc::QueueRecord& queue : tick.queues) {
                         if (!queue.jobs.empty()) {
                             held.insert({queue.class_number, queue.level});
                         }
                     }
                 }
                 return std::vector<std::string>{number_word(held.size())};
             }},
        Fact{"RunQueuePanelAtTheRefusal", run_md,
             R"(so at tick (\d+), where job (\d+) was refused and job (\d+) left, class 2 level 1 )"
             R"(shows (\w+)\.)",
             [] {
                 // Here the queue is read on the refusal's own tick, unlike in
                 // RunClassTwoFillsAndRefuses: the record follows the service, so a full queue of
                 // four that has lost one job gives "three".
                 const auto tick = static_cast<std::size_t>(refused(run(), 2).front());
                 return std::vector<std::string>{
                     std::to_string(tick), std::to_string(run()[tick].job),
                     std::to_string(run()[tick].served),
                     number_word(queue_after(run()[tick], 2, 1).size())};
             }},
        Fact{"RunClassTwoWaits", run_md,
             R"(each of its jobs waits three ticks longer than the one before \(([0-9, ]+)\), )"
             R"(and (\w+) are left queued)",
             [] {
                 return std::vector<std::string>{listed(waits(run(), 2), ", "),
                                                 number_word(queued_at_end(run(), 2).size())};
             }},
        Fact{"RunClassThreeWaitsAndRefusals", run_md,
             R"(job (\d+) for (\d+) ticks, and the other (\w+) are refused)",
             [] {
                 // The oldest job left is the front one, and its number is its arrival tick. In a
                 // run of 30 ticks the last is tick 29, so a job from tick 2 would have waited 27.
                 const std::int32_t oldest = queued_at_end(run(), 3).front();
                 return std::vector<std::string>{std::to_string(oldest),
                                                 std::to_string(run().back().tick - oldest),
                                                 number_word(refused(run(), 3).size())};
             }},
        Fact{"RunServedInOrder", run_md, R"((\w+) jobs leave, in this order: ([0-9, ]+)\.)",
             [] {
                 // The count opens the sentence in the document, hence the capital letter.
                 return std::vector<std::string>{capitalised(number_word(served(run()).size())),
                                                 listed(served(run()), ", ")};
             }},
        Fact{"RunNeverEmpty", run_md, R"(The report never says "Fronta je prazdna")", holds([] {
                 // A dispatch that serves nobody is one that found no job in any queue, which is
                 // when the report would print that line.
                 return std::none_of(run().begin(), run().end(), [](const TickRecord& tick) {
                     return tick.dispatched && tick.served < 0;
                 });
             })},
        // mlqsim(1)
        Fact{"PageClassThreeNeverServed", mlqsim_page,
             R"(so class 3 is never served: its queue fills with jobs (.+?), and every later job )"
             R"(of kind (\d+) is refused)",
             [] {
                 const std::vector<std::int32_t> refusals = refused(run(), 3);
                 // If class 3 were served, the one-element list could not equal the two groups,
                 // and its text would say why in the failure. The kind is taken from the first
                 // refused job.
                 return any_served_of_class(run(), 3)
                            ? std::vector<std::string>{"class 3 is served"}
                            : std::vector<std::string>{
                                  listed(queued_at_end(run(), 3)),
                                  std::to_string(
                                      run().at(static_cast<std::size_t>(refusals.front())).kind)};
             }},
        // README.md
        Fact{"ReadmeClassThreeNeverServed", readme, "Class 3 is never served in the whole run",
             holds([] { return !any_served_of_class(run(), 3); })},
        Fact{"ReadmeClassThreeFills", readme,
             R"(Its queue fills with jobs (.+?), so jobs (\d+), (\d+), (\d+), \.\.\. are refused)",
             [] {
                 // The sentence names three refusals; at() throws if the run has fewer, which
                 // fails the test.
                 const std::vector<std::int32_t> refusals = refused(run(), 3);
                 return std::vector<std::string>{
                     listed(queued_at_end(run(), 3)), std::to_string(refusals.at(0)),
                     std::to_string(refusals.at(1)), std::to_string(refusals.at(2))};
             }},
        Fact{"ReadmeQueuesFill", readme,
             R"(the queues of classes (\d) and (\d) fill to their capacity of (\w+))",
             [] {
                 // In the order they fill.
                 std::vector<std::string> groups;
                 // Ticks are walked in order, so a class is added when one of its queues first
                 // reaches the capacity, and std::find keeps it from being added again. Classes
                 // that fill on the same tick come in the order of their queue records.
                 for (const TickRecord& tick : run()) {
                     for (const mlq_doc::QueueRecord& queue : tick.queues) {
                         const std::string name = std::to_string(queue.class_number);
                         if (queue.jobs.size() ==
                                 static_cast<std::size_t>(mlq::fixed_run.capacity) &&
                             std::find(groups.begin(), groups.end(), name) == groups.end()) {
                             groups.push_back(name);
                         }
                     }
                 }
                 groups.push_back(number_word(static_cast<std::size_t>(mlq::fixed_run.capacity)));
                 return groups;
             }},
        Fact{"ReadmeRoundRobinLevels", readme,
             R"(the jobs leave from levels ([0-9, ]+), \.\.\. \(job \*t\* is on level \*t\* mod 3 )"
             R"(\+ 1\), and the state after each service is ((?:\(\d, \d\)(?:, )?)+), \.\.\.)",
             [] {
                 const Ticks ticks = round_robin_run();
                 std::string states;
                 for (const TickRecord& tick : ticks) {
                     // With a dispatch every 2 ticks, the first 8 ticks give the four states at
                     // most that the sentence lists, while the levels cover the first six
                     // services.
                     if (tick.served >= 0 && tick.tick < 8) {
                         states +=
                             (states.empty() ? "" : ", ") + pair(tick.last_class, tick.last_level);
                     }
                 }
                 return std::vector<std::string>{served_levels(ticks, 6), states};
             }},
        Fact{"ReadmeCapacityTwoRefusals", readme, R"(so the refusals start at job (\d+))",
             [] {
                 return std::vector<std::string>{
                     std::to_string(refused(capacity_two_run()).front())};
             }},
        Fact{"ReadmeMixServesClassThree", readme,
             R"(so that on (\w+) the serving ticks class 1 is empty and class 3, with class 2 )"
             R"(given nothing, is next)",
             [] {
                 const Ticks ticks = mix_run();
                 std::size_t serving = 0;
                 std::size_t class_three = 0;
                 for (const TickRecord& tick : ticks) {
                     // Counts the ticks with a dispatch, including those that find nothing, as the
                     // share is of serving ticks and not of served jobs.
                     if (tick.dispatched) {
                         ++serving;
                     }
                     if (tick.served >= 0 &&
                         ticks.at(static_cast<std::size_t>(tick.served)).class_number == 3) {
                         ++class_three;
                     }
                 }
                 const bool given_nothing =
                     std::none_of(ticks.begin(), ticks.end(),
                                  [](const TickRecord& tick) { return tick.class_number == 2; });
                 // Doubling the count avoids a division that would round: 15 of 30 gives "half",
                 // but 15 of 31 is spelled out and fails. A job given to class 2 replaces the
                 // whole answer, since the sentence says it gets none.
                 return std::vector<std::string>{!given_nothing ? "class 2 is given jobs"
                                                 : 2 * class_three == serving
                                                     ? "half"
                                                     : std::to_string(class_three) + " of " +
                                                           std::to_string(serving)};
             }},
        Fact{"ReadmeLabLimits", readme,
             R"(It takes up to ([0-9,]+) ticks, (\d+) levels and any 32-bit capacity \(a )"
             R"(negative one never fills\); `--svg` draws up to (\d+) jobs)",
             [] {
                 // The README groups the thousands of the tick limit, while mlqlab(1) writes the
                 // same limit without a comma, so only this call asks for grouping.
                 return std::vector<std::string>{limit(mlq::tick_limit, true),
                                                 limit(mlq::level_limit),
                                                 limit(mlq::picture_job_limit)};
             }},
        // mlqlab(1)
        Fact{"LabPageLimits", mlqlab_page,
             R"(The levels of each class, 1 to (\d+)\..*The ticks to play, 1 to (\d+)\..*At most )"
             R"((\d+) items, separated by commas.*At the limits \((\d+) ticks and.*At most (\d+) )"
             R"(jobs, one a tick;.*or with more than (\d+) ticks\.)",
             [] {
                 // The page states the tick limit and the picture's job limit twice each, so both
                 // appear twice, in the order of the page. A limit changed in the library then has
                 // to be changed in both places.
                 return std::vector<std::string>{
                     limit(mlq::level_limit),       limit(mlq::tick_limit),
                     limit(mlq::job_list_limit),    limit(mlq::tick_limit),
                     limit(mlq::picture_job_limit), limit(mlq::picture_job_limit)};
             }},
        Fact{"LabPageRoundRobin", mlqlab_page,
             R"(A class with jobs on all three levels, served ([0-9, ]+):)",
             [] { return std::vector<std::string>{served_levels(round_robin_run(), 6)}; }},
        Fact{"LabPageCapacityTwo", mlqlab_page,
             R"(Queues of two jobs, so that the refusals start at job (\d+):)",
             [] {
                 return std::vector<std::string>{
                     std::to_string(refused(capacity_two_run()).front())};
             }},
        Fact{"LabPageMix", mlqlab_page, R"(A mix in which class 3 is served at last)",
             holds([] { return any_served_of_class(mix_run(), 3); })}),
    mlq_test::RowName{});

// The routing sentences: every "kind K (goes) to class C(,) level L" of a document's routing
// paragraph, and the kinds with a route, must be the library's, and the paragraph says that
// every other kind has none.
struct Routing {
    std::string_view name;
    const std::string& (*text)();
    // It has to reach as far as "has no route", because the test looks for the sentence about the
    // other kinds inside the matched text.
    std::string paragraph;  // a pattern for the paragraph that states the routes
};

void PrintTo(const Routing& routing, std::ostream* out) {
    *out << routing.name;
}

class DocumentRouting : public testing::TestWithParam<Routing> {};

// Reads the routes out of the paragraph into one map, asks the library for its own into another,
// and compares the two. A route that is missing, added or changed on either side makes the maps
// differ.
TEST_P(DocumentRouting, IsTheLibrarysTable) {
    const Routing& routing = GetParam();
    std::smatch paragraph;
    ASSERT_TRUE(std::regex_search(routing.text(), paragraph, std::regex(routing.paragraph)))
        << "no routing paragraph matching " << routing.paragraph;
    // The iterator below refers to the string it searches, so the paragraph is kept in a named
    // copy for the whole loop.
    const std::string text = paragraph[0].str();
    std::map<std::int32_t, std::string> stated;
    // Accepts both "Kind 0 goes to class 1 level 1" and "kind 0 to class 1, level 1", and negative
    // kinds.
    const std::regex route(R"([Kk]ind (-?\d+) (?:goes )?to class (\d+),? level (\d+))");
    // A default-constructed iterator marks the end of the matches.
    for (auto match = std::sregex_iterator(text.begin(), text.end(), route);
         match != std::sregex_iterator(); ++match) {
        stated[std::stoi((*match)[1].str())] =
            pair(std::stoi((*match)[2].str()), std::stoi((*match)[3].str()));
    }
    std::map<std::int32_t, std::string> library;
    // The library is asked about each kind from -1000 to 1000, so a route it has for an
    // unmentioned kind in that range is noticed. A document that names a kind beyond the range
    // fails, as the library's map has no entry for it.
    for (std::int32_t kind = -1000; kind <= 1000; ++kind) {
        const mlq::Job job{0, kind};
        // A kind without a route has 0 for both class and level; one non-zero value is enough to
        // list it, so that a half-made route would show in the comparison.
        if (mlq::job_class(&job) != 0 || mlq::job_priority(&job) != 0) {
            library[kind] = pair(mlq::job_class(&job), mlq::job_priority(&job));
        }
    }
    EXPECT_EQ(stated, library) << "in: " << text;
    // The first letter is left out so that "Any" and "any" both match.
    EXPECT_NE(text.find("ny other kind has no route"), std::string::npos)
        << "the paragraph no longer says that every other kind has no route: " << text;
}

// Each pattern starts at a mark of its own document, and the lazy ".*?" ends at the first "has no
// route" after it, so that routes told later in the document are not gathered.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocumentRouting,
    testing::Values(Routing{"Readme", readme, R"(\*\*Routing\.\*\*.*?has no route)"},
                    Routing{"MlqsimPage", mlqsim_page, R"(\.B Routing .*?has no route)"},
                    Routing{"MlqlabPage", mlqlab_page, R"(\(kind 0 .*?has no route)"}),
    mlq_test::RowName{});

}  // namespace
