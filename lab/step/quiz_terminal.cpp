// The terminal side of --quiz: the keys as curses reads them, the screen drawn as --step draws
// its own, and the report written once the terminal is given back.
#include <curses.h>

#include "lab/step/quiz.hpp"

namespace mlq {

namespace {

// The quiz's key for the terminal's `key`, read as --step reads it, or false for one that is
// typed or not taken: the quiz does not move through the ticks at will.
bool quiz_key_of(int key, QuizKey* quiz) {
    StepKey step{};
    if (!step_key_of(key, &step)) {
        return false;
    }
    switch (step) {
        case StepKey::enter:
            *quiz = QuizKey::enter;
            return true;
        case StepKey::next:
            *quiz = QuizKey::next;
            return true;
        case StepKey::erase:
            *quiz = QuizKey::erase;
            return true;
        case StepKey::cancel:
            *quiz = QuizKey::cancel;
            return true;
        case StepKey::line_up:
            *quiz = QuizKey::line_up;
            return true;
        case StepKey::line_down:
            *quiz = QuizKey::line_down;
            return true;
        case StepKey::page_up:
            *quiz = QuizKey::page_up;
            return true;
        case StepKey::page_down:
            *quiz = QuizKey::page_down;
            return true;
        case StepKey::classes:
            *quiz = QuizKey::classes;
            return true;
        case StepKey::next_rule:
            *quiz = QuizKey::next_rule;
            return true;
        case StepKey::rule_before:
            *quiz = QuizKey::rule_before;
            return true;
        case StepKey::quit:
            *quiz = QuizKey::quit;
            return true;
        case StepKey::previous:
        case StepKey::first:
        case StepKey::last:
        case StepKey::go:
        case StepKey::whole:
            return false;
    }
    return false;
}

// Whether `key` is typed into an answer: the digits, the colon and the letters of "none".
bool typed_into_answer(int key) {
    return (key >= '0' && key <= '9') || key == ':' || key == 'n' || key == 'N' || key == 'o' ||
           key == 'O' || key == 'e' || key == 'E';
}

}  // namespace

int run_quiz(std::span<const Run> runs, std::FILE* out, std::FILE* err) {
    Quiz quiz;
    start_quiz(&quiz);
    StepScreen screen;
    TerminalLoop loop;
    loop.draw = [&](bool colour) {
        fit_quiz(runs, COLS, &quiz.view);
        screen = quiz_screen(runs, quiz, COLS);
        clamp_scroll(screen, LINES, &quiz.view);
        draw_step(screen, quiz.view, colour, "--quiz");
    };
    loop.key = [&](int key) {
        QuizKey taken{};
        if (typed_into_answer(key)) {
            quiz_char(static_cast<char>(key), &quiz);
        } else if (quiz_key_of(key, &taken)) {
            quiz_key(runs, taken, class_rows(screen, LINES), &quiz);
        }
        return quiz.done;
    };
    // The report goes to standard output below the shell's lines, as a command's output would,
    // on a signal too, so that no answer given is lost.
    loop.after = [&] {
        for (const std::string& line : quiz_report(runs, quiz)) {
            std::fprintf(out, "%s\n", line.c_str());
        }
        std::fflush(out);
    };
    return run_terminal("--quiz", loop, err);
}

}  // namespace mlq
