#pragma once

// mlqlab --quiz: the run shown tick by tick as --step shows it, but on each tick that dispatches
// the student is asked, after the offer, which job is served, from which level, and where the
// dispatcher's memory then stands; each answer is checked against the record, and the service
// and its reason are shown after the third. What is asked, checked and scored is worked out
// here, apart from the terminal.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/record/run.hpp"
#include "lab/step/step.hpp"

namespace mlq {

// The questions of a tick, in the order they are asked.
enum class Question : std::uint8_t { job, level, memory };
constexpr std::size_t question_count = 3;

// What an answer typed to a question is: not an answer at all (a typing error, which is never
// counted), or an answer that is right or wrong.
enum class Verdict : std::uint8_t { mistyped, right, wrong };

struct Checked {
    Verdict verdict;
    std::string answer;  // the answer as it is written back ("5", "none", "2:1"); "" if mistyped
    std::string said;    // why it is mistyped, or "right", or "wrong, ..." with the right answer
};

// Checks `typed` as the answer to `question` on tick `tick` of `run`, which dispatches. A job
// is a job's number or "none"; a level is a level's number or "none"; the memory is C:L. A job
// that has not been offered by this tick, a level or class the run does not have, or text of
// another form is mistyped.
Checked check_answer(const Run& run, const TickRecord& tick, Question question,
                     std::string_view typed);

// The right answer to `question` on `tick`, as an answer is written ("5", "none", "2:1").
std::string right_answer(const TickRecord& tick, Question question);

// A tick whose three answers were given: they and whether each was right, and the rule they
// were asked under, its index in the runs played.
struct AnsweredTick {
    std::int32_t tick = 0;
    std::size_t rule = 0;
    std::array<std::string, question_count> answers;
    std::array<bool, question_count> right{};
};

// Where the quiz is: the tick shown and the rule it is asked under (an index in the runs
// played), the question being asked (question_count once the tick's answers are in and its
// service shown), the answers given so far on this tick, what is being typed, a word said after
// the last key, the ticks answered, and the view of the classes.
struct Quiz {
    std::int32_t tick = 0;
    std::size_t rule = 0;
    std::size_t asking = 0;
    std::array<Checked, question_count> given{};
    std::string typed;
    std::string said;
    std::vector<AnsweredTick> answered;
    bool over = false;  // past the last tick
    bool done = false;  // quit
    StepView view;      // the scroll, every class or those reached, and the fit
};

// The keys of the quiz besides those typed into an answer.
enum class QuizKey : std::uint8_t {
    enter,        // Enter: the answer typed, or on to the next tick once there is nothing to answer
    next,         // Right, space: on to the next tick once there is nothing to answer
    erase,        // Backspace
    cancel,       // Escape: what was typed
    line_up,      // Up
    line_down,    // Down
    page_up,      // PgUp
    page_down,    // PgDn
    classes,      // a: every class, or only those the jobs reach again
    next_rule,    // r: the same tick under the next rule played (after the last, the first)
    rule_before,  // R: under the rule before it (before the first, the last)
    quit,         // q
};

// Starts the quiz again at the run's first tick, nothing answered.
void start_quiz(Quiz* quiz);

// Whether the quiz asks anything on the tick it shows.
bool quiz_asks(const Run& run, const Quiz& quiz);

// Applies `key` to a quiz of `runs`, the same jobs under each rule played, the classes' window
// being `rows` lines high. QuizKey::next_rule and QuizKey::rule_before move to another rule at the
// same tick, and ask the tick again there unless it was answered under that rule, whose answers
// are then shown; the answers begun under the rule left are dropped, as on leaving a tick.
void quiz_key(std::span<const Run> runs, QuizKey key, int rows, Quiz* quiz);
void quiz_key(const Run& run, QuizKey key, int rows, Quiz* quiz);

// Adds a character typed (printable ASCII) to the answer being typed.
void quiz_char(char typed, Quiz* quiz);

// The answers right and the answers given, over the ticks answered.
std::int64_t answers_right(const Quiz& quiz);
std::int64_t answers_given(const Quiz& quiz);

// The ticks with at least one answer wrong, in order, each once whatever the rules.
std::vector<std::int32_t> ticks_missed(const Quiz& quiz);

// Works out view->fit over every run of `runs` for the quiz's screen, `width` columns wide,
// unless it is already for that width: the quiz shows one rule at a time, across the whole
// width, and its boxes stay put from rule to rule.
void fit_quiz(std::span<const Run> runs, int width, StepView* view);

// The screen of the quiz: the tick as --step lays it out (its offer, or its service once the
// answers are in) under the rule asked, with the answers, the score, a word said and the
// question at the foot; where several rules are played, the rule's line of --step above the
// tick names the rule asked. It uses quiz.view.fit where that is for `width`, else fit_quiz's.
StepScreen quiz_screen(std::span<const Run> runs, const Quiz& quiz, int width);
StepScreen quiz_screen(const Run& run, const Quiz& quiz, int width);

// What the quiz writes on standard output once the terminal is given back: a line for each tick
// answered, naming its rule where several are played, then the score and the ticks missed.
std::vector<std::string> quiz_report(std::span<const Run> runs, const Quiz& quiz);
std::vector<std::string> quiz_report(const Run& run, const Quiz& quiz);

// Plays the quiz of `runs`, the same jobs under each rule given, on the terminal of standard
// input and output until it is quit, then writes quiz_report to `out`. Returns mlqlab's exit
// status: 0, or 2 (one line on `err`) without a terminal.
int run_quiz(std::span<const Run> runs, std::FILE* out, std::FILE* err);

}  // namespace mlq
