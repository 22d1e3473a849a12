// The terminal side of --quiz: the keys as curses reads them, the screen drawn as --step draws
// its own, and the report written once the terminal is given back.
#include <curses.h>

#include "lab/step/quiz.hpp"

namespace mlq {

namespace {

// The quiz's key for the terminal's `key`, or false for one that is typed or not taken.
bool quiz_key_of(int key, QuizKey* quiz) {
    switch (key) {
        case '\n':
        case '\r':
        case KEY_ENTER:
            *quiz = QuizKey::enter;
            return true;
        case KEY_RIGHT:
        case ' ':
            *quiz = QuizKey::next;
            return true;
        case KEY_BACKSPACE:
        case '\b':
        case 0x7f:
            *quiz = QuizKey::erase;
            return true;
        case 0x1b:
            *quiz = QuizKey::cancel;
            return true;
        case KEY_UP:
            *quiz = QuizKey::line_up;
            return true;
        case KEY_DOWN:
            *quiz = QuizKey::line_down;
            return true;
        case KEY_PPAGE:
            *quiz = QuizKey::page_up;
            return true;
        case KEY_NPAGE:
            *quiz = QuizKey::page_down;
            return true;
        case 'a':
        case 'A':
            *quiz = QuizKey::classes;
            return true;
        case 'r':
            *quiz = QuizKey::next_rule;
            return true;
        case 'R':
            *quiz = QuizKey::rule_before;
            return true;
        case 'q':
        case 'Q':
            *quiz = QuizKey::quit;
            return true;
        default:
            return false;
    }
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
