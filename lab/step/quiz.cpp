/*
 * Keeps a question game over recorded ticks: typed answers are checked against a tick's record,
 * and the screen and closing report are built from the result. Keys enter at quiz_key, which hands
 * a finished answer through answer to check_answer, where the text is brought to one written form
 * and compared with right_answer. What lasts between keys sits in Quiz: while asking is below
 * question_count, a dispatching tick takes answers; at question_count its service is revealed and
 * the quiz may go on. A tick joins answered only with its third answer, and score and report come
 * from that list.
 */
#include "lab/step/quiz.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace mlq {

namespace {

// The most characters an answer takes: "none", or C:L with a level of three digits, with room
// for a few blanks.
constexpr std::size_t typed_limit = 12;

// The answer's text without blanks around it, in lower case.
std::string tidied(std::string_view typed) {
    // Only the space character counts as a blank here, and blanks inside the text stay, so "2: 1"
    // is still refused later as a memory.
    const std::size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return "";
    }
    // For "  NONE " first is 2 and the last non-blank is 5, so 5 - 2 + 1 = 4 characters are kept,
    // and the result is "none".
    typed = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    std::string text(typed);
    for (char& each : text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        each = static_cast<char>(std::tolower(static_cast<unsigned char>(each)));
    }
    return text;
}

// Reads a whole number of digits alone (no sign), or returns false. A number too long for
// `value` is read as the largest, which no question takes.
bool read_digits(std::string_view text, std::int64_t* value) {
    // The digits are checked before std::from_chars, which would itself take a leading minus and
    // stop quietly at the first other character. Empty text is refused here too, as all_of is true
    // of an empty range.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char each) {
            return std::isdigit(static_cast<unsigned char>(each)) != 0;
        })) {
        return false;
    }
    const auto [stop, fault] = std::from_chars(text.data(), text.data() + text.size(), *value);
    // std::from_chars leaves the value untouched when the number does not fit, so without this the
    // caller would go on with its initial 0. The largest value instead fails the caller's range
    // check and gets a message about the range.
    if (fault == std::errc::result_out_of_range) {
        *value = INT64_MAX;
    }
    return stop == text.data() + text.size() || fault == std::errc::result_out_of_range;
}

std::string place_answer(Place place) {
    return concat({std::to_string(place.class_number), ":", std::to_string(place.level)});
}

// The empty answer marks that there is nothing to write back. Such a result is shown and dropped
// by answer, so it never reaches Quiz::given.
Checked mistyped(std::string said) {
    return Checked{Verdict::mistyped, "", std::move(said)};
}

// The verdict on `answer`, which is well formed, against the right one, told with it.
Checked judged(const TickRecord& tick, Question question, std::string answer) {
    // The comparison is one of text, so callers must pass the answer in the form right_answer
    // writes. That is why the checkers turn the number read back into text: "007" becomes "7" and
    // can match.
    const std::string right = right_answer(tick, question);
    if (answer == right) {
        return Checked{Verdict::right, std::move(answer), "right"};
    }
    std::string said = "wrong, ";
    switch (question) {
        case Question::job:
            said += tick.served < 0 ? std::string("nothing is served")
                                    : concat({"job ", right, " is served"});
            break;
        case Question::level:
            // The level alone would not say whose it is, so the job is named as well: with job 5
            // served from level 2, a wrong answer reads "wrong, job 5 is at level 2".
            said += tick.served < 0
                        ? std::string("nothing is served")
                        : concat({"job ", std::to_string(tick.served), " is at level ", right});
            break;
        case Question::memory:
            said += concat({"it stands at ", right});
            break;
    }
    return Checked{Verdict::wrong, std::move(answer), std::move(said)};
}

Checked check_job(const TickRecord& tick, const std::string& text) {
    // "none" is a real answer and is counted even when a job was served; it is right only when the
    // record's served is negative.
    if (text == "none") {
        return judged(tick, Question::job, text);
    }
    std::int64_t job = 0;
    if (!read_digits(text, &job)) {
        return mistyped("a job is its number, such as 3, or none");
    }
    // A job's id is the tick that offered it, so the jobs offered so far are 0 to this tick.
    if (job > tick.number) {
        // The tick's own job may be answered, since its offer comes before the service: on tick 4,
        // "4" is judged while "5" is mistyped and costs nothing. A number too long for 64 bits
        // ends here as well.
        return mistyped(concat({"job ", text, " is not offered yet: the jobs so far are 0 to ",
                                std::to_string(tick.number)}));
    }
    return judged(tick, Question::job, std::to_string(job));
}

