#pragma once

// mlqlab --step: a recorded run shown tick by tick in the terminal, so that any tick, the first,
// the last or one far back, is shown at once; or the same jobs played under several rules, one
// run a rule, shown one rule at a time (two side by side on a wide screen), a key switching to
// another at the same tick and step.
// What a tick's screen says is laid out here as lines of text (step_screen), apart from the
// terminal; run_step only draws those lines and reads keys.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lab/record/run.hpp"

namespace mlq {

// What a span of the screen's text stands for, which the terminal draws in its own way.
enum class Ink : std::uint8_t {
    plain,
    label,    // "offered", "served", the key names of the help line
    heading,  // a class's name, in its colour
    box,      // the frame of a queue, in its class's colour
    offered,  // the job offered on this tick, where it waits
    memory,   // the level that the dispatcher's memory holds
    alert,    // a refusal, or a word said after a key that could not be done
};

struct Span {
    std::string text;  // ASCII, or one of the box's characters below
    Ink ink;
    std::int32_t class_number;  // whose colour, 0 for none
};

// A queue's frame is drawn with the terminal's own line characters; the text holds these
// stand-ins, one byte each, for them.
constexpr char box_left = '\x01';
constexpr char box_right = '\x02';
constexpr char rule = '\x03';

using ScreenLine = std::vector<Span>;

// Appends `text` to `line`, drawn as `ink` in the colour of class `class_number` (0 for none).
void add(ScreenLine& line, std::string text, Ink ink = Ink::plain, std::int32_t class_number = 0);

// Its parts joined into one string, by appending: g++ 12 at -O3 warns, wrongly, of overlapping
// copies where a literal is added to a string.
std::string concat(std::initializer_list<std::string_view> parts);

// What holds for every tick of a run on a screen of one width, worked out once for that width so
// that a key costs no pass over the run: the height of the "why" area, enough for the longest
// reason, so that the boxes below stay put from tick to tick; and which classes the run's jobs
// reach. Worked out over several runs, it holds for every tick of each, so that the boxes stay
// put from rule to rule too.
struct StepFit {
    int width = -1;  // the width it was worked out for; -1 before it is
    int why_rows = 1;
    std::array<bool, class_count> reached{};
};

// Where the view is: the tick shown, whether its service is shown yet (a tick is shown first
// as its offer, then with its service), the first line of the classes shown, the digits of a
// tick being typed, a word said after the last key, and the keys' choices: ticks shown whole
// (offer and service at once), and every class rather than those the jobs reach. Where several
// runs of the same jobs are shown, one a rule, `rule` is the index of the one shown; the
// functions of one run leave it alone.
struct StepView {
    std::size_t rule = 0;
    std::int32_t tick = 0;
    bool service = false;
    std::int32_t scroll = 0;
    std::string typed;
    std::string said;
    bool whole = false;
    bool all_classes = false;
    bool done = false;
    StepFit fit;
    std::string title;     // a scenario file's, on the top line; or none
    std::string question;  // a scenario file's, under it; or none
};

// The keys, as the terminal names them.
enum class StepKey : std::uint8_t {
    next,         // Right, space: the next step (or tick, when ticks are shown whole)
    enter,        // next, or go to the tick typed
    previous,     // Left: the step (or tick) before
    first,        // Home
    last,         // End
    go,           // g: go to the tick typed
    erase,        // Backspace: the last digit typed
    cancel,       // Escape: what was typed
    line_up,      // Up
    line_down,    // Down
    page_up,      // PgUp
    page_down,    // PgDn
    whole,        // w: ticks shown whole, or in two steps again
    classes,      // a: every class, or only those the jobs reach again
    next_rule,    // r: the next rule's run, at the same tick and step (after the last, the first)
    rule_before,  // R: the rule before it (before the first, the last)
    quit,         // q
};

// The view's key for `key`, a key as curses reads it (a character, or KEY_RIGHT and the like),
// or false for one that the view does not take.
bool step_key_of(int key, StepKey* step);

// A screen: the lines above the classes, the classes' lines (of which a window is shown), and
// at the foot a line for the word said after a key, then the line of keys.
struct StepScreen {
    std::vector<ScreenLine> top;
    std::vector<ScreenLine> classes;
    ScreenLine said;
    ScreenLine keys;
};

// The smallest terminal the view is drawn in; a smaller one is asked to grow.
constexpr int step_min_width = 40;
constexpr int step_min_height = 8;

// The narrowest terminal on which two rules' screens stand side by side: each as wide as the
// classic terminal's 80 columns, so that their lines fit whole, and three columns between them.
constexpr int step_pair_width = 163;

// `text` wrapped at its words into lines of at most `room` characters (a word longer than that
// is cut), with no last word alone on its line where the line before can give it company.
std::vector<std::string> wrap_words(std::string_view text, std::size_t room);

// The rows of `screen`, on a terminal of `height`, that show classes.
int class_rows(const StepScreen& screen, int height);

// Works out view->fit for a screen `width` columns wide, unless it is already for that width.
void fit_step(const Run& run, int width, StepView* view);

// Works out view->fit over every run of `runs` (the same jobs under several rules), unless it
// is already for that width: the "why" area high enough for the longest reason of any of them,
// at the width each is shown in (half of `width` where two stand side by side), and the classes
// that any of them reaches.
void fit_step(std::span<const Run> runs, int width, StepView* view);

// Applies `key` to `view`, the classes' window being `rows` lines high. Moving never leaves
// the run: a key that cannot move says why in view->said. A key for another rule says that
// there is none.
void step_key(const Run& run, StepKey key, int rows, StepView* view);

// Applies `key` to `view` of `runs`, the same jobs under several rules: StepKey::next_rule and
// StepKey::rule_before switch view->rule (see switch_rule), every other key is step_key's on
// the run shown.
void step_key(std::span<const Run> runs, StepKey key, int rows, StepView* view);

// Switches view->rule to the next of `rule_count` runs (or the one before when not `forward`),
// round from the last to the first, keeping the tick, its step, the scroll and every choice;
// with one run, says in view->said that there is no other rule.
void switch_rule(std::size_t rule_count, bool forward, StepView* view);

// Adds digit `digit` ('0' to '9') to the tick being typed.
void step_digit(const Run& run, char digit, StepView* view);

// Keeps the window on the classes within them, for a screen of `height` rows.
void clamp_scroll(const StepScreen& screen, int height, StepView* view);

// What tick view.tick looks like on a screen `width` columns wide: its offer, or with its service
// when view.service or view.whole. It uses view.fit where that is for `width`, else works it out.
StepScreen step_screen(const Run& run, const StepView& view, int width);

// The line that names the rule of runs[shown] and the keys that switch to the others
// ("rule reset, 1 of 2  r per-class"), for a screen that shows one of several rules' runs.
ScreenLine shown_rule_line(std::span<const Run> runs, std::size_t shown);

// The screen of runs[view.rule], one of `runs`, the same jobs under several rules: as
// step_screen lays it out, with the fit worked out over all of `runs` (view.fit where that is
// for `width`), and, where there are two or more, shown_rule_line above the tick and the rule's
// keys in the line of keys. With one run it is step_screen's. From step_pair_width columns on,
// the next rule's screen stands on the right of it, each half as wide, a line between them, and
// the rule's line of each names it alone; the title, the question, the word said and the keys
// span both.
StepScreen step_screen(std::span<const Run> runs, const StepView& view, int width);

// The rule between the tick and the classes; when the classes do not fit in `height` rows, it
// says which of their lines are shown and the keys that scroll them.
ScreenLine rule_line(const StepScreen& screen, const StepView& view, int width, int height);

// Draws `screen` on the current ncurses screen and shows it, in colour when `colour` (the
// colours having been started by start_step_colours); on a terminal too small for it, asks in
// words that fit for a larger one, naming `option`, the view's.
void draw_step(const StepScreen& screen, const StepView& view, bool colour,
               std::string_view option = "--step");

// Sets up the colours of each class and of a refusal on the current ncurses screen.
void start_step_colours();

// What a full-screen view does on the terminal: draws its screen (COLS by LINES, in colour or
// not), takes a key as curses reads it (a character, or KEY_RIGHT and the like) and says
// whether it is done, and, if given, does what is left once the terminal is given back.
struct TerminalLoop {
    std::function<void(bool colour)> draw;
    std::function<bool(int key)> key;
    std::function<void()> after;
};

// Runs `loop` on the terminal of standard input and output until it is done, redrawing after
// every key and on a change of size, and gives the terminal back as it was, on a signal too
// (SIGINT, SIGTERM, SIGHUP), after which the process ends as that signal would end it.
// Returns 0, or 2 after one line on `err` that names `option` when there is no terminal.
int run_terminal(std::string_view option, const TerminalLoop& loop, std::FILE* err);

// Shows `runs`, the same jobs under one rule or several, on the terminal of standard input and
// output until the user quits, starting at the first. Returns mlqlab's exit status: 0, or 2
// (one line on `err`) without a terminal.
int run_step(std::span<const Run> runs, std::FILE* err, std::string_view title = {},
             std::string_view question = {});

}  // namespace mlq
