#pragma once

// mlqlab --step: a recorded run shown tick by tick in the terminal, so that any tick, the first,
// the last or one far back, is shown at once.
// What a tick's screen says is laid out here as lines of text (step_screen), apart from the
// terminal; run_step only draws those lines and reads keys.

#include <cstdint>
#include <cstdio>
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

// Where the view is: the tick shown, the first line of the classes shown, the digits of a tick
// being typed, and a word said after the last key.
struct StepView {
    std::int32_t tick = 0;
    std::int32_t scroll = 0;
    std::string typed;
    std::string said;
    bool done = false;
    std::string title;     // a scenario file's, on the top line; or none
    std::string question;  // a scenario file's, under it; or none
};

// The keys, as the terminal names them.
enum class StepKey : std::uint8_t {
    next,       // Right, space
    enter,      // next, or go to the tick typed
    previous,   // Left
    first,      // Home
    last,       // End
    go,         // g: go to the tick typed
    erase,      // Backspace: the last digit typed
    cancel,     // Escape: what was typed
    line_up,    // Up
    line_down,  // Down
    page_up,    // PgUp
    page_down,  // PgDn
    quit,       // q
};

// A screen: the lines above the classes, the classes' lines (of which a window is shown), and
// the one line of keys at the foot.
struct StepScreen {
    std::vector<ScreenLine> top;
    std::vector<ScreenLine> classes;
    ScreenLine keys;
};

// The smallest terminal the view is drawn in; a smaller one is asked to grow.
constexpr int step_min_width = 40;
constexpr int step_min_height = 8;

// The rows of `screen`, on a terminal of `height`, that show classes.
int class_rows(const StepScreen& screen, int height);

// Applies `key` to `view`, the classes' window being `rows` lines high. Moving never leaves
// the run: a key that cannot move says why in view->said.
void step_key(const Run& run, StepKey key, int rows, StepView* view);

// Adds digit `digit` ('0' to '9') to the tick being typed.
void step_digit(const Run& run, char digit, StepView* view);

// Keeps the window on the classes within them, for a screen of `height` rows.
void clamp_scroll(const StepScreen& screen, int height, StepView* view);

// What tick view.tick looks like on a screen `width` columns wide.
StepScreen step_screen(const Run& run, const StepView& view, int width);

// The rule between the tick and the classes; when the classes do not fit in `height` rows, it
// says which of their lines are shown and the keys that scroll them.
ScreenLine rule_line(const StepScreen& screen, const StepView& view, int width, int height);

// Draws `screen` on the current ncurses screen and shows it, in colour when `colour` (the
// colours having been started by start_step_colours).
void draw_step(const StepScreen& screen, const StepView& view, bool colour);

// Sets up the colours of each class and of a refusal on the current ncurses screen.
void start_step_colours();

// Shows `run` on the terminal of standard input and output until the user quits. Returns
// mlqlab's exit status: 0, or 2 (one line on `err`) without a terminal.
int run_step(const Run& run, std::FILE* err, std::string_view title = {},
             std::string_view question = {});

}  // namespace mlq
