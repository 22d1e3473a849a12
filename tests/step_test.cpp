// What mlqlab --step keeps of a run and lays out on its screen, without a terminal: each tick's
// queues, memory and service as the hierarchy had them, the keys, and the lines of a screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "lab/record/reason.hpp"
#include "lab/step/step.hpp"
#include "lab/tables/tables.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/teardown.hpp"

namespace {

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

std::string text_of(const mlq::ScreenLine& line) {
    std::string text;
    for (const mlq::Span& span : line) {
        text += span.text;
    }
    return text;
}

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

// Keys pressed from a tick, and where they leave the view.
struct Keys {
    std::string_view name;
    std::int32_t from;
    std::string keys;  // a digit each, or a letter for a key: n p f l e g b x q
    std::int32_t tick;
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
                default:
                    return mlq::StepKey::quit;
            }
        }();
        mlq::step_key(run, step, 18, &view);
    }
    EXPECT_EQ(view.tick, row.tick);
    EXPECT_EQ(view.typed, row.typed);
    EXPECT_EQ(view.said, row.said);
    EXPECT_EQ(view.done, row.keys.ends_with('q'));
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepKeys,
    testing::Values(
        Keys{"NextAndEnter", 0, "nne", 3, "", ""},
        Keys{"BackFromTheFirst", 0, "p", 0, "", "this is the first tick"},
        Keys{"OnFromTheLast", 29, "n", 29, "", "this is the last tick"},
        Keys{"LastThenFirst", 5, "lpf", 0, "", ""}, Keys{"TypedThenEnter", 0, "17e", 17, "", ""},
        Keys{"TypedThenG", 3, "29g", 29, "", ""}, Keys{"TypedZeroIsReplaced", 9, "05g", 5, "", ""},
        Keys{"TypedBeyondTheRun", 4, "30e", 4, "", "no tick 30: the last is 29"},
        Keys{"NoMoreDigitsThanTheLastTicks", 0, "123", 0, "12", "the last tick is 29"},
        Keys{"Erased", 0, "12b4e", 14, "", ""}, Keys{"Cancelled", 2, "12xe", 3, "", ""},
        Keys{"GWithoutDigits", 2, "g", 2, "", "type a tick's number, then g or Enter"},
        Keys{"MovingDropsTheTyping", 6, "1n", 7, "", ""}, Keys{"Quit", 6, "nq", 7, "", ""}),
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

// The window on the classes stays within them, and the rule says which lines it shows.
TEST(StepScreen, ScrollStaysWithinTheClasses) {
    const mlq::Run& run = default_run();
    mlq::StepView view;
    const mlq::StepScreen screen = mlq::step_screen(run, view, 80);
    // Tick 0's reason takes one line at 80 columns: four lines above the classes.
    ASSERT_EQ(screen.top.size(), 4U);
    const int height = 11;  // five lines of classes out of sixteen
    ASSERT_EQ(mlq::class_rows(screen, height), 5);
    for (const auto& [scroll, kept] : {std::pair{-5, 0}, std::pair{3, 3}, std::pair{11, 11},
                                       std::pair{12, 11}, std::pair{400, 11}}) {
        view.scroll = scroll;
        mlq::clamp_scroll(screen, height, &view);
        EXPECT_EQ(view.scroll, kept) << scroll;
    }
    view.scroll = 11;
    EXPECT_NE(text_of(mlq::rule_line(screen, view, 80, height)).find(" lines 12-16 of 16 "),
              std::string::npos);
    // When all fit, the rule is a rule alone.
    view.scroll = 0;
    EXPECT_EQ(text_of(mlq::rule_line(screen, view, 80, 24)), std::string(80, mlq::rule));
}

// A reason longer than the screen is wide is wrapped at its words, under its label, and none
// of it is lost.
TEST(StepScreen, WrapsTheReasonAtItsWords) {
    const mlq::Run& run = default_run();
    mlq::StepView view;
    view.tick = 16;
    const std::string reason = mlq::tick_reason(run.ticks[16]);
    for (const int width : {mlq::step_min_width, 60, 80, 200}) {
        const mlq::StepScreen screen = mlq::step_screen(run, view, width);
        std::string joined;
        for (std::size_t at = 3; at < screen.top.size(); ++at) {
            const std::string line = text_of(screen.top[at]);
            EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
            ASSERT_EQ(line.substr(0, 8), at == 3 ? "why     " : "        ");
            joined += (joined.empty() ? "" : " ") + line.substr(8);
        }
        EXPECT_EQ(joined, reason) << width;
        EXPECT_EQ(screen.top.size() > 4, reason.size() + 8 > static_cast<std::size_t>(width))
            << width;
    }
}

}  // namespace