Checked check_level(const Run& run, const TickRecord& tick, const std::string& text) {
    if (text == "none") {
        return judged(tick, Question::level, text);
    }
    std::int64_t level = 0;
    if (!read_digits(text, &level)) {
        return mistyped("a level is its number, such as 2, or none");
    }
    // Levels count from 1, so 0 is mistyped rather than wrong. The bound is the run's own, and the
    // message tells it.
    if (level < 1 || level > run.scenario.level_count) {
        return mistyped(
            concat({"the run has levels 1 to ", std::to_string(run.scenario.level_count)}));
    }
    return judged(tick, Question::level, std::to_string(level));
}

Checked check_memory(const Run& run, const TickRecord& tick, const std::string& text) {
    // The text is split at the first colon. In "2:1:3" the second part is "1:3", which read_digits
    // refuses, and a missing side, as in ":1", is refused as empty.
    const std::size_t colon = text.find(':');
    std::int64_t class_number = 0;
    std::int64_t level = 0;
    if (colon == std::string::npos || !read_digits(text.substr(0, colon), &class_number) ||
        !read_digits(text.substr(colon + 1), &level)) {
        return mistyped("the memory is its class and level as C:L, such as 2:1");
    }
    // The ranges are checked on the 64-bit values, before place_answer's Place narrows them, so a
    // huge class number is refused and cannot wrap round to a valid one.
    if (class_number < 1 || class_number > class_count) {
        return mistyped(concat({"the classes are 1 to ", std::to_string(class_count)}));
    }
    if (level < 1 || level > run.scenario.level_count) {
        return mistyped(
            concat({"the run has levels 1 to ", std::to_string(run.scenario.level_count)}));
    }
    return judged(tick, Question::memory,
                  place_answer(Place{static_cast<std::int32_t>(class_number),
                                     static_cast<std::int32_t>(level)}));
}

// The index is not checked: quiz.tick must lie within this run's ticks. go_on stops at the last
// tick, and a change of rule keeps the tick, so each run played must have as many ticks.
const TickRecord& tick_shown(const Run& run, const Quiz& quiz) {
    return run.ticks[static_cast<std::size_t>(quiz.tick)];
}

// Goes to the next tick, or past the last.
void go_on(const Run& run, Quiz* quiz) {
    // At the end only over and the message change. The tick, its answers and asking stay as they
    // are, so the last tick remains on the screen with its verdicts.
    if (quiz->tick >= last_tick(run)) {
        quiz->over = true;
        quiz->said = concat({"that was the last tick: ", std::to_string(answers_right(*quiz)),
                             " of ", std::to_string(answers_given(*quiz)), " right; q quits"});
        return;
    }
    quiz->tick += 1;
    // The three fields are cleared together with the step: asking says how many entries of given
    // are filled, so an old value would show the last tick's answers as this one's.
    quiz->asking = 0;
    quiz->given = {};
    quiz->typed.clear();
}

// Called by quiz_key only while a question is open, so asking is below question_count and can
// index given.
void answer(const Run& run, Quiz* quiz) {
    // Blank typing leaves the state as it was, so an Enter pressed by accident is not counted as
    // wrong.
    if (tidied(quiz->typed).empty()) {
        quiz->said = "type an answer, then Enter";
        return;
    }
    const auto question = static_cast<Question>(quiz->asking);
    Checked checked = check_answer(run, tick_shown(run, *quiz), question, quiz->typed);
    if (checked.verdict == Verdict::mistyped) {
        // Told, and the typing kept to be mended; nothing is counted.
        quiz->said = checked.said;
        return;
    }
    // Stored before asking moves on, as asking is the slot of the question just answered.
    quiz->given[quiz->asking] = std::move(checked);
    quiz->typed.clear();
    quiz->asking += 1;
    // Only the third answer records the tick, so a tick left half answered has no part in the
    // score. The rule is kept with it, as the same tick may be answered again under another.
    if (quiz->asking == question_count) {
        AnsweredTick answered{quiz->tick, quiz->rule, {}, {}};
        for (std::size_t at = 0; at < question_count; ++at) {
            answered.answers[at] = quiz->given[at].answer;
            answered.right[at] = quiz->given[at].verdict == Verdict::right;
        }
        quiz->answered.push_back(std::move(answered));
    }
}

