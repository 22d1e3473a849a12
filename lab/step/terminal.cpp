// The terminal side of --step: ncurses draws the lines that step_screen lays out, and reads the
// keys. The terminal is given back as it was on quit and on SIGINT, SIGTERM or SIGHUP.
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lab/record/colours.hpp"
#include "lab/step/step.hpp"

namespace mlq {

namespace {

// Each class in its lightest tone of the picture, as near as the terminal has it, and a
// refusal in the picture's colour of one; every colour of the view is chosen here.
struct Hue {
    short eight;
    short many;  // on a terminal of 256 colours
};
constexpr std::array<Hue, class_count> class_hues = [] {
    std::array<Hue, class_count> hues{};
    for (std::size_t index = 0; index < hues.size(); ++index) {
        hues[index] =
            Hue{class_colours[index].eight, nearest_of_256(class_colours[index].tones[0])};
    }
    return hues;
}();
constexpr Hue alert_hue{refusal_eight, nearest_of_256(refusal_colour)};
static_assert(class_colours[0].eight == COLOR_BLUE && class_colours[1].eight == COLOR_YELLOW &&
                  class_colours[2].eight == COLOR_MAGENTA &&
                  class_colours[3].eight == COLOR_GREEN && refusal_eight == COLOR_RED,
              "the eight colours are curses' own numbers");
constexpr short alert_pair = class_count + 1;

// The signal that asked the view to end, or 0. The handler only notes it; the loop, which
// wakes at least every key_wait, gives the terminal back and then ends as the signal would.
volatile std::sig_atomic_t stop_signal = 0;
constexpr int key_wait_ms = 200;
constexpr std::array<int, 3> stop_signals{SIGINT, SIGTERM, SIGHUP};

extern "C" void note_stop(int signal) {
    stop_signal = signal;
}

// Whether colour is used: the terminal has it and NO_COLOR is not set to a non-empty value.
bool use_colour() {
    const char* no_colour = std::getenv("NO_COLOR");
    return has_colors() && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace

void start_step_colours() {
    start_color();
    use_default_colors();
    const bool many = COLORS >= 256;
    for (std::size_t index = 0; index < class_hues.size(); ++index) {
        const Hue& hue = class_hues[index];
        init_pair(static_cast<short>(index + 1), many ? hue.many : hue.eight, -1);
    }
    init_pair(alert_pair, COLORS >= 256 ? alert_hue.many : alert_hue.eight, -1);
}

namespace {

chtype attributes(const Span& span, bool colour) {
    const auto hue = [&](std::int32_t class_number) -> chtype {
        if (!colour || class_number < 1 || class_number > class_count) {
            return A_NORMAL;
        }
        return COLOR_PAIR(class_number);
    };
    switch (span.ink) {
        case Ink::plain:
            return A_NORMAL;
        case Ink::label:
            return A_BOLD;
        case Ink::heading:
            return A_BOLD | hue(span.class_number);
        case Ink::box:
            return hue(span.class_number);
        case Ink::offered:
            return A_BOLD | A_UNDERLINE | hue(span.class_number);
        case Ink::memory:
            return A_REVERSE | hue(span.class_number);
        case Ink::alert:
            return A_BOLD | (colour ? COLOR_PAIR(alert_pair) : A_NORMAL);
    }
    return A_NORMAL;
}

// Draws `line` at `row`, cut at the screen's width.
void draw_line(int row, const ScreenLine& line, bool colour) {
    move(row, 0);
    int column = 0;
    for (const Span& span : line) {
        const chtype ink = attributes(span, colour);
        for (const char byte : span.text) {
            if (column == COLS) {
                return;
            }
            chtype shown = static_cast<unsigned char>(byte);
            if (byte == box_left || byte == box_right) {
                shown = ACS_VLINE;
            } else if (byte == rule) {
                shown = ACS_HLINE;
            }
            addch(shown | ink);
            ++column;
        }
    }
}

}  // namespace

void draw_step(const StepScreen& screen, const StepView& view, bool colour,
               std::string_view option) {
    erase();
    // The lines above the classes, a rule, one line of classes, the word said and the keys.
    const int least_height = std::max(step_min_height, static_cast<int>(screen.top.size()) + 4);
    if (COLS < step_min_width || LINES < least_height) {
        // Wrapped at the terminal's width, in fewer words where the whole does not fit.
        const std::string need = COLS < step_min_width ? std::to_string(step_min_width) + " columns"
                                                       : std::to_string(least_height) + " lines";
        const char* const at_least = COLS < step_min_width ? " at least" : " at this width";
        const std::array<std::string, 3> messages{
            "mlqlab " + std::string(option) + " needs a terminal of " + need + at_least +
                "; q quits",
            std::string(option) + " needs " + need + "; q quits", "too small; q quits"};
        std::vector<std::string> lines;
        for (const std::string& words : messages) {
            lines = wrap_words(words, static_cast<std::size_t>(std::max(COLS, 1)));
            if (lines.size() <= static_cast<std::size_t>(std::max(LINES, 1))) {
                break;
            }
        }
        for (std::size_t row = 0; row < lines.size() && row < static_cast<std::size_t>(LINES);
             ++row) {
            mvaddnstr(static_cast<int>(row), 0, lines[row].c_str(), COLS);
        }
        refresh();
        return;
    }
    int row = 0;
    for (const ScreenLine& line : screen.top) {
        draw_line(row++, line, colour);
    }
    draw_line(row++, rule_line(screen, view, COLS, LINES), colour);
    const int rows = class_rows(screen, LINES);
    for (int at = 0; at < rows; ++at) {
        const auto index = static_cast<std::size_t>(view.scroll) + static_cast<std::size_t>(at);
        if (index < screen.classes.size()) {
            draw_line(row, screen.classes[index], colour);
        }
        ++row;
    }
    draw_line(LINES - 2, screen.said, colour);
    draw_line(LINES - 1, screen.keys, colour);
    refresh();
}

bool step_key_of(int key, StepKey* step) {
    switch (key) {
        case KEY_RIGHT:
        case ' ':
            *step = StepKey::next;
            return true;
        case '\n':
        case '\r':
        case KEY_ENTER:
            *step = StepKey::enter;
            return true;
        case KEY_LEFT:
            *step = StepKey::previous;
            return true;
        case KEY_HOME:
            *step = StepKey::first;
            return true;
        case KEY_END:
            *step = StepKey::last;
            return true;
        case 'g':
            *step = StepKey::go;
            return true;
        case KEY_BACKSPACE:
        case '\b':
        case 0x7f:
            *step = StepKey::erase;
            return true;
        case 0x1b:
            *step = StepKey::cancel;
            return true;
        case KEY_UP:
            *step = StepKey::line_up;
            return true;
        case KEY_DOWN:
            *step = StepKey::line_down;
            return true;
        case KEY_PPAGE:
            *step = StepKey::page_up;
            return true;
        case KEY_NPAGE:
            *step = StepKey::page_down;
            return true;
        case 'w':
        case 'W':
            *step = StepKey::whole;
            return true;
        case 'a':
        case 'A':
            *step = StepKey::classes;
            return true;
        case 'r':
            *step = StepKey::next_rule;
            return true;
        case 'R':
            *step = StepKey::rule_before;
            return true;
        case 'q':
        case 'Q':
            *step = StepKey::quit;
            return true;
        default:
            return false;
    }
}

namespace {

// Notes the stopping signals from here on, without restarting the wait for a key, so that the
// loop sees them. ncurses installs its own handlers only where none was set, so these stay.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (const int signal : stop_signals) {
        sigaction(signal, &action, nullptr);
    }
}

// Ends the process as the signal that stopped the view would have, now that the terminal is
// given back.
[[noreturn]] void end_as(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace

int run_terminal(std::string_view option, const TerminalLoop& loop, std::FILE* err) {
    for (const auto& [fd, name] :
         {std::pair{STDIN_FILENO, "standard input"}, std::pair{STDOUT_FILENO, "standard output"}}) {
        if (isatty(fd) == 0) {
            std::fprintf(err, "mlqlab: %.*s: %s is not a terminal (see mlqlab --help)\n",
                         static_cast<int>(option.size()), option.data(), name);
            return 2;
        }
    }
    // The terminal's own character set draws the frames, in UTF-8 where the locale is.
    std::setlocale(LC_ALL, "");
    catch_stop_signals();
    SCREEN* terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) {
        const char* type = std::getenv("TERM");
        std::fprintf(err,
                     "mlqlab: %.*s: the terminal type \"%s\" is not known (see mlqlab "
                     "--help)\n",
                     static_cast<int>(option.size()), option.data(), type == nullptr ? "" : type);
        return 2;
    }
    const bool colour = use_colour();
    if (colour) {
        start_step_colours();
    }
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    set_escdelay(100);
    // The cursor is hidden only once the view's own screen is up, so that a terminal that keeps
    // the cursor's state with each screen never has it hidden on the shell's.
    refresh();
    curs_set(0);
    timeout(key_wait_ms);

    bool changed = true;
    bool done = false;
    while (!done && stop_signal == 0) {
        if (changed) {
            loop.draw(colour);
            changed = false;
        }
        const int key = getch();
        if (key == ERR) {
            continue;
        }
        changed = true;
        done = loop.key(key);
    }
    // The view's screen is emptied before it is left: a terminal that reflows the lines of that
    // screen when it gives back its normal one, after a change of size, would otherwise push some
    // of them above the shell's lines.
    erase();
    refresh();
    endwin();
    delscreen(terminal);
    if (loop.after) {
        loop.after();
    }
    if (stop_signal != 0) {
        end_as(stop_signal);
    }
    return 0;
}

int run_step(std::span<const Run> runs, std::FILE* err, std::string_view title,
             std::string_view question) {
    StepView view;
    view.title = title;
    view.question = question;
    StepScreen screen;
    TerminalLoop loop;
    loop.draw = [&](bool colour) {
        fit_step(runs, COLS, &view);
        screen = step_screen(runs, view, COLS);
        clamp_scroll(screen, LINES, &view);
        draw_step(screen, view, colour);
    };
    loop.key = [&](int key) {
        StepKey step{};
        if (key >= '0' && key <= '9') {
            // The runs are of the same jobs, so each has the same ticks.
            step_digit(runs[view.rule], static_cast<char>(key), &view);
        } else if (step_key_of(key, &step)) {
            step_key(runs, step, class_rows(screen, LINES), &view);
        }
        return view.done;
    };
    return run_terminal("--step", loop, err);
}

}  // namespace mlq
