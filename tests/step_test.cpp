// What mlqlab --step keeps of a run and lays out on its screen, without a terminal: each tick's
// queues, memory and service as the hierarchy had them, the keys, and the lines of a screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lab/record/reason.hpp"
#include "lab/step/step.hpp"
#include "lab/tables/tables.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/teardown.hpp"

namespace {

using mlq_test::text_of;

using mlq::JobSpec;
using mlq::Place;

struct RunCase {
    std::string_view name;
    std::int32_t capacity;
    std::int32_t level_count;
    std::int32_t tick_count;
    std::int32_t serve_every;
    std::vector<JobSpec> jobs;
};

// A row is named by its name alone, so that each build lists the same tests.
void PrintTo(const RunCase& row, std::ostream* out) {
    *out << row.name;
}

constexpr JobSpec kind(std::int32_t k) {
    return {k, 0, 0};
}
constexpr JobSpec straight(std::int32_t c, std::int32_t l) {
    return {-1, c, l};
}

mlq::Scenario scenario_of(const RunCase& row) {
    return {row.capacity,    row.level_count, row.tick_count,
            row.serve_every, row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
}

// What the hierarchy itself held after each tick, queue by queue, and the memory.
struct Seen {
    std::vector<std::vector<std::vector<std::int32_t>>> queues;  // tick, queue, jobs
    std::vector<Place> memory;
};

Seen watch_hierarchy(const mlq::Scenario& scenario) {
    Seen seen;
    mlq::ClassNode* hierarchy = nullptr;
    mlq::play_scenario(scenario, &hierarchy, [&](const mlq::Tick&) {
        std::vector<std::vector<std::int32_t>> queues;
        mlq::for_each_queue(hierarchy, [&](Place, const mlq::Fifo* fifo) {
            std::vector<std::int32_t> ids;
            for (const mlq::Job* job : mlq_ref::queued(fifo)) {
                ids.push_back(job->id);
            }
            queues.push_back(std::move(ids));
        });
        seen.queues.push_back(std::move(queues));
        seen.memory.push_back({mlq::last_class, mlq::last_level});
    });
    mlq_ref::release_run(hierarchy);
    return seen;
}

class StepRecord : public testing::TestWithParam<RunCase> {};

// The stretch of each queue's list that queue_after_tick gives is what the queue held, after every
// tick: with jobs taken from the front, refused, routed nowhere, and never served.
TEST_P(StepRecord, KeepsWhatEveryQueueHeldAfterEveryTick) {
    const mlq::Scenario scenario = scenario_of(GetParam());
    const Seen seen = watch_hierarchy(scenario);
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    ASSERT_EQ(mlq::record_run(scenario, &run, &hierarchy), 0);
    mlq_ref::release_run(hierarchy);
    ASSERT_EQ(run.ticks.size(), seen.queues.size());
    for (std::int32_t tick = 0; tick < scenario.tick_count; ++tick) {
        const auto at = static_cast<std::size_t>(tick);
        EXPECT_EQ(run.ticks[at].memory_after.class_number, seen.memory[at].class_number) << tick;
        EXPECT_EQ(run.ticks[at].memory_after.level, seen.memory[at].level) << tick;
        std::size_t queue = 0;
        for (std::int32_t c = 1; c <= mlq::class_count; ++c) {
            for (std::int32_t l = 1; l <= scenario.level_count; ++l, ++queue) {
                std::vector<std::int32_t> ids;
                for (const mlq::QueuedJob& job : mlq::queue_after_tick(run, Place{c, l}, tick)) {
                    ids.push_back(job.id);
                }
                EXPECT_EQ(ids, seen.queues[at][queue])
                    << "tick " << tick << ", class " << c << " level " << l;
            }
        }
    }
    // A place with no queue holds nothing.
    EXPECT_TRUE(mlq::queue_after_tick(run, Place{0, 0}, 0).empty());
    EXPECT_TRUE(mlq::queue_after_tick(run, Place{1, scenario.level_count + 1}, 0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepRecord,
    testing::Values(
        RunCase{"MlqsimsRun", 4, 3, 30, 2, {kind(1), kind(2), kind(3)}},
        RunCase{"CapacityOneRefuses", 1, 3, 15, 3, {kind(0), kind(3), kind(2), kind(0), kind(1)}},
        RunCase{"RoundRobinOverFiveLevels",
                2,
                5,
                40,
                1,
                {straight(1, 1), straight(1, 3), straight(1, 5), straight(2, 2), kind(1)}},
        RunCase{"NeverFullRarelyServed", -1, 2, 200, 7, {kind(2), kind(0), straight(4, 2)}},
        RunCase{"NoRouteAndBeyondTheLevels", 3, 1, 20, 2, {kind(7), kind(0), kind(-1), kind(1)}},
        RunCase{"NothingToServe", 0, 1, 6, 1, {kind(1)}}),
    mlq_test::RowName{});

// The run of mlqsim, kept once for the tests of keys and screens.
const mlq::Run& default_run() {
    static const mlq::Run run = [] {
        mlq::Run kept;
        mlq::ClassNode* hierarchy = nullptr;
        mlq::record_run(mlq::fixed_run, &kept, &hierarchy);
        mlq_ref::release_run(hierarchy);
        return kept;
    }();
    return run;
}

// Keys pressed from a tick's offer, and where they leave the view: a tick shown first as its
// offer, then with its service, unless ticks are shown whole.
struct Keys {
    std::string_view name;
    std::int32_t from;
    std::string keys;  // a digit each, or a letter for a key: n p f l e g b x w q
    std::int32_t tick;
    bool service;
    std::string typed;
    std::string said;
};

void PrintTo(const Keys& row, std::ostream* out) {
    *out << row.name;
}

class StepKeys : public testing::TestWithParam<Keys> {};

TEST_P(StepKeys, MoveWithinTheRun) {
    const Keys& row = GetParam();
    const mlq::Run& run = default_run();
    mlq::StepView view;
    view.tick = row.from;
    for (const char key : row.keys) {
        if (key >= '0' && key <= '9') {
            mlq::step_digit(run, key, &view);
            continue;
        }
        const auto step = [key] {
            switch (key) {
                case 'n':
                    return mlq::StepKey::next;
                case 'p':
                    return mlq::StepKey::previous;
                case 'f':
                    return mlq::StepKey::first;
                case 'l':
                    return mlq::StepKey::last;
                case 'e':
                    return mlq::StepKey::enter;
                case 'g':
                    return mlq::StepKey::go;
                case 'b':
                    return mlq::StepKey::erase;
                case 'x':
                    return mlq::StepKey::cancel;
                case 'w':
                    return mlq::StepKey::whole;
                default:
                    return mlq::StepKey::quit;
            }
        }();
        mlq::step_key(run, step, 18, &view);
    }
    EXPECT_EQ(view.tick, row.tick);
    EXPECT_EQ(view.service, row.service);
    EXPECT_EQ(view.typed, row.typed);
    EXPECT_EQ(view.said, row.said);
    EXPECT_EQ(view.done, row.keys.ends_with('q'));
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepKeys,
    testing::Values(
        Keys{"NextShowsTheServiceThenTheNextOffer", 0, "nne", 1, true, "", ""},
        Keys{"BackFromTheFirst", 0, "p", 0, false, "", "this is the first tick"},
        Keys{"BackFromAServiceToItsOffer", 0, "np", 0, false, "", ""},
        Keys{"BackFromAnOfferToTheServiceBefore", 5, "p", 4, true, "", ""},
        Keys{"OnFromTheLast", 29, "nn", 29, true, "", "this is the last tick"},
        Keys{"OnToTheLast", 28, "nnn", 29, true, "", ""},
        Keys{"RefusalForgottenAtTheNextKey", 0, "pn", 0, true, "", ""},
        Keys{"RefusalForgottenAtTheNextErase", 0, "123b", 0, false, "1", ""},
        Keys{"BackDropsTheTyping", 6, "12p", 5, true, "", ""},
        Keys{"FirstDropsTheTyping", 6, "12f", 0, false, "", ""},
        Keys{"LastDropsTheTyping", 6, "12l", 29, true, "", ""},
        Keys{"TypedWithZero", 0, "10g", 10, false, "", ""},
        Keys{"TypedZero", 9, "0g", 0, false, "", ""},
        Keys{"LeadingZeroNotKept", 9, "05", 9, false, "5", ""},
        Keys{"LastShowsTheService", 5, "l", 29, true, "", ""},
        Keys{"LastThenBackThenFirst", 5, "lpf", 0, false, "", ""},
        Keys{"TypedThenEnterShowsTheOffer", 0, "17e", 17, false, "", ""},
        Keys{"TypedThenG", 3, "29g", 29, false, "", ""},
        Keys{"TypedZeroIsReplaced", 9, "05g", 5, false, "", ""},
        Keys{"TypedBeyondTheRun", 4, "30e", 4, false, "", "no tick 30: the last is 29"},
        Keys{"NoMoreDigitsThanTheLastTicks", 0, "123", 0, false, "12", "the last tick is 29"},
        Keys{"Erased", 0, "12b4e", 14, false, "", ""},
        Keys{"Cancelled", 2, "12xe", 2, true, "", ""},
        Keys{"GWithoutDigits", 2, "g", 2, false, "", "type a tick's number, then g or Enter"},
        Keys{"MovingDropsTheTyping", 6, "1n", 6, true, "", ""},
        // Whole ticks: the tick at hand with its service, then a tick a key, both ways, and
        // every key that goes to a tick lands on it whole; two steps again go on from there.
        Keys{"WholeShowsTheTickAtHand", 6, "w", 6, true, "", ""},
        Keys{"WholeTicksForward", 0, "wnne", 3, true, "", ""},
        Keys{"WholeTicksBack", 6, "wpp", 4, true, "", ""},
        Keys{"WholeFromTheFirst", 0, "wp", 0, true, "", "this is the first tick"},
        Keys{"WholeFirstAndTyped", 6, "wf", 0, true, "", ""},
        Keys{"WholeTyped", 6, "w17g", 17, true, "", ""},
        Keys{"TwoStepsAgain", 0, "wnwn", 2, false, "", ""}, Keys{"Quit", 6, "nq", 6, true, "", ""}),
    mlq_test::RowName{});

// At 100 levels and 200 jobs in one queue that never fills, every box closes within the screen
// at any width the view is drawn in, and from 80 columns on whole lines fit; a queue whose jobs
// do not fit shows those that do, oldest first, and the count of the rest.
TEST(StepScreen, FitsItsWidthAndCountsWhatDoesNotFit) {
    const std::vector<JobSpec> jobs{straight(1, 100)};
    const mlq::Scenario scenario{-1, 100, 200, 1000, jobs.data(), 1};
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    ASSERT_EQ(mlq::record_run(scenario, &run, &hierarchy), 0);
    mlq_ref::release_run(hierarchy);
    mlq::StepView view;
    view.tick = 199;
    view.service = true;
    view.all_classes = true;
    for (const int width : {mlq::step_min_width, 80, 133, 400}) {
        const mlq::StepScreen screen = mlq::step_screen(run, view, width);
        ASSERT_EQ(screen.classes.size(), 4U * 101U);
        for (const mlq::ScreenLine& line : screen.classes) {
            const std::string text = text_of(line);
            const std::size_t close = text.find(mlq::box_right);
            if (close != std::string::npos) {
                EXPECT_LT(close, static_cast<std::size_t>(width)) << width << ": " << text;
            }
            if (width >= 80) {
                EXPECT_LE(text.size(), static_cast<std::size_t>(width)) << text;
            }
        }
        for (const mlq::ScreenLine& line : screen.top) {
            if (width >= 80) {
                EXPECT_LE(text_of(line).size(), static_cast<std::size_t>(width)) << text_of(line);
            }
        }
        const mlq::ScreenLine& deepest = screen.classes[100];
        std::vector<std::int32_t> shown;
        std::int32_t more = 0;
        const std::regex job(R"( [0-9]+)");
        const std::regex rest(R"( \+([0-9]+))");
        for (const mlq::Span& span : deepest) {
            std::smatch count;
            if (std::regex_match(span.text, job)) {
                shown.push_back(std::stoi(span.text));
            } else if (std::regex_match(span.text, count, rest)) {
                more = std::stoi(count[1].str());
            }
        }
        ASSERT_FALSE(shown.empty()) << width;
        for (std::size_t at = 0; at < shown.size(); ++at) {
            EXPECT_EQ(shown[at], static_cast<std::int32_t>(at) + 1) << width;
        }
        // Tick 0 served job 0; jobs 1 to 199 wait.
        EXPECT_EQ(static_cast<std::int32_t>(shown.size()) + more, 199) << width;
        EXPECT_GT(more, 0) << width;
    }
}

// The dispatcher's memory is marked on its level alone, the served job where it left, and the
// job offered where it waits.
TEST(StepScreen, MarksTheMemoryTheServiceAndTheOffer) {
    const mlq::Run& run = default_run();
    mlq::StepView view;
    view.tick = 8;  // serves job 5 from class 2 level 1; offers job 8 there
    view.service = true;
    const mlq::StepScreen screen = mlq::step_screen(run, view, 80);
    std::vector<std::string> memory;
    std::vector<std::string> offered;
    for (const mlq::ScreenLine& line : screen.classes) {
        for (const mlq::Span& span : line) {
            if (span.ink == mlq::Ink::memory) {
                memory.push_back(text_of(line));
            }
            if (span.ink == mlq::Ink::offered) {
                offered.push_back(span.text);
            }
        }
    }
    ASSERT_EQ(memory.size(), 1U);
    // Class 2's first level: the fifth line of the classes (class 1's heading and its three).
    EXPECT_EQ(memory[0], text_of(screen.classes[5]));
    EXPECT_NE(memory[0].find("memory, job 5 served"), std::string::npos) << memory[0];
    EXPECT_EQ(offered, std::vector<std::string>{" 8"});
    EXPECT_EQ(text_of(screen.top[2]), "served  job 5 from class 2, level 1");
}

// The lines of a screen whose text holds `part`.
std::vector<std::string> lines_with(const std::vector<mlq::ScreenLine>& lines,
                                    std::string_view part) {
    std::vector<std::string> found;
    for (const mlq::ScreenLine& line : lines) {
        const std::string text = text_of(line);
        if (text.find(part) != std::string::npos) {
            found.push_back(text);
        }
    }
    return found;
}

// A tick in two steps. Its offer: the queues as the offer left them (the job served on this tick
// still waiting), the memory from before the service, the job offered marked at its queue with
// what that queue held, the service not yet said, the offer's reason, and the totals with this
// tick's refusal but not its service. Then its service, as the tick ended.
struct TwoSteps {
    std::string_view name;
    bool service;
    std::string memory;   // the top line's end
    std::string served;   // the third line
    std::string why;      // the reason's first line
    std::string level;    // a part of the line of the offered job's queue
    std::string class_1;  // a part of class 1's heading
    std::string class_3;  // and of class 3's
    bool job_15_waits;    // whether class 1 level 1's box holds job 15
};

void PrintTo(const TwoSteps& row, std::ostream* out) {
    *out << row.name;
}

class StepTwoSteps : public testing::TestWithParam<TwoSteps> {};

TEST_P(StepTwoSteps, ShowTheOfferThenTheService) {
    const TwoSteps& row = GetParam();
    const mlq::Run& run = default_run();
    mlq::StepView view;
    view.tick = 16;  // refuses job 16 at class 3 level 2, full; serves job 15 from class 1
    view.service = row.service;
    const mlq::StepScreen screen = mlq::step_screen(run, view, 80);
    EXPECT_TRUE(text_of(screen.top[0]).ends_with(row.memory)) << text_of(screen.top[0]);
    EXPECT_EQ(text_of(screen.top[1]),
              "offered job 16, kind 2, to class 3, level 2: refused (held 4/4)");
    EXPECT_EQ(text_of(screen.top[2]), row.served);
    EXPECT_EQ(text_of(screen.top[3]), "why     " + row.why);
    EXPECT_EQ(lines_with(screen.classes, row.level).size(), 1U) << row.level;
    EXPECT_EQ(lines_with(screen.classes, row.class_1).size(), 1U) << row.class_1;
    EXPECT_EQ(lines_with(screen.classes, row.class_3).size(), 1U) << row.class_3;
    const std::string first_level = text_of(screen.classes[1]);
    const std::size_t open = first_level.find(mlq::box_left);
    const std::string box = first_level.substr(open, first_level.find(mlq::box_right) - open);
    EXPECT_EQ(box.find(" 15 ") != std::string::npos, row.job_15_waits) << first_level;
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepTwoSteps,
    testing::Values(
        TwoSteps{"Offer", false, "memory class 2, level 1", "served  ?  Right shows the service",
                 "queue full: it already held 4/4", "\x02 4/4 job 16 refused (held 4/4)",
                 "served 5, refused 0", "served 0, refused 2", true},
        TwoSteps{"Service", true, "memory class 1, level 1", "served  job 15 from class 1, level 1",
                 "queue full: class 3 level 2 held 4 of 4; class 1 has jobs; new turn,", "\x02 4/4",
                 "served 6, refused 0", "served 0, refused 2", false}),
    mlq_test::RowName{});

// The offer's reason, said before the service: each refusal with what made it, and a job taken.
struct OfferWhy {
    std::string_view name;
    std::int32_t capacity;
    std::vector<JobSpec> jobs;
    std::string offered;  // the second line
    std::string why;
};

void PrintTo(const OfferWhy& row, std::ostream* out) {
    *out << row.name;
}

class StepOfferWhy : public testing::TestWithParam<OfferWhy> {};

TEST_P(StepOfferWhy, SaysWhyTheOfferWentAsItDid) {
    const OfferWhy& row = GetParam();
    const mlq::Scenario scenario{
        row.capacity, 1, 4, 1, row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    ASSERT_EQ(mlq::record_run(scenario, &run, &hierarchy), 0);
    mlq_ref::release_run(hierarchy);
    mlq::StepView view;
    view.tick = 3;
    const mlq::StepScreen screen = mlq::step_screen(run, view, 80);
    EXPECT_EQ(text_of(screen.top[1]), row.offered);
    EXPECT_EQ(text_of(screen.top[3]), "why     " + row.why);
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepOfferWhy,
    testing::Values(OfferWhy{"NoRoute",
                             2,
                             {kind(7)},
                             "offered job 3, kind 7, which has no route: refused",
                             "no route: kind 7 goes to no queue"},
                    OfferWhy{"NoSuchLevel",
                             2,
                             {kind(0)},
                             "offered job 3, kind 0, to class 2, level 2: refused",
                             "no such level: kind 0 goes to level 2, and the run has 1 level"},
                    // Capacity 0: every queue is full from the start.
                    OfferWhy{"Full",
                             0,
                             {kind(1)},
                             "offered job 3, kind 1, to class 1, level 1: refused (held 0/0)",
                             "queue full: it already held 0/0"},
                    OfferWhy{"Taken",
                             2,
                             {kind(1)},
                             "offered job 3, kind 1, to class 1, level 1: accepted (held 0/2)",
                             "its queue had room"},
                    OfferWhy{"NeverFull",
                             -1,
                             {straight(1, 1)},
                             "offered job 3, put straight into class 1, level 1: accepted (held 0)",
                             "its queue never fills"}),
    mlq_test::RowName{});

// Only the classes that the run's jobs reach are drawn, unless every class is asked for; a run
// whose jobs reach none says so.
struct Reach {
    std::string_view name;
    std::vector<JobSpec> jobs;
    bool all_classes;
    std::vector<std::string> headings;  // the classes drawn, in order
};

void PrintTo(const Reach& row, std::ostream* out) {
    *out << row.name;
}

class StepReach : public testing::TestWithParam<Reach> {};

TEST_P(StepReach, DrawsTheClassesTheJobsReach) {
    const Reach& row = GetParam();
    const mlq::Scenario scenario{
        4, 2, 12, 2, row.jobs.data(), static_cast<std::int32_t>(row.jobs.size())};
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    ASSERT_EQ(mlq::record_run(scenario, &run, &hierarchy), 0);
    mlq_ref::release_run(hierarchy);
    mlq::StepView view;
    view.all_classes = row.all_classes;
    const mlq::StepScreen screen = mlq::step_screen(run, view, 80);
    std::vector<std::string> headings;
    for (const mlq::ScreenLine& line : screen.classes) {
        const std::string text = text_of(line);
        if (text.starts_with("class ") || text.starts_with("no job")) {
            headings.push_back(text.substr(0, text.find(':')));
        }
    }
    EXPECT_EQ(headings, row.headings);
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepReach,
    testing::Values(
        Reach{"RoutedAndStraight", {kind(2), straight(4, 1)}, false, {"class 3", "class 4"}},
        // A route to a level beyond the run's still names its class, whose refusals
        // are counted there.
        Reach{"BeyondTheLevels", {straight(1, 1), kind(0)}, false, {"class 1", "class 2"}},
        Reach{"EveryClassAsked", {kind(1)}, true, {"class 1", "class 2", "class 3", "class 4"}},
        Reach{"NoneReached",
              {kind(7)},
              false,
              {"no job of this run reaches a queue; a shows every class"}}),
    mlq_test::RowName{});

// The window on the classes stays within them, and the rule says which lines it shows.
TEST(StepScreen, ScrollStaysWithinTheClasses) {
    const mlq::Run& run = default_run();
    mlq::StepView view;
    const mlq::StepScreen screen = mlq::step_screen(run, view, 80);
    // The reasons of the run take two lines at 80 columns: five lines above the classes, of
    // which there are twelve (classes 1 to 3, which its jobs reach).
    ASSERT_EQ(screen.top.size(), 5U);
    ASSERT_EQ(screen.classes.size(), 12U);
    const int height = 12;  // four lines of classes, below a rule and above two lines
    ASSERT_EQ(mlq::class_rows(screen, height), 4);
    for (const auto& [scroll, kept] :
         {std::pair{-5, 0}, std::pair{3, 3}, std::pair{8, 8}, std::pair{9, 8}, std::pair{400, 8}}) {
        view.scroll = scroll;
        mlq::clamp_scroll(screen, height, &view);
        EXPECT_EQ(view.scroll, kept) << scroll;
    }
    view.scroll = 8;
    EXPECT_NE(text_of(mlq::rule_line(screen, view, 80, height)).find(" lines 9-12 of 12 "),
              std::string::npos);
    // When all fit, the rule is a rule alone.
    view.scroll = 0;
    EXPECT_EQ(text_of(mlq::rule_line(screen, view, 80, 24)), std::string(80, mlq::rule));
}

// The text of a screen's "why" area, its lines joined, each checked to lie under the label and
// within `width`.
std::string why_text(const mlq::StepScreen& screen, int width) {
    std::string joined;
    for (std::size_t at = 3; at < screen.top.size(); ++at) {
        const std::string line = text_of(screen.top[at]);
        EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
        EXPECT_EQ(line.substr(0, 8), at == 3 ? "why     " : "        ") << line;
        if (line.size() > 8) {
            joined += (joined.empty() ? "" : " ") + line.substr(8);
        }
    }
    return joined;
}

// The "why" area has one height for every tick and both its steps on a screen of one width, so
// that the boxes below it stay put; the reason in it is wrapped at its words, under its label,
// and none of it is lost. Rows: the width, and the lines above the classes there.
class StepWhyArea : public testing::TestWithParam<std::pair<int, std::size_t>> {};

TEST_P(StepWhyArea, HasOneHeightForTheRun) {
    const auto [width, height] = GetParam();
    const mlq::Run& run = default_run();
    mlq::StepView fitted;
    mlq::fit_step(run, width, &fitted);
    for (std::int32_t tick = 0; tick <= mlq::last_tick(run); ++tick) {
        for (const bool service : {false, true}) {
            mlq::StepView view = fitted;
            view.tick = tick;
            view.service = service;
            const mlq::StepScreen screen = mlq::step_screen(run, view, width);
            EXPECT_EQ(screen.top.size(), height) << width << " at tick " << tick;
            // Laid out without the fit worked out beforehand, it is the same.
            mlq::StepView unfitted;
            unfitted.tick = tick;
            unfitted.service = service;
            EXPECT_EQ(mlq::step_screen(run, unfitted, width).top.size(), height);
            if (service) {
                EXPECT_EQ(why_text(screen, width),
                          mlq::tick_reason(run.ticks[static_cast<std::size_t>(tick)]))
                    << width;
            }
        }
    }
}

// The longest reasons of mlqsim's run take five lines at 40 columns, three at 60, two at 80, one at
// 200.
INSTANTIATE_TEST_SUITE_P(Step, StepWhyArea,
                         testing::Values(std::pair{mlq::step_min_width, std::size_t{8}},
                                         std::pair{60, std::size_t{6}},
                                         std::pair{80, std::size_t{5}},
                                         std::pair{200, std::size_t{4}}));

// Wrapping at words: full lines, a word too long for a line cut, and no last word left alone
// where the line before can give it company.
struct Wrap {
    std::string_view name;
    std::string text;
    std::size_t room;
    std::vector<std::string> lines;
};

void PrintTo(const Wrap& row, std::ostream* out) {
    *out << row.name;
}

class StepWrap : public testing::TestWithParam<Wrap> {};

TEST_P(StepWrap, BreaksAtWords) {
    const Wrap& row = GetParam();
    EXPECT_EQ(mlq::wrap_words(row.text, row.room), row.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepWrap,
    testing::Values(
        Wrap{"Fits", "class 1 has jobs", 20, {"class 1 has jobs"}},
        Wrap{"AtWords", "one two three four", 9, {"one two", "three", "four"}},
        Wrap{"LoneLastWordTakesCompany",
             "memory at level 1, no job above it, so round to level 1",
             53,
             {"memory at level 1, no job above it, so round to", "level 1"}},
        Wrap{"LoneLastWordWhereTheLineBeforeHasTwo", "aaaa bbbb c", 9, {"aaaa bbbb", "c"}},
        Wrap{"LongWordCut", "abcdefghij k", 4, {"abcd", "efgh", "ij k"}},
        Wrap{"SpacesCollapse", "  a   b  ", 10, {"a b"}}, Wrap{"Empty", "", 10, {}}),
    mlq_test::RowName{});

// The same jobs under several rules, one run a rule, shown one rule at a time. The jobs are
// those whose class 2 level 1 the memory's reset starves: reset and per-class serve different
// jobs from tick 8 on.
const std::vector<mlq::Run>& rule_runs() {
    static const std::vector<mlq::Run> runs = [] {
        static const std::vector<JobSpec> jobs{straight(2, 1), straight(2, 2), straight(1, 1),
                                               straight(2, 2)};
        const mlq::Scenario scenario{4, 3, 24, 2, jobs.data(), 4};
        std::vector<mlq::Run> kept(3);
        const std::vector<mlq::Rule> rules{mlq::Rule::reset, mlq::Rule::per_class,
                                           mlq::Rule::lowest};
        for (std::size_t at = 0; at < kept.size(); ++at) {
            mlq::ClassNode* hierarchy = nullptr;
            mlq::record_run(scenario, &kept[at], &hierarchy, rules[at]);
            mlq_ref::release_run(hierarchy);
        }
        return kept;
    }();
    return runs;
}

// The first `count` of those runs.
std::span<const mlq::Run> first_rules(std::size_t count) {
    return std::span<const mlq::Run>(rule_runs()).first(count);
}

// Keys for another rule, pressed among keys that move: each switch keeps the tick, its step,
// ticks shown whole, the scroll and the classes asked for, and goes round from the last rule to
// the first and back.
struct RuleKeys {
    std::string_view name;
    std::size_t rule_count;
    std::string keys;  // r, R, or n (next), w (whole), a (every class), d (a line down)
    std::size_t rule;
    std::int32_t tick;
    bool service;
};

void PrintTo(const RuleKeys& row, std::ostream* out) {
    *out << row.name;
}

class StepRuleKeys : public testing::TestWithParam<RuleKeys> {};

TEST_P(StepRuleKeys, SwitchAtTheSameTickAndStep) {
    const RuleKeys& row = GetParam();
    const std::span<const mlq::Run> runs = first_rules(row.rule_count);
    mlq::StepView view;
    view.tick = 8;
    for (const char key : row.keys) {
        const auto step = [key] {
            switch (key) {
                case 'r':
                    return mlq::StepKey::next_rule;
                case 'R':
                    return mlq::StepKey::rule_before;
                case 'w':
                    return mlq::StepKey::whole;
                case 'a':
                    return mlq::StepKey::classes;
                case 'd':
                    return mlq::StepKey::line_down;
                default:
                    return mlq::StepKey::next;
            }
        }();
        const mlq::StepView before = view;
        mlq::step_key(runs, step, 18, &view);
        if (key == 'r' || key == 'R') {
            EXPECT_EQ(view.tick, before.tick) << key;
            EXPECT_EQ(view.service, before.service) << key;
            EXPECT_EQ(view.whole, before.whole) << key;
            EXPECT_EQ(view.all_classes, before.all_classes) << key;
            EXPECT_EQ(view.scroll, before.scroll) << key;
            EXPECT_EQ(view.said, "") << key;
        }
    }
    EXPECT_EQ(view.rule, row.rule);
    EXPECT_EQ(view.tick, row.tick);
    EXPECT_EQ(view.service, row.service);
}

INSTANTIATE_TEST_SUITE_P(Step, StepRuleKeys,
                         testing::Values(RuleKeys{"NextAtTheOffer", 2, "r", 1, 8, false},
                                         RuleKeys{"NextAtTheService", 2, "nr", 1, 8, true},
                                         RuleKeys{"RoundToTheFirst", 2, "rr", 0, 8, false},
                                         RuleKeys{"BackFromTheFirstToTheLast", 3, "R", 2, 8, false},
                                         RuleKeys{"OnAndBack", 3, "rrRn", 1, 8, true},
                                         RuleKeys{"RoundOfThree", 3, "rnrnr", 0, 9, false},
                                         RuleKeys{"MovingAfterASwitch", 2, "rnnn", 1, 9, true},
                                         RuleKeys{"WholeKeptAndMovingOn", 3, "wRnr", 0, 9, true},
                                         RuleKeys{"ScrollAndClassesKept", 2, "adr", 1, 8, false}),
                         mlq_test::RowName{});

// The screen of the rule shown is its own run's: the job served, the reason and the queues
// under that rule, the rule named above the tick with the key to the next, and the rule's key
// in the line of keys.
TEST(StepRules, ShowTheRunOfTheRuleShown) {
    const std::span<const mlq::Run> runs = first_rules(2);
    mlq::StepView view;
    view.tick = 8;
    view.service = true;
    const mlq::StepScreen reset = mlq::step_screen(runs, view, 80);
    mlq::step_key(runs, mlq::StepKey::next_rule, 18, &view);
    const mlq::StepScreen per_class = mlq::step_screen(runs, view, 80);
    // Reset starts class 2's turn above level 1 and so takes job 3 from level 2; per-class
    // resumes at its own level 1, after which level 1's job 4 comes.
    EXPECT_EQ(text_of(reset.top[0]), "rule reset, 1 of 2  r per-class");
    EXPECT_EQ(text_of(reset.top[3]), "served  job 3 from class 2, level 2");
    EXPECT_EQ(text_of(per_class.top[0]), "rule per-class, 2 of 2  r reset");
    EXPECT_EQ(text_of(per_class.top[3]), "served  job 4 from class 2, level 1");
    EXPECT_TRUE(text_of(per_class.top[1]).starts_with("tick 8 of 0 to 23: its service"));
    for (std::size_t rule = 0; rule < runs.size(); ++rule) {
        const mlq::StepScreen* screen = rule == 0 ? &reset : &per_class;
        const mlq::Run* run = &runs[rule];
        std::string why;
        for (std::size_t at = 4; at < screen->top.size(); ++at) {
            const std::string line = text_of(screen->top[at]);
            if (line.size() > 8) {
                why += (why.empty() ? "" : " ") + line.substr(8);
            }
        }
        EXPECT_EQ(why, mlq::tick_reason(run->ticks[8]));
        EXPECT_NE(text_of(screen->keys).find("  r rule  "), std::string::npos)
            << text_of(screen->keys);
        EXPECT_LE(text_of(screen->keys).size(), 80U);
    }
    EXPECT_EQ(lines_with(reset.classes, "memory, job 3 served").size(), 1U);
    EXPECT_EQ(lines_with(per_class.classes, "memory, job 4 served").size(), 1U);
    // The queues are the rule's too: reset still holds job 4 at class 2 level 1, per-class job 8.
    const auto box = [](const mlq::ScreenLine& line) {
        const std::string text = text_of(line);
        const std::size_t open = text.find(mlq::box_left);
        return text.substr(open + 1, text.find(mlq::box_right) - open - 1);
    };
    EXPECT_TRUE(box(reset.classes[5]).starts_with(" 4 8 ")) << box(reset.classes[5]);
    EXPECT_TRUE(box(per_class.classes[5]).starts_with(" 8 ")) << box(per_class.classes[5]);
    // With three rules, R names the one before.
    view.rule = 0;
    EXPECT_EQ(text_of(mlq::step_screen(first_rules(3), view, 80).top[0]),
              "rule reset, 1 of 3  r per-class  R lowest");
    EXPECT_NE(text_of(mlq::step_screen(first_rules(3), view, 80).keys).find("  r/R rule  "),
              std::string::npos);
}

// The layout holds still from rule to rule: at every width, on every tick and step and under
// each rule, the screen has as many lines above the classes, and as many lines of classes; up to
// the width of two side by side, the "why" area is as high as the highest that one rule alone
// needs. The rules' reasons differ in length, so that at some widths one rule alone would need a
// "why" area of another height than another's; reset's, the longest, come last.
TEST(StepRules, KeepTheLayoutAcrossASwitch) {
    const std::vector<mlq::Run> runs(rule_runs().rbegin(), rule_runs().rend());
    bool heights_differ = false;
    for (int width = mlq::step_min_width; width <= 200; ++width) {
        mlq::StepView fitted;
        mlq::fit_step(runs, width, &fitted);
        if (width < mlq::step_pair_width) {
            std::vector<int> alone;
            for (const mlq::Run& run : runs) {
                mlq::StepView one;
                mlq::fit_step(run, width, &one);
                alone.push_back(one.fit.why_rows);
            }
            EXPECT_EQ(fitted.fit.why_rows, *std::max_element(alone.begin(), alone.end())) << width;
            heights_differ =
                heights_differ || std::adjacent_find(alone.begin(), alone.end(),
                                                     std::not_equal_to<>()) != alone.end();
        }
        std::vector<std::size_t> top;
        std::vector<std::size_t> classes;
        for (std::int32_t tick = 0; tick <= mlq::last_tick(runs[0]); ++tick) {
            for (const bool service : {false, true}) {
                for (std::size_t rule = 0; rule < runs.size(); ++rule) {
                    mlq::StepView view = fitted;
                    view.tick = tick;
                    view.service = service;
                    view.rule = rule;
                    const mlq::StepScreen screen = mlq::step_screen(runs, view, width);
                    top.push_back(screen.top.size());
                    classes.push_back(screen.classes.size());
                    // Laid out without the fit worked out beforehand, it is the same.
                    mlq::StepView unfitted = view;
                    unfitted.fit = {};
                    EXPECT_EQ(mlq::step_screen(runs, unfitted, width).top.size(),
                              screen.top.size());
                }
            }
        }
        EXPECT_EQ(std::count(top.begin(), top.end(), top[0]), std::ssize(top)) << width;
        EXPECT_EQ(std::count(classes.begin(), classes.end(), classes[0]), std::ssize(classes))
            << width;
    }
    EXPECT_TRUE(heights_differ);
}

// From step_pair_width columns on, the rule shown stands on the left and the next on the right,
// each its own run's screen, a line between them at one column on every line; a column less
// shows one rule.
TEST(StepRules, StandSideBySideWhenWideEnough) {
    const std::span<const mlq::Run> runs = first_rules(2);
    mlq::StepView view;
    view.tick = 8;
    view.service = true;
    EXPECT_EQ(text_of(mlq::step_screen(runs, view, mlq::step_pair_width - 1).top[0]),
              "rule reset, 1 of 2  r per-class");
    for (const int width : {mlq::step_pair_width, 200}) {
        for (const std::size_t rule : {0U, 1U}) {
            view.rule = rule;
            const mlq::StepScreen screen = mlq::step_screen(runs, view, width);
            const std::string rule_0 = "rule reset, 1 of 2";
            const std::string rule_1 = "rule per-class, 2 of 2";
            const std::string served_0 = "served  job 3 from class 2, level 2";
            const std::string served_1 = "served  job 4 from class 2, level 1";
            const std::string head = text_of(screen.top[0]);
            const std::size_t line = head.find(mlq::box_left);
            ASSERT_NE(line, std::string::npos) << head;
            EXPECT_GE(line, 80U) << width;
            const auto left = [&](std::size_t at) {
                const std::string text = text_of(screen.top[at]).substr(0, line);
                return text.substr(0, text.find_last_not_of(' ') + 1);
            };
            const auto right = [&](std::size_t at) {
                return text_of(screen.top[at]).substr(line + 2);
            };
            EXPECT_EQ(left(0), rule == 0 ? rule_0 : rule_1);
            EXPECT_EQ(right(0), rule == 0 ? rule_1 : rule_0);
            EXPECT_EQ(left(3), rule == 0 ? served_0 : served_1);
            EXPECT_EQ(right(3), rule == 0 ? served_1 : served_0);
            std::vector<const mlq::ScreenLine*> lines;
            for (const auto* part : {&screen.top, &screen.classes}) {
                for (const mlq::ScreenLine& each : *part) {
                    lines.push_back(&each);
                }
            }
            for (const mlq::ScreenLine* each : lines) {
                const std::string text = text_of(*each);
                EXPECT_EQ(text.find(mlq::box_left, line - 1), line) << text;
                EXPECT_LE(text.size(), static_cast<std::size_t>(width)) << text;
            }
            // Each half's classes are its rule's: the job served marked under each.
            EXPECT_EQ(lines_with(screen.classes, "memory, job 3 served").size(), 1U);
            EXPECT_EQ(lines_with(screen.classes, "memory, job 4 served").size(), 1U);
            EXPECT_EQ(text_of(screen.classes[5]).find("memory, job 4 served") > line, rule == 0);
        }
    }
}

// With one rule the screen is the one run's, as ever: no line names the rule, the line of keys
// has no key for another, and that key says there is none.
TEST(StepRules, OneRuleAloneHasNoOther) {
    const mlq::Run& run = default_run();
    const std::span<const mlq::Run> runs(&run, 1);
    mlq::StepView view;
    view.tick = 16;
    view.service = true;
    for (const int width : {mlq::step_min_width, 80}) {
        const mlq::StepScreen one = mlq::step_screen(run, view, width);
        const mlq::StepScreen shown = mlq::step_screen(runs, view, width);
        ASSERT_EQ(shown.top.size(), one.top.size());
        for (std::size_t at = 0; at < one.top.size(); ++at) {
            EXPECT_EQ(text_of(shown.top[at]), text_of(one.top[at]));
        }
        EXPECT_EQ(text_of(shown.keys), text_of(one.keys));
        EXPECT_EQ(text_of(one.keys).find(" rule"), std::string::npos) << text_of(one.keys);
        EXPECT_EQ(text_of(one.top[0]).find("rule"), std::string::npos);
    }
    for (const mlq::StepKey key : {mlq::StepKey::next_rule, mlq::StepKey::rule_before}) {
        mlq::StepView span_view = view;
        mlq::step_key(runs, key, 18, &span_view);
        mlq::StepView run_view = view;
        mlq::step_key(run, key, 18, &run_view);
        for (const mlq::StepView* after : {&span_view, &run_view}) {
            EXPECT_EQ(after->rule, 0U);
            EXPECT_EQ(after->tick, 16);
            EXPECT_TRUE(after->service);
            EXPECT_EQ(after->said,
                      "no other rule: --rule=reset,per-class plays the jobs under two");
        }
    }
}

}  // namespace