// Moves to the next rule of `runs` at the same tick, or the one before. A tick already answered
// under it shows those answers, checked again against its record, so that no tick is scored
// twice under one rule; any other is asked afresh.
void ask_under_rule(std::span<const Run> runs, bool forward, Quiz* quiz) {
    // switch_rule works on a StepView, so a temporary one carries the rule in and brings the new
    // rule, or the message that there is no other, back out.
    StepView view;
    view.rule = quiz->rule;
    switch_rule(runs.size(), forward, &view);
    if (runs.size() < 2) {
        quiz->said = view.said;
        return;
    }
    quiz->rule = view.rule;
    const Run& run = runs[quiz->rule];
    // Worked out before asking is reset below. With 1 or 2 answers in, they are lost and the user
    // is told; with all three in, they are already in answered.
    const bool dropped = quiz->asking > 0 && quiz->asking < question_count;
    quiz->asking = 0;
    quiz->given = {};
    quiz->typed.clear();
    for (const AnsweredTick& answered : quiz->answered) {
        if (answered.tick == quiz->tick && answered.rule == quiz->rule) {
            // AnsweredTick keeps only each answer's text and whether it was right, so the
            // verdict's wording is made again by check_answer. The texts are already in their
            // written form and are judged as before.
            for (std::size_t at = 0; at < question_count; ++at) {
                quiz->given[at] = check_answer(run, tick_shown(run, *quiz),
                                               static_cast<Question>(at), answered.answers[at]);
            }
            // Marks the tick as done, which shows its service and keeps quiz_key from taking
            // answers that would record it a second time.
            quiz->asking = question_count;
        }
    }
    quiz->said = concat(
        {"now under ", rule_name(run.rule), dropped ? "; the answers begun are dropped" : ""});
}

// Each label is padded to 8 columns, in line with "served  " and "score   ", and quiz_screen takes
// the first one's length as the width of them all.
constexpr std::array<std::string_view, question_count> labels{"job     ", "level   ", "memory  "};

// The question at the foot of the screen, for the question being asked.
constexpr std::array<std::string_view, question_count> questions{
    "which job is served? its number, or none: ", "from which level? its number, or none: ",
    "where does the memory stand after it? C:L: "};

// The score, and the ticks missed: as many of the latest as fit in `room`, so that the tick
// just missed is always seen.
std::string score_text(const Quiz& quiz, std::size_t room) {
    const std::string text =
        concat({std::to_string(answers_right(quiz)), " of ", std::to_string(answers_given(quiz)),
                " answers right; ticks missed: "});
    const std::vector<std::int32_t> missed = ticks_missed(quiz);
    if (missed.empty()) {
        return text + "none";
    }
    std::string list;
    // Goes from the latest missed tick backwards, putting each before the list, so the list still
    // reads in rising order and it is the oldest that fall away.
    for (std::size_t left = missed.size(); left > 0; --left) {
        const std::string item = std::to_string(missed[left - 1]);
        const std::string_view ellipsis = "..., ";
        // The latest tick goes in whatever the room; an earlier one must leave space for the
        // ellipsis too. With 36 characters of text, room for 45 and ticks 2, 5 and 11 missed, "11"
        // goes in, then 5 needs 36 + 5 + 1 + 2 + 2 = 46, so the list ends as "..., 11".
        if (!list.empty() && text.size() + ellipsis.size() + item.size() + 2 + list.size() > room) {
            list = concat({ellipsis, list});
            break;
        }
        list = list.empty() ? item : concat({item, ", ", list});
    }
    return text + list;
}

// The line of answer `at`: what was answered, with its verdict once the tick's service is shown
// (`revealed`), or a mark on the one being asked.
ScreenLine answer_line(const Quiz& quiz, std::size_t at, bool asks, bool revealed) {
    ScreenLine line;
    add(line, std::string(labels[at]), Ink::label);
    if (!asks) {
        // The words stand on the first of the three lines only; the others keep their labels, so
        // the screen has the same height on a tick that asks nothing.
        add(line, at == 0 ? "nothing to answer on this tick" : "");
    } else if (at < quiz.asking) {
        add(line, quiz.given[at].answer);
        // Verdicts wait for the third answer because a wrong one tells the right answer: "nothing
        // is served" on the job would give away the level too.
        if (revealed) {
            const bool right = quiz.given[at].verdict == Verdict::right;
            add(line, ": ");
            add(line, quiz.given[at].said, right ? Ink::label : Ink::alert);
        }
    } else if (at == quiz.asking) {
        add(line, "?", Ink::alert);
    }
    return line;
}

