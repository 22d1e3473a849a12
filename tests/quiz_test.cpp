// What mlqlab --quiz asks and checks, without a terminal: each answer judged against the record
// (right, wrong, mistyped, none), the keys of a quiz and what it reports at its end, and its
// screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/step/quiz.hpp"
#include "tests/support/helpers.hpp"

namespace {

using mlq_test::text_of;

using mlq::JobSpec;
using mlq::Question;
using mlq::Verdict;

// mlqsim's run: tick 0 serves job 0 from class 1 level 1, tick 1 does not dispatch, tick 2
// serves job 2 from class 2 level 1 (a new turn: the memory ends at 2:1), tick 4 serves job 3
// from class 1 level 1, although job 1 waits longer in class 3.
const mlq::Run& default_run() {
    static const mlq::Run run = mlq_test::recorded(mlq::fixed_run);
    return run;
}

// Queues that hold nothing: every dispatch finds them empty, and the memory stays at 1:1.
const mlq::Run& empty_run() {
    static const std::vector<JobSpec> jobs{{1, 0, 0}};
    static const mlq::Run run = mlq_test::recorded(mlq::Scenario{0, 3, 6, 2, jobs.data(), 1});
    return run;
}

struct Answer {
    std::string_view name;
    const mlq::Run& (*run)();
    std::int32_t tick;
    Question question;
    std::string typed;
    Verdict verdict;
    std::string said;
    std::string answer;  // as written back; "" when mistyped
};

void PrintTo(const Answer& row, std::ostream* out) {
    *out << row.name;
}

class QuizAnswer : public testing::TestWithParam<Answer> {};

TEST_P(QuizAnswer, IsJudgedAgainstTheRecord) {
    const Answer& row = GetParam();
    const mlq::Run& run = row.run();
    const mlq::Checked checked = mlq::check_answer(
        run, run.ticks[static_cast<std::size_t>(row.tick)], row.question, row.typed);
    EXPECT_EQ(checked.verdict, row.verdict);
    EXPECT_EQ(checked.said, row.said);
    EXPECT_EQ(checked.answer, row.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Quiz, QuizAnswer,
    testing::Values(
        Answer{"JobRight", default_run, 2, Question::job, "2", Verdict::right, "right", "2"},
        Answer{"JobRightInBlanksAndZeros", default_run, 2, Question::job, " 02 ", Verdict::right,
               "right", "2"},
        Answer{"JobWrong", default_run, 2, Question::job, "0", Verdict::wrong,
               "wrong, job 2 is served", "0"},
        // A job offered and refused, or one served before, is a wrong answer, not a typo.
        Answer{"JobServedBeforeIsWrong", default_run, 4, Question::job, "0", Verdict::wrong,
               "wrong, job 3 is served", "0"},
        Answer{"JobWaitingLongerIsWrong", default_run, 4, Question::job, "1", Verdict::wrong,
               "wrong, job 3 is served", "1"},
        Answer{"NoneWhereAJobIsServed", default_run, 2, Question::job, "none", Verdict::wrong,
               "wrong, job 2 is served", "none"},
        Answer{"NoneRight", empty_run, 2, Question::job, "None", Verdict::right, "right", "none"},
        Answer{"JobWhereNoneIsServed", empty_run, 2, Question::job, "1", Verdict::wrong,
               "wrong, nothing is served", "1"},
        Answer{"JobNotOfferedYet", default_run, 2, Question::job, "3", Verdict::mistyped,
               "job 3 is not offered yet: the jobs so far are 0 to 2", ""},
        Answer{"JobBeyondAnyNumber", default_run, 2, Question::job, "99999999999999999999999",
               Verdict::mistyped,
               "job 99999999999999999999999 is not offered yet: the jobs so far are 0 to 2", ""},
        Answer{"JobNotANumber", default_run, 2, Question::job, "no", Verdict::mistyped,
               "a job is its number, such as 3, or none", ""},
        Answer{"JobNegative", default_run, 2, Question::job, "-1", Verdict::mistyped,
               "a job is its number, such as 3, or none", ""},
        Answer{"LevelRight", default_run, 4, Question::level, "1", Verdict::right, "right", "1"},
        Answer{"LevelWrong", default_run, 2, Question::level, "3", Verdict::wrong,
               "wrong, job 2 is at level 1", "3"},
        Answer{"LevelNoneRight", empty_run, 0, Question::level, "none", Verdict::right, "right",
               "none"},
        Answer{"LevelWhereNoneIsServed", empty_run, 0, Question::level, "1", Verdict::wrong,
               "wrong, nothing is served", "1"},
        Answer{"LevelBeyondTheRun", default_run, 2, Question::level, "4", Verdict::mistyped,
               "the run has levels 1 to 3", ""},
        Answer{"LevelZero", default_run, 2, Question::level, "0", Verdict::mistyped,
               "the run has levels 1 to 3", ""},
        Answer{"MemoryRight", default_run, 2, Question::memory, "2:1", Verdict::right, "right",
               "2:1"},
        // The memory before the service, which the screen shows, is not where it stands after.
        Answer{"MemoryAsItWasBefore", default_run, 2, Question::memory, "1:1", Verdict::wrong,
               "wrong, it stands at 2:1", "1:1"},
        Answer{"MemoryStaysWhereNoneIsServed", empty_run, 2, Question::memory, "1:1",
               Verdict::right, "right", "1:1"},
        Answer{"MemoryWithoutColon", default_run, 2, Question::memory, "21", Verdict::mistyped,
               "the memory is its class and level as C:L, such as 2:1", ""},
        Answer{"MemoryHalf", default_run, 2, Question::memory, "2:", Verdict::mistyped,
               "the memory is its class and level as C:L, such as 2:1", ""},
        Answer{"MemoryNoSuchClass", default_run, 2, Question::memory, "5:1", Verdict::mistyped,
               "the classes are 1 to 4", ""},
        Answer{"MemoryNoSuchLevel", default_run, 2, Question::memory, "2:4", Verdict::mistyped,
               "the run has levels 1 to 3", ""}),
    mlq_test::RowName{});

// A quiz played by keys: each item an answer typed and then Enter, or a key in brackets
// ([enter] alone, [next], [erase], [cancel], [quit]). What it reports at its end, and the word
// said after the last key.
struct Session {
    std::string_view name;
    const mlq::Run& (*run)();
    std::vector<std::string> keys;
    std::vector<std::string> report;
    std::string said;
};

void PrintTo(const Session& row, std::ostream* out) {
    *out << row.name;
}

class QuizSession : public testing::TestWithParam<Session> {};

TEST_P(QuizSession, ScoresTheAnswersAndReportsThem) {
    const Session& row = GetParam();
    const mlq::Run& run = row.run();
    mlq::Quiz quiz;
    mlq::start_quiz(&quiz);
    for (const std::string& key : row.keys) {
        const auto press = [&](mlq::QuizKey each) { mlq::quiz_key(run, each, 10, &quiz); };
        if (key == "[enter]") {
            press(mlq::QuizKey::enter);
        } else if (key == "[next]") {
            press(mlq::QuizKey::next);
        } else if (key == "[erase]") {
            press(mlq::QuizKey::erase);
        } else if (key == "[cancel]") {
            press(mlq::QuizKey::cancel);
        } else if (key == "[quit]") {
            press(mlq::QuizKey::quit);
        } else if (key == "[rule]") {
            press(mlq::QuizKey::next_rule);
        } else {
            for (const char typed : key) {
                mlq::quiz_char(typed, &quiz);
            }
            press(mlq::QuizKey::enter);
        }
    }
    EXPECT_EQ(mlq::quiz_report(run, quiz), row.report);
    EXPECT_EQ(quiz.said, row.said);
    EXPECT_EQ(quiz.done, !row.keys.empty() && row.keys.back() == "[quit]");
}

INSTANTIATE_TEST_SUITE_P(
    Quiz, QuizSession,
    testing::Values(
        Session{"QuitAtOnce",
                default_run,
                {"[quit]"},
                {"score 0 of 0 answers right, on 0 ticks; ticks missed: none"},
                ""},
        // Tick 1 does not dispatch: it asks nothing and is passed by Enter.
        Session{"AllRight",
                default_run,
                {"0", "1", "1:1", "[next]", "[enter]", "2", "1", "2:1", "[quit]"},
                {"tick 0: job 0 right, level 1 right, memory 1:1 right",
                 "tick 2: job 2 right, level 1 right, memory 2:1 right",
                 "score 6 of 6 answers right, on 2 ticks; ticks missed: none"},
                ""},
        Session{"WrongToldWithTheRightOne",
                default_run,
                {"0", "1", "1:1", "[enter]", "[enter]", "none", "2", "1:1", "[quit]"},
                {"tick 0: job 0 right, level 1 right, memory 1:1 right",
                 "tick 2: job none wrong (2), level 2 wrong (1), memory 1:1 wrong (2:1)",
                 "score 3 of 6 answers right, on 2 ticks; ticks missed: 2"},
                ""},
        // Mistyped answers are told and kept to be mended, and never counted.
        Session{"MistypedNotCounted",
                default_run,
                {"x", "[erase]", "7", "[cancel]", "0", "9", "[erase]", "1", "11", "[erase]", ":1"},
                {"tick 0: job 0 right, level 1 right, memory 1:1 right",
                 "score 3 of 3 answers right, on 1 tick; ticks missed: none"},
                ""},
        Session{"MistypedSaid",
                default_run,
                {"0", "1", "1"},
                {"score 0 of 0 answers right, on 0 ticks; ticks missed: none"},
                "the memory is its class and level as C:L, such as 2:1"},
        // With one rule, the rule's key has nowhere to go, and the answers begun stay.
        Session{"OneRuleHasNoOther",
                default_run,
                {"0", "[rule]", "1", "1:1", "[quit]"},
                {"tick 0: job 0 right, level 1 right, memory 1:1 right",
                 "score 3 of 3 answers right, on 1 tick; ticks missed: none"},
                ""},
        Session{"OneRuleSaid",
                default_run,
                {"[rule]"},
                {"score 0 of 0 answers right, on 0 ticks; ticks missed: none"},
                "no other rule: --rule=reset,per-class plays the jobs under two"},
        Session{"NothingTyped",
                default_run,
                {"[enter]"},
                {"score 0 of 0 answers right, on 0 ticks; ticks missed: none"},
                "type an answer, then Enter"},
        // A tick is not passed before its answers are in, and one left half answered is not
        // counted.
        Session{"NoPassingWhileAsked",
                default_run,
                {"[next]"},
                {"score 0 of 0 answers right, on 0 ticks; ticks missed: none"},
                "answer first, then Enter"},
        Session{"HalfAnsweredDropped",
                default_run,
                {"0", "1", "1:1", "[next]", "[next]", "2", "1", "[quit]"},
                {"tick 0: job 0 right, level 1 right, memory 1:1 right",
                 "score 3 of 3 answers right, on 1 tick; ticks missed: none"},
                ""},
        // Every tick missed is named, however many, the first and the last too.
        Session{"EveryMissedTickNamed",
                default_run,
                {"0", "2", "1:1", "[next]", "[next]", "2", "1", "2:1", "[next]", "[next]", "3", "1",
                 "2:1", "[next]", "[next]", "4", "2", "1:1", "[quit]"},
                {"tick 0: job 0 right, level 2 wrong (1), memory 1:1 right",
                 "tick 2: job 2 right, level 1 right, memory 2:1 right",
                 "tick 4: job 3 right, level 1 right, memory 2:1 wrong (1:1)",
                 "tick 6: job 4 wrong (6), level 2 wrong (1), memory 1:1 right",
                 "score 8 of 12 answers right, on 4 ticks; ticks missed: 0, 4, 6"},
                ""},
        // The last tick answered ends the quiz, which then only quits.
        Session{"OverAfterTheLastTick",
                empty_run,
                {"none", "none", "1:1", "[next]", "[next]", "none", "1", "1:1", "[next]", "[next]",
                 "none", "none", "1:2", "[next]", "[next]", "[next]"},
                {"tick 0: job none right, level none right, memory 1:1 right",
                 "tick 2: job none right, level 1 wrong (none), memory 1:1 right",
                 "tick 4: job none right, level none right, memory 1:2 wrong (1:1)",
                 "score 7 of 9 answers right, on 3 ticks; ticks missed: 2, 4"},
                "the quiz is over; q quits"}),
    mlq_test::RowName{});

// The service is hidden while the answers are asked, and then shown with each answer's
// verdict; the lines above the classes keep their number throughout, so the boxes stay put.
TEST(QuizScreen, HidesTheServiceUntilTheAnswersAreIn) {
    const mlq::Run& run = default_run();
    mlq::Quiz quiz;
    mlq::start_quiz(&quiz);
    quiz.tick = 2;
    std::vector<std::vector<std::string>> tops;
    const auto seen = [&] {
        std::vector<std::string> top;
        for (const mlq::ScreenLine& line : mlq::quiz_screen(run, quiz, 80).top) {
            top.push_back(text_of(line));
        }
        tops.push_back(top);
        return top;
    };
    std::vector<std::string> top = seen();
    ASSERT_GE(top.size(), 9U);
    EXPECT_EQ(top[2], "served  ?");
    EXPECT_EQ(top[top.size() - 4], "job     ?");
    for (const std::string_view answer : {"none", "1", "1:1"}) {
        for (const char typed : answer) {
            mlq::quiz_char(typed, &quiz);
        }
        mlq::quiz_key(run, mlq::QuizKey::enter, 10, &quiz);
        top = seen();
        if (answer != "1:1") {
            EXPECT_EQ(top[2], "served  ?");
        }
    }
    EXPECT_EQ(top[2], "served  job 2 from class 2, level 1");
    EXPECT_EQ(top[top.size() - 4], "job     none: wrong, job 2 is served");
    EXPECT_EQ(top[top.size() - 3], "level   1: right");
    EXPECT_EQ(top[top.size() - 2], "memory  1:1: wrong, it stands at 2:1");
    EXPECT_EQ(top[top.size() - 1], "score   1 of 3 answers right; ticks missed: 2");
    mlq::quiz_key(run, mlq::QuizKey::next, 10, &quiz);
    top = seen();
    EXPECT_EQ(top[2], "served  nothing: this tick does not dispatch");
    EXPECT_EQ(top[top.size() - 4], "job     nothing to answer on this tick");
    for (const std::vector<std::string>& each : tops) {
        EXPECT_EQ(each.size(), tops.front().size());
    }
}

// Every turn of class 2 follows a service of class 1, so on tick 8 the memory reset serves job
// 3 from level 2, where class 2's own memory serves job 4 from level 1.
const std::vector<mlq::Run>& reset_and_per_class() {
    static const std::vector<JobSpec> jobs{{-1, 2, 1}, {-1, 2, 2}, {-1, 1, 1}, {-1, 2, 2}};
    static const mlq::Scenario scenario{4, 3, 10, 2, jobs.data(), 4};
    static const std::vector<mlq::Run> runs{mlq_test::recorded(scenario, mlq::Rule::reset),
                                            mlq_test::recorded(scenario, mlq::Rule::per_class)};
    return runs;
}

void type_answer(std::span<const mlq::Run> runs, std::string_view answer, mlq::Quiz* quiz) {
    for (const char typed : answer) {
        mlq::quiz_char(typed, quiz);
    }
    mlq::quiz_key(runs, mlq::QuizKey::enter, 10, quiz);
}

// The rule's key asks the same tick under the next rule, each answer judged against that rule's
// own record; a tick answered under a rule is shown answered on coming back to it, and counted
// once; answers begun under a rule are dropped on leaving it.
TEST(QuizRules, TheSameTickIsAskedUnderEachRuleAgainstItsOwnRecord) {
    const std::vector<mlq::Run>& runs = reset_and_per_class();
    mlq::Quiz quiz;
    mlq::start_quiz(&quiz);
    quiz.tick = 8;
    const auto top = [&] {
        std::vector<std::string> lines;
        for (const mlq::ScreenLine& line : mlq::quiz_screen(runs, quiz, 80).top) {
            lines.push_back(text_of(line));
        }
        return lines;
    };
    const std::size_t lines = top().size();
    EXPECT_EQ(top()[0], "rule reset, 1 of 2  r per-class");
    for (const std::string_view answer : {"4", "1", "2:1"}) {
        type_answer(runs, answer, &quiz);
    }
    EXPECT_EQ(top()[3], "served  job 3 from class 2, level 2");

    mlq::quiz_key(runs, mlq::QuizKey::next_rule, 10, &quiz);
    EXPECT_EQ(quiz.said, "now under per-class");
    EXPECT_EQ(top()[3], "served  ?");
    EXPECT_EQ(top()[0], "rule per-class, 2 of 2  r reset");
    for (const std::string_view answer : {"4", "1", "2:1"}) {
        type_answer(runs, answer, &quiz);
    }
    EXPECT_EQ(top()[3], "served  job 4 from class 2, level 1");

    // Back under reset: its answers shown as they were judged, nothing asked again.
    mlq::quiz_key(runs, mlq::QuizKey::next_rule, 10, &quiz);
    EXPECT_EQ(quiz.asking, mlq::question_count);
    EXPECT_EQ(top()[lines - 4], "job     4: wrong, job 3 is served");
    EXPECT_EQ(top().size(), lines);

    // On to tick 9, which asks nothing under either rule; the key moves the rule there too.
    mlq::quiz_key(runs, mlq::QuizKey::next, 10, &quiz);
    mlq::quiz_key(runs, mlq::QuizKey::next_rule, 10, &quiz);
    EXPECT_EQ(quiz.rule, 1U);
    EXPECT_EQ(quiz.tick, 9);
    EXPECT_EQ(mlq::quiz_report(runs, quiz),
              (std::vector<std::string>{
                  "tick 8, reset: job 4 wrong (3), level 1 wrong (2), memory 2:1 wrong (2:2)",
                  "tick 8, per-class: job 4 right, level 1 right, memory 2:1 right",
                  "score 3 of 6 answers right, on 2 ticks; ticks missed: 8"}));
}

// The boxes stay put from rule to rule: the lines above the classes are as many under each rule,
// at every width, although the reset's reasons are far longer than the lowest level's.
TEST(QuizRules, KeepTheLayoutAcrossASwitch) {
    const mlq::Run& reset = reset_and_per_class()[0];
    const std::vector<mlq::Run> runs{mlq_test::recorded(reset.scenario, mlq::Rule::lowest), reset};
    for (const int width : {40, 60, 80, 120}) {
        mlq::Quiz quiz;
        mlq::start_quiz(&quiz);
        quiz.tick = 8;
        const std::size_t lines = mlq::quiz_screen(runs, quiz, width).top.size();
        mlq::quiz_key(runs, mlq::QuizKey::next_rule, 10, &quiz);
        EXPECT_EQ(mlq::quiz_screen(runs, quiz, width).top.size(), lines) << width;
    }
}

// A tick missed under both rules is named once.
TEST(QuizRules, AnswersBegunAreDroppedOnLeavingTheRule) {
    const std::vector<mlq::Run>& runs = reset_and_per_class();
    mlq::Quiz quiz;
    mlq::start_quiz(&quiz);
    quiz.tick = 8;
    type_answer(runs, "3", &quiz);
    mlq::quiz_char('2', &quiz);
    mlq::quiz_key(runs, mlq::QuizKey::next_rule, 10, &quiz);
    EXPECT_EQ(quiz.said, "now under per-class; the answers begun are dropped");
    EXPECT_EQ(quiz.asking, 0U);
    EXPECT_EQ(quiz.typed, "");
    for (const std::string_view answer : {"3", "2", "2:2"}) {
        type_answer(runs, answer, &quiz);
    }
    mlq::quiz_key(runs, mlq::QuizKey::next_rule, 10, &quiz);
    EXPECT_EQ(quiz.asking, 0U);
    for (const std::string_view answer : {"4", "1", "2:1"}) {
        type_answer(runs, answer, &quiz);
    }
    EXPECT_EQ(mlq::quiz_report(runs, quiz),
              (std::vector<std::string>{
                  "tick 8, per-class: job 3 wrong (4), level 2 wrong (1), memory 2:2 wrong (2:1)",
                  "tick 8, reset: job 4 wrong (3), level 1 wrong (2), memory 2:1 wrong (2:2)",
                  "score 0 of 6 answers right, on 2 ticks; ticks missed: 8"}));
}

}  // namespace