// The screen's last line: the question and what is typed while `asking`, else the keys; the
// key of the rules where several are played.
ScreenLine key_line(const Quiz& quiz, bool asking, std::size_t rule_count) {
    ScreenLine keys;
    // The end of the quiz is tested first, as it overrides both other states.
    if (quiz.over) {
        add(keys, "q", Ink::label);
        add(keys, " quit: the quiz is over");
    } else if (asking) {
        // The caller passes asking as true only while a question is open, which keeps this index
        // below question_count.
        add(keys, std::string(questions[quiz.asking]), Ink::label);
        add(keys, concat({quiz.typed, "_  "}));
        add(keys, "Enter", Ink::label);
        add(keys, " answer  ");
        add(keys, "q", Ink::label);
        add(keys, " quit");
    } else {
        add(keys, "Enter", Ink::label);
        add(keys, " next tick  ");
        add(keys, "q", Ink::label);
        add(keys, " quit  ");
        add(keys, "a", Ink::label);
        add(keys, quiz.view.all_classes ? " used classes" : " all classes");
    }
    if (rule_count > 1) {
        add(keys, "  ");
        // With two rules, forward and backward lead to the same other rule, so one key is named.
        add(keys, rule_count == 2 ? "r" : "r/R", Ink::label);
        add(keys, " rule");
    }
    return keys;
}

}  // namespace

// A negative served means that no job was served, and served_place is read only when one was. The
// memory has a place either way, so it has no "none".
std::string right_answer(const TickRecord& tick, Question question) {
    switch (question) {
        case Question::job:
            return tick.served < 0 ? std::string("none") : std::to_string(tick.served);
        case Question::level:
            return tick.served < 0 ? std::string("none") : std::to_string(tick.served_place.level);
        case Question::memory:
            return place_answer(tick.memory_after);
    }
    return "";
}

// Tidying once here lets the checkers compare with a lower-case "none" and expect no blanks at the
// ends.
Checked check_answer(const Run& run, const TickRecord& tick, Question question,
                     std::string_view typed) {
    const std::string text = tidied(typed);
    switch (question) {
        case Question::job:
            return check_job(tick, text);
        case Question::level:
            return check_level(run, tick, text);
        case Question::memory:
            return check_memory(run, tick, text);
    }
    return mistyped("");
}

// The view is reset along with the rest, so its scroll, choice of classes and fit are lost too.
void start_quiz(Quiz* quiz) {
    *quiz = Quiz{};
}

bool quiz_asks(const Run& run, const Quiz& quiz) {
    return tick_shown(run, quiz).dispatched;
}

// Wraps the run in a span of one, so quiz->rule must be 0, and the rule keys only say that there
// is no other rule.
void quiz_key(const Run& run, QuizKey key, int rows, Quiz* quiz) {
    quiz_key(std::span<const Run>(&run, 1), key, rows, quiz);
}

void quiz_key(std::span<const Run> runs, QuizKey key, int rows, Quiz* quiz) {
    const Run& run = runs[quiz->rule];
    // A message lasts until the next key; it is cleared before the key acts, so that what the key
    // says stays.
    quiz->said.clear();
    // Taken once, before the key changes anything. A tick that does not dispatch is never asking,
    // though its asking field stays 0.
    const bool asking = quiz_asks(run, *quiz) && quiz->asking < question_count;
    const auto next = [&] {
        if (quiz->over) {
            quiz->said = "the quiz is over; q quits";
        } else if (asking) {
            quiz->said = "answer first, then Enter";
        } else {
            go_on(run, quiz);
        }
    };
    // A page keeps one line of the last view in sight: 10 rows move by 9. With 0 or 1 rows it
    // still moves by one line.
    const int page = std::max(1, rows - 1);
    switch (key) {
        case QuizKey::enter:
            // Enter has two uses: it gives the answer while a question is open, and otherwise goes
            // on as the next key does.
            if (asking && !quiz->over) {
                answer(run, quiz);
            } else {
                next();
            }
            break;
        case QuizKey::next:
            next();
            break;
        case QuizKey::erase:
            // The check is needed because pop_back on an empty string is undefined.
            if (!quiz->typed.empty()) {
                quiz->typed.pop_back();
            }
            break;
        case QuizKey::cancel:
            quiz->typed.clear();
            break;
        case QuizKey::line_up:
            // The scroll is not bounded here and may pass either end; clamp_scroll, called while
            // drawing, brings it back into range once the lines are known.
            quiz->view.scroll -= 1;
            break;
        case QuizKey::line_down:
            quiz->view.scroll += 1;
            break;
        case QuizKey::page_up:
            quiz->view.scroll -= page;
            break;
        case QuizKey::page_down:
            quiz->view.scroll += page;
            break;
        case QuizKey::classes:
            quiz->view.all_classes = !quiz->view.all_classes;
            break;
        case QuizKey::next_rule:
        case QuizKey::rule_before:
            ask_under_rule(runs, key == QuizKey::next_rule, quiz);
            break;
        case QuizKey::quit:
            quiz->done = true;
            break;
    }
}

// The character is not examined, as check_answer judges the whole text at Enter. Once 12 are held,
// a further one is refused with a message and the typing is kept.
void quiz_char(char typed, Quiz* quiz) {
    quiz->said.clear();
    if (quiz->typed.size() >= typed_limit) {
        quiz->said = "that is longer than any answer";
        return;
    }
    quiz->typed.push_back(typed);
}

// Counts over the recorded ticks only, so answers begun on the present tick are left out until its
// third is in. A tick answered under two rules counts under both.
std::int64_t answers_right(const Quiz& quiz) {
    std::int64_t right = 0;
    for (const AnsweredTick& tick : quiz.answered) {
        right += std::count(tick.right.begin(), tick.right.end(), true);
    }
    return right;
}

// Each recorded tick holds exactly question_count answers, so 4 ticks make 12.
std::int64_t answers_given(const Quiz& quiz) {
    return static_cast<std::int64_t>(quiz.answered.size() * question_count);
}

// Comparing with the last entry alone is enough because the quiz never goes back to an earlier
// tick: tick 4 missed under two rules is listed once.
std::vector<std::int32_t> ticks_missed(const Quiz& quiz) {
    std::vector<std::int32_t> missed;
    for (const AnsweredTick& tick : quiz.answered) {
        // A tick is answered under one rule after another, so a tick missed twice is adjacent.
        if (std::count(tick.right.begin(), tick.right.end(), false) > 0 &&
            (missed.empty() || missed.back() != tick.tick)) {
            missed.push_back(tick.tick);
        }
    }
    return missed;
}

void fit_quiz(std::span<const Run> runs, int width, StepView* view) {
    if (view->fit.width == width) {
        return;
    }
    StepFit fit;
    fit.width = width;
    for (const Run& run : runs) {
        // A fresh view for each run, because fit_step returns at once when the view it is given is
        // already fitted to this width.
        StepView each;
        fit_step(run, width, &each);
        // The tallest need wins: if one run's reasons take 2 rows and another's 3, both get 3, and
        // the lines below do not jump when the rule changes. Classes are joined likewise, so one
        // reached under a single rule is shown under all.
        fit.why_rows = std::max(fit.why_rows, each.fit.why_rows);
        for (std::size_t at = 0; at < fit.reached.size(); ++at) {
            fit.reached[at] = fit.reached[at] || each.fit.reached[at];
        }
    }
    view->fit = fit;
}

StepScreen quiz_screen(const Run& run, const Quiz& quiz, int width) {
    return quiz_screen(std::span<const Run>(&run, 1), quiz, width);
}

StepScreen quiz_screen(std::span<const Run> runs, const Quiz& quiz, int width) {
    const Run& run = runs[quiz.rule];
    const TickRecord& tick = tick_shown(run, quiz);
    const bool asks = tick.dispatched;
    const bool revealed = asks && quiz.asking == question_count;
    // The quiz is const, so the view is copied and set up here. The fit worked out on the copy is
    // lost on return, so a caller that draws often should call fit_quiz on quiz.view first, as
    // run_quiz does.
    StepView view = quiz.view;
    fit_quiz(runs, width, &view);
    view.tick = quiz.tick;
    // Until the answers are in, step_screen gets the offer's state, so neither the queues nor the
    // memory give the service away. whole is turned off next because it would show the service
    // regardless.
    view.service = revealed;
    view.whole = false;
    StepScreen screen = step_screen(run, view, width);

    // The service's line: hidden until the answers are in, and said where nothing is asked.
    if (!revealed && screen.top.size() > 2) {
        ScreenLine served;
        add(served, "served  ", Ink::label);
        if (asks) {
            add(served, "?", Ink::alert);
        } else {
            add(served, "nothing: this tick does not dispatch");
        }
        // Index 2 is the served line after the tick and the offer. This holds while the view has
        // no title or question, which would come first, and it must be done before the rule's line
        // is put on top.
        screen.top[2] = std::move(served);
    }

    // The rule asked, where there is a choice, above the tick as --step has it; the answers,
    // each checked once the three are in; then the score.
    if (runs.size() > 1) {
        screen.top.push_back(shown_rule_line(runs, quiz.rule));
        // Brings the line just appended to the front and moves the others down by one, in order.
        std::rotate(screen.top.begin(), screen.top.end() - 1, screen.top.end());
    }
    for (std::size_t at = 0; at < question_count; ++at) {
        screen.top.push_back(answer_line(quiz, at, asks, revealed));
    }
    ScreenLine score;
    add(score, "score   ", Ink::label);
    const int label = static_cast<int>(labels[0].size());
    // The room is what the 8-column label leaves: 72 of 80 columns. Taking the larger of the two
    // first gives 0 on a narrower screen, where a negative number would turn into a huge size.
    add(score, score_text(quiz, static_cast<std::size_t>(std::max(width, label) - label)));
    screen.top.push_back(std::move(score));

    ScreenLine keys = key_line(quiz, asks && !revealed, runs.size());
    screen.keys = std::move(keys);
    // Any message from the step view is replaced by the quiz's own, or by an empty line.
    screen.said.clear();
    if (!quiz.said.empty()) {
        add(screen.said, quiz.said, Ink::alert);
    }
    return screen;
}

std::vector<std::string> quiz_report(const Run& run, const Quiz& quiz) {
    return quiz_report(std::span<const Run>(&run, 1), quiz);
}

std::vector<std::string> quiz_report(std::span<const Run> runs, const Quiz& quiz) {
    std::vector<std::string> lines;
    constexpr std::array<std::string_view, question_count> names{"job ", "level ", "memory "};
    for (const AnsweredTick& answered : quiz.answered) {
        // Each line uses the run of the rule its tick was answered under, not the one shown last,
        // since the right answers may differ between rules.
        const Run& run = runs[answered.rule];
        const TickRecord& tick = run.ticks[static_cast<std::size_t>(answered.tick)];
        std::string line =
            concat({"tick ", std::to_string(answered.tick),
                    runs.size() > 1 ? concat({", ", rule_name(run.rule)}) : "", ":"});
        for (std::size_t at = 0; at < question_count; ++at) {
            line += concat({at == 0 ? " " : ", ", names[at], answered.answers[at]});
            // The right answer is not kept in AnsweredTick, so it is read from the record again. A
            // line may read "tick 4: job 3 right, level 2 wrong (1), memory 2:1 right".
            line += answered.right[at]
                        ? std::string(" right")
                        : concat({" wrong (", right_answer(tick, static_cast<Question>(at)), ")"});
        }
        lines.push_back(std::move(line));
    }
    std::string missed;
    for (const std::int32_t tick : ticks_missed(quiz)) {
        missed += concat({missed.empty() ? "" : ", ", std::to_string(tick)});
    }
    // Written even when no tick was answered, as "score 0 of 0 answers right, on 0 ticks; ticks
    // missed: none". The tick count is of recorded entries, so one tick under two rules counts
    // twice here but is listed once if missed.
    lines.push_back(concat({"score ", std::to_string(answers_right(quiz)), " of ",
                            std::to_string(answers_given(quiz)), " answers right, on ",
                            std::to_string(quiz.answered.size()),
                            quiz.answered.size() == 1 ? " tick" : " ticks",
                            "; ticks missed: ", missed.empty() ? "none" : missed}));
    return lines;
}

}  // namespace mlq
