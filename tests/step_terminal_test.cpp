// mlqlab --step on a terminal: driven in tmux as a user drives it, keys sent and the screen
// read back and compared with the screens in tests/step_screens/; the terminal's state after it
// ends, on q and on a signal; and its refusal without a terminal. Then --quiz, driven the same
// way, and what it writes once it ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;
using mlq_test::ScratchDir;

// How long a screen may take to show what it must; only a fault comes near it.
constexpr auto screen_limit = 20s;

// The screen as compared: each row without its trailing blanks, and no blank rows at the end.
std::string tidy(const std::string& screen) {
    std::string out;
    std::size_t start = 0;
    while (start < screen.size()) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) {
            end = screen.size();
        }
        std::string row = screen.substr(start, end - start);
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
        start = end + 1;
    }
    while (out.size() >= 2 && out.ends_with("\n\n")) {
        out.pop_back();
    }
    return out == "\n" ? "" : out;
}

std::string expected_screen(const std::string& name) {
    return mlq_test::read_file(std::string(MLQ_STEP_SCREENS) + "/" + name + ".txt");
}

// A tmux server of the test's own, in its own folder, with one window of the size asked, in
// which mlqlab runs under mlq_tty_probe. Its environment is only what the test gives it.
class Tmux {
  public:
    Tmux(int width, int height, const std::string& terminal = "tmux-256color")
        : socket_(dir_.path() + "/tmux"),
          probe_(dir_.path() + "/probe"),
          made_(mkdir(probe_.c_str(), 0700) == 0),
          width_(width),
          height_(height) {
        std::ofstream conf(dir_.path() + "/tmux.conf");
        conf << "set -g default-terminal " << terminal << "\n"
             << "set -g status off\n";
        const std::ofstream empty(dir_.path() + "/empty");
    }
    ~Tmux() {
        if (started_) {
            run({"kill-server"});
        }
    }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;
    Tmux(Tmux&&) = delete;
    Tmux& operator=(Tmux&&) = delete;

    // Starts mlqlab with `args`, and `settings` ("NAME=VALUE") added to its environment.
    bool start(const std::vector<std::string>& args,
               const std::vector<std::string>& settings = {}) {
        if (!made_) {
            return false;
        }
        std::vector<std::string> command{
            "-f", dir_.path() + "/tmux.conf", "new-session", "-d",
            "-x", std::to_string(width_),     "-y",          std::to_string(height_)};
        for (const std::string& setting : settings) {
            command.insert(command.end(), {"-e", setting});
        }
        command.insert(command.end(), {"--", MLQ_TTY_PROBE_PATH, probe_, MLQLAB_PATH});
        command.insert(command.end(), args.begin(), args.end());
        started_ = run(command) == 0;
        return started_;
    }

    // The screen as tmux shows it, with its attributes as escape sequences when `styled`.
    std::string screen(bool styled = false) {
        std::vector<std::string> command{"capture-pane", "-p"};
        if (styled) {
            command.emplace_back("-e");
        }
        std::string out;
        run(command, &out);
        return out;
    }

    // Waits until the screen, tidied, is `expected`; returns the last one seen.
    std::string wait_for(const std::string& expected) {
        const auto deadline = std::chrono::steady_clock::now() + screen_limit;
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            seen = tidy(screen());
            if (seen == expected) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return seen;
    }

    // Waits until the screen shows `text`.
    bool wait_to_show(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + screen_limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (screen().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // Keys by tmux's names ("Right", "Home", "C-c") or as text.
    bool keys(const std::vector<std::string>& names) {
        std::vector<std::string> command{"send-keys"};
        command.insert(command.end(), names.begin(), names.end());
        return run(command) == 0;
    }

    bool resize(int width, int height) {
        return run({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)}) ==
               0;
    }

    // One of the pane's flags, such as alternate_on.
    std::string pane(const std::string& format) {
        std::string out;
        run({"display-message", "-p", "#{" + format + "}"}, &out);
        return out.substr(0, out.find('\n'));
    }

    // Waits until the pane's flag `format` is `value`; returns the last value seen.
    std::string wait_for_pane(const std::string& format, const std::string& value) {
        const auto deadline = std::chrono::steady_clock::now() + screen_limit;
        std::string seen;
        while (std::chrono::steady_clock::now() < deadline) {
            seen = pane(format);
            if (seen == value) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return seen;
    }

    // What the probe wrote into `name`, once it has, or nullopt.
    std::optional<std::string> probe(const std::string& name,
                                     std::chrono::milliseconds limit = screen_limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const std::string path = probe_ + "/" + name;
        while (std::chrono::steady_clock::now() < deadline) {
            if (access(path.c_str(), F_OK) == 0) {
                return mlq_test::read_file(path);
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

  private:
    int run(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::vector<std::string> command{"-u", "-S", socket_};
        command.insert(command.end(), args.begin(), args.end());
        const std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + dir_.path(),
                                                   "TMUX_TMPDIR=" + dir_.path(), "LC_ALL=C.UTF-8"};
        const std::string out_path = dir_.path() + "/tmux.out";
        const pid_t child = mlq_test::start_program(
            MLQ_TMUX_PATH, command, mlq_test::to_path(dir_.path() + "/empty"),
            mlq_test::to_path(out_path), mlq_test::to_path(dir_.path() + "/tmux.err"),
            &environment);
        if (child == -1) {
            return -1;
        }
        const std::optional<int> status = mlq_test::wait_for_exit(child, screen_limit);
        if (out != nullptr) {
            *out = mlq_test::read_file(out_path);
        }
        return status.value_or(-1);
    }

    ScratchDir dir_;
    std::string socket_;
    std::string probe_;
    bool made_;
    int width_;
    int height_;
    bool started_ = false;
};

bool has_tmux() {
    return !std::string_view(MLQ_TMUX_PATH).empty();
}

// A scenario played on a terminal of a size, keys sent one batch after another, each batch
// ending on a committed screen.
struct Stage {
    std::vector<std::string> keys;
    const char* screen;  // its file in tests/step_screens/, without ".txt"
};
struct Played {
    std::string_view name;
    std::vector<std::string> args;
    int width;
    int height;
    std::vector<Stage> stages;
};

void PrintTo(const Played& row, std::ostream* out) {
    *out << row.name;
}

class StepScreens : public testing::TestWithParam<Played> {};

TEST_P(StepScreens, ShowWhatTheKeysAskFor) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    const Played& played = GetParam();
    Tmux tmux(played.width, played.height);
    ASSERT_TRUE(tmux.start(played.args));
    for (const Stage& stage : played.stages) {
        const std::string expected = expected_screen(stage.screen);
        ASSERT_FALSE(expected.empty()) << stage.screen;
        if (!stage.keys.empty()) {
            ASSERT_TRUE(tmux.keys(stage.keys));
        }
        EXPECT_EQ(tmux.wait_for(expected), expected) << "screen " << stage.screen;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepScreens,
    testing::Values(
        // mlqsim's run on the classic terminal: the first tick's offer, then its service; on by
        // each of the three keys for next, step by step, and a step back to an offer; a jump
        // typed lands on the offer of a refusal, marked at its full queue, and then its service,
        // where the queue has room again; then past the last tick and before the first.
        Played{"DefaultRunAt80x24",
               {"--step"},
               80,
               24,
               {{{}, "default-tick-0"},
                {{"Right"}, "default-tick-0-service"},
                {{"Space", "Enter", "Right", "Right", "Right", "Right", "Right", "Right", "Left"},
                 "default-tick-4"},
                {{"1", "6", "g"}, "default-tick-16"},
                {{"Right"}, "default-tick-16-service"},
                {{"End"}, "default-tick-29"},
                {{"Right"}, "default-past-the-last"},
                {{"Home", "Left"}, "default-before-the-first"}}},
        // Ticks shown whole, a tick a key, and then in two steps again from the next offer; W as w.
        Played{"WholeTicks",
               {"--step"},
               80,
               24,
               {{{"w"}, "whole-tick-0"},
                {{"Right", "Right"}, "whole-tick-2"},
                {{"w", "Right"}, "two-steps-tick-3"},
                {{"W"}, "whole-tick-3"}}},
        // A larger terminal shows longer queues whole; an overflowing queue ends in a count.
        Played{"LongQueuesAt120x30",
               {"--step", "--capacity=-1", "--ticks=60", "--serve-every=5", "--jobs=1,2,2,2"},
               120,
               30,
               {{{"5", "9", "Enter"}, "long-queues-tick-59"}}},
        // Five levels of three classes do not fit in 16 lines: the rule says which lines are
        // shown, and the classes scroll by line and by page.
        Played{"ScrollsWhereTheClassesDoNotFit",
               {"--step", "--levels=5", "--jobs=1:5,1:1,2:3,4:5"},
               60,
               16,
               {{{"8", "Enter"}, "five-levels-tick-8"},
                {{"PgDn", "Down"}, "five-levels-scrolled"},
                {{"NPage", "NPage", "NPage"}, "five-levels-bottom"},
                {{"Up"}, "five-levels-bottom-up"},
                {{"PgUp", "PgUp", "PgUp"}, "five-levels-tick-8"}}},
        // One class of five levels fits 80x24 whole, as only the class its jobs reach is drawn;
        // a shows every class, which then scroll; A as a.
        Played{"OneClassOfFiveLevels",
               {"--step", "--levels=5", "--ticks=20", "--jobs=1:4,1:2,1:5,1:4"},
               80,
               24,
               {{{"1", "2", "g"}, "one-class-tick-12"},
                {{"Right"}, "one-class-tick-12-service"},
                {{"a"}, "one-class-all-classes"},
                {{"a"}, "one-class-tick-12-service"},
                {{"A"}, "one-class-all-classes"}}},
        // With room for one job, a refusal is shown beside the full queue that made it.
        Played{"CapacityOne",
               {"--step", "--levels=1", "--capacity=1", "--ticks=16", "--serve-every=3",
                "--jobs=1,1,0,3,9,2,3"},
               80,
               24,
               {{{"6", "g"}, "capacity-one-tick-6"}}},
        // A tick typed that the run does not have is refused, and the typing can be mended; a
        // 0 typed is a digit like the others, and Ctrl-H and Ctrl-J erase and go on as
        // Backspace and Enter do.
        Played{"TypedTicks",
               {"--step", "--ticks=12"},
               80,
               24,
               {{{"9", "9"}, "typed-99"},
                {{"Enter"}, "typed-no-tick-99"},
                {{"7", "BSpace", "3"}, "typed-3"},
                {{"Escape", "g"}, "typed-nothing"},
                {{"1", "0", "g"}, "typed-tick-10"},
                {{"9", "C-h", "C-j"}, "typed-tick-10-service"}}},
        // Below the size the view needs, it says so in words that fit.
        Played{"TooNarrow", {"--step"}, 30, 6, {{{}, "too-small-30x6"}}},
        // In as many lines as it takes, and then in fewer words.
        Played{"TooNarrowInThreeLines", {"--step"}, 30, 3, {{{}, "too-small-30x3"}}},
        Played{"TooNarrowInTwoLines", {"--step"}, 30, 2, {{{}, "too-small-30x2"}}},
        Played{"TooSmallForMoreThanTwoWords", {"--step"}, 10, 2, {{{}, "too-small-10x2"}}},
        Played{"TooShort", {"--step"}, 80, 8, {{{}, "too-short-80x8"}}},
        // The least size, and one column or one line less. A run whose reasons take one line at
        // 40 columns is drawn in 40x8; every queue refuses at capacity 0, and every dispatch
        // finds nothing. One line of classes is shown, and the rule's hint fits its width.
        // A run whose every reason is "no route; every queue empty, memory stays at class 1
        // level 1" or shorter: two lines of "why" at 40 columns, one at 80. So 40 columns need
        // 9 lines for it and 80 columns the least 8; a line or a column fewer is asked to grow.
        Played{"LeastSize",
               {"--step", "--jobs=9", "--serve-every=1"},
               40,
               9,
               {{{}, "least-size-40x9"}, {{"Right"}, "least-size-40x9-service"}}},
        Played{"OneLineBelowTheLeast",
               {"--step", "--jobs=9", "--serve-every=1"},
               40,
               8,
               {{{}, "too-short-40x8"}}},
        Played{"OneColumnBelowTheLeast", {"--step"}, 39, 24, {{{}, "too-narrow-39x24"}}},
        Played{"EightLinesAt80",
               {"--step", "--jobs=9", "--serve-every=1"},
               80,
               8,
               {{{}, "no-route-80x8"}}},
        Played{"SevenLinesAt80",
               {"--step", "--jobs=9", "--serve-every=1"},
               80,
               7,
               {{{}, "too-short-80x7"}}},
        // mlqsim's classes just fit in 20 lines, and just do not in 19.
        Played{"ClassesJustFit", {"--step"}, 80, 20, {{{}, "default-tick-0-80x20"}}},
        Played{"ClassesJustDoNotFit", {"--step"}, 80, 19, {{{}, "default-tick-0-80x19"}}},
        // At the least width, a full queue's box still holds all its jobs.
        Played{"FullBoxAt40Columns", {"--step"}, 40, 24, {{{"1", "6", "g"}, "narrow-tick-16"}}},
        // The same jobs under two rules: the top line names the rule shown, and r switches
        // to the other at the same tick and step, where it served another job; R, and r
        // from the last, go back. The line of keys names r, leaving off what does not fit. (The
        // first keys are no arrow: one sent before the view has put the terminal in its keypad
        // mode, as on a slow start, comes in the other mode's code.)
        Played{"TwoRules",
               {"--step", "--ticks=24", "--jobs=2:1,2:2,1:1,2:2", "--rule=reset,per-class"},
               80,
               24,
               {{{"8", "g", "Enter"}, "rules-reset-tick-8-service"},
                {{"r"}, "rules-per-class-tick-8-service"},
                {{"R"}, "rules-reset-tick-8-service"},
                {{"r", "r"}, "rules-reset-tick-8-service"},
                {{"r", "Left"}, "rules-per-class-tick-8"}}},
        // Wide enough for two, the rule shown stands on the left and the next on the right; r
        // swaps them.
        Played{"TwoRulesSideBySide",
               {"--step", "--ticks=24", "--jobs=2:1,2:2,1:1,2:2", "--rule=reset,per-class"},
               163,
               24,
               {{{"8", "g", "Enter"}, "rules-side-by-side-tick-8-service"},
                {{"r"}, "rules-side-by-side-swapped"}}},
        // A kind with no route: refused, no class drawn, and nothing for the dispatcher.
        Played{"NoRoute",
               {"--step", "--jobs=7"},
               80,
               12,
               {{{}, "no-route-tick-0"}, {{"Right"}, "no-route-tick-0-service"}}}),
    mlq_test::RowName{});

// The boxes stay where they are from step to step, however many lines each reason takes: the
// rule above the classes keeps its row. (This run's reasons take one line on some ticks and two
// on others at 80 columns.)
TEST(StepTerminal, KeepsTheBoxesInPlace) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--step", "--ticks=24", "--jobs=2:1,2:2,1:1,2:2"}));
    ASSERT_TRUE(tmux.wait_to_show("tick 0 of 0 to 23: its offer"));
    std::vector<std::size_t> rule_rows;
    for (int tick = 0; tick <= 4; ++tick) {
        for (const char* step : {": its offer", ": its service"}) {
            const std::string top = "tick " + std::to_string(tick) + " of 0 to 23" + step;
            ASSERT_TRUE(tmux.wait_to_show(top + " ")) << top;
            const std::string screen = tmux.screen();
            const std::size_t rule = screen.find("\u2500\u2500");
            ASSERT_NE(rule, std::string::npos) << screen;
            rule_rows.push_back(static_cast<std::size_t>(std::count(
                screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(rule), '\n')));
            ASSERT_TRUE(tmux.keys({"Right"}));
        }
    }
    EXPECT_EQ(std::count(rule_rows.begin(), rule_rows.end(), rule_rows.front()),
              std::ssize(rule_rows));
}

// A new size is drawn at once: the classes then scroll, and growing again shows them whole.
TEST(StepTerminal, RedrawsOnResize) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--step"}));
    const std::string large = expected_screen("default-tick-0");
    ASSERT_EQ(tmux.wait_for(large), large);
    ASSERT_TRUE(tmux.resize(60, 14));
    const std::string small = expected_screen("default-tick-0-60x14");
    EXPECT_EQ(tmux.wait_for(small), small);
    ASSERT_TRUE(tmux.resize(80, 24));
    EXPECT_EQ(tmux.wait_for(large), large);
}

// Whether a styled capture has any colour in it: an SGR sequence that sets a foreground.
bool has_colour(const std::string& styled) {
    static const std::regex colour(R"(\x1b\[([0-9]+;)*(3[0-7]|9[0-7]|38;5;[0-9]+)[;m])");
    return std::regex_search(styled, colour);
}

// How a character of a styled capture is shown: its colours (-1 for the terminal's own, else
// the number of the colour, 0 to 7 or 0 to 255) and whether it is bold.
struct Look {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
};

// Each character of a styled capture, as the sequences before it leave the terminal's state.
struct StyledScreen {
    std::string text;
    std::vector<Look> looks;  // one for each byte of text
};

// The numbers of an SGR sequence's list ("0;7" is 0 and 7; an empty one is 0).
std::vector<int> sgr_codes(const std::string& list) {
    std::vector<int> codes;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t stop = std::min(list.find(';', start), list.size());
        codes.push_back(stop == start ? 0 : std::stoi(list.substr(start, stop - start)));
        start = stop + 1;
    }
    return codes;
}

// Applies the code at codes[*at] to `look`, and steps past the numbers it takes.
void apply_sgr(const std::vector<int>& codes, std::size_t* at, Look& look) {
    const int value = codes[*at];
    if ((value == 38 || value == 48) && *at + 2 < codes.size() && codes[*at + 1] == 5) {
        (value == 38 ? look.foreground : look.background) = codes[*at + 2];
        *at += 2;
        return;
    }
    if (value == 0) {
        look = Look{};
    } else if (value == 1 || value == 22) {
        look.bold = value == 1;
    } else if (value == 4 || value == 24) {
        look.underline = value == 4;
    } else if (value == 7 || value == 27) {
        look.reverse = value == 7;
    } else if ((value >= 30 && value <= 37) || value == 39) {
        look.foreground = value == 39 ? -1 : value - 30;
    } else if ((value >= 40 && value <= 47) || value == 49) {
        look.background = value == 49 ? -1 : value - 40;
    } else if (value >= 90 && value <= 97) {
        look.foreground = value - 90 + 8;
    }
}

StyledScreen read_styled(const std::string& styled) {
    StyledScreen screen;
    Look look;
    for (std::size_t at = 0; at < styled.size(); ++at) {
        if (styled[at] != '\x1b' || at + 1 >= styled.size() || styled[at + 1] != '[') {
            screen.text += styled[at];
            screen.looks.push_back(look);
            continue;
        }
        const std::size_t end = styled.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos) {
            break;
        }
        if (styled[end] == 'm') {
            const std::vector<int> codes = sgr_codes(styled.substr(at + 2, end - at - 2));
            for (std::size_t code = 0; code < codes.size(); ++code) {
                apply_sgr(codes, &code, look);
            }
        }
        at = end;
    }
    return screen;
}

// The same words with colour and without: for NO_COLOR set and not empty, and on a terminal
// that has no colour. NO_COLOR set but empty leaves the colour. Where there is colour, each
// class's heading is in its own, a refusal in red, on the terminal's own background.
struct Colouring {
    std::string_view name;
    std::string terminal;
    std::vector<std::string> settings;
    bool coloured;
    bool line_letters = false;
    std::array<int, 4> classes = {-1, -1, -1, -1};  // each heading's colour
    int refusal = -1;
};

// The colours of a terminal of 256: each class's lightest tone in the picture as near as that
// palette has it, and the refusal's red; and the same in the eight colours (blue, yellow,
// magenta, green; red).
constexpr std::array<int, 4> classes_of_256 = {69, 166, 205, 34};
constexpr int refusal_of_256 = 124;
constexpr std::array<int, 4> classes_of_8 = {4, 3, 5, 2};
constexpr int refusal_of_8 = 1;

void PrintTo(const Colouring& row, std::ostream* out) {
    *out << row.name;
}

class StepColour : public testing::TestWithParam<Colouring> {};

TEST_P(StepColour, FollowsNoColorAndTheTerminal) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    const Colouring& colouring = GetParam();
    Tmux tmux(80, 24, colouring.terminal);
    ASSERT_TRUE(tmux.start({"--step"}, colouring.settings));
    std::string expected = expected_screen("default-tick-0");
    if (colouring.line_letters) {
        // Where the terminal draws lines with the VT100's own character set, not in UTF-8, tmux
        // reads them back as the letters that stand for them there.
        expected = std::regex_replace(expected, std::regex("\u2502"), "x");
        expected = std::regex_replace(expected, std::regex("\u2500"), "q");
    }
    ASSERT_EQ(tmux.wait_for(expected), expected);
    const std::string styled = tmux.screen(true);
    EXPECT_EQ(has_colour(styled), colouring.coloured) << styled;
    // The marks that do not rest on colour are there in every form: the memory's level in
    // reverse video.
    EXPECT_TRUE(std::regex_search(styled, std::regex(R"(\x1b\[([0-9]+;)*7[;m])"))) << styled;

    // Tick 16 refuses a job, and a shows class 4 too.
    ASSERT_TRUE(tmux.keys({"1", "6", "g", "a"}));
    ASSERT_TRUE(tmux.wait_to_show("class 4"));
    const StyledScreen shown = read_styled(tmux.screen(true));
    const auto look_at = [&](const std::string& words) {
        const std::size_t at = shown.text.find(words);
        return at == std::string::npos ? std::optional<Look>{} : shown.looks[at];
    };
    for (int class_number = 1; class_number <= 4; ++class_number) {
        const std::string heading = "class " + std::to_string(class_number) + ":";
        const std::optional<Look> look = look_at(heading);
        ASSERT_TRUE(look.has_value()) << heading << " not shown: " << shown.text;
        EXPECT_EQ(look->foreground, colouring.classes[static_cast<std::size_t>(class_number - 1)])
            << heading;
        EXPECT_TRUE(look->bold) << heading;
        // Its queues' frames in its colour too.
        const std::size_t frame = shown.text.find("level 1 ", shown.text.find(heading)) + 8;
        ASSERT_LT(frame, shown.looks.size());
        EXPECT_EQ(shown.looks[frame].foreground,
                  colouring.classes[static_cast<std::size_t>(class_number - 1)])
            << heading << "'s frame";
        EXPECT_FALSE(shown.looks[frame].bold) << heading << "'s frame";
    }
    // Plain words plain; the job offered bold and underlined in its class's colour (class 3);
    // the memory's place in reverse video in its class's (class 2).
    const std::optional<Look> plain = look_at(" of 0 to 29");
    ASSERT_TRUE(plain.has_value()) << shown.text;
    EXPECT_FALSE(plain->bold || plain->underline || plain->reverse);
    EXPECT_EQ(plain->foreground, -1);
    const std::optional<Look> offered = look_at("job 16,");
    ASSERT_TRUE(offered.has_value()) << shown.text;
    EXPECT_TRUE(offered->bold && offered->underline && !offered->reverse);
    EXPECT_EQ(offered->foreground, colouring.classes[2]);
    const std::optional<Look> memory = look_at("class 2, level 1\n");
    ASSERT_TRUE(memory.has_value()) << shown.text;
    EXPECT_TRUE(memory->reverse && !memory->underline);
    EXPECT_EQ(memory->foreground, colouring.classes[1]);
    const std::optional<Look> refused = look_at(": refused");
    ASSERT_TRUE(refused.has_value()) << shown.text;
    const Look& refused_word = shown.looks[shown.text.find(": refused") + 2];
    EXPECT_EQ(refused_word.foreground, colouring.refusal);
    EXPECT_TRUE(refused_word.bold);
    // And beside the full queue that refused it.
    const std::optional<Look> refused_tag = look_at("job 16 refused (held 4/4)");
    ASSERT_TRUE(refused_tag.has_value()) << shown.text;
    EXPECT_EQ(refused_tag->foreground, colouring.refusal);
    const std::optional<Look> why = look_at("\nwhy ");
    ASSERT_TRUE(why.has_value()) << shown.text;
    EXPECT_TRUE(shown.looks[shown.text.find("\nwhy ") + 1].bold) << "why";
    // Every character on the terminal's own background, so no colour is drawn on another, nor
    // on itself.
    for (std::size_t at = 0; at < shown.looks.size(); ++at) {
        EXPECT_EQ(shown.looks[at].background, -1)
            << "a background of colour " << shown.looks[at].background << " at \""
            << shown.text.substr(at, 20) << "\"";
        if (shown.looks[at].background != -1) {
            break;
        }
    }
}

// The picture's tones, four a class, as mlqlab --gnuplot hands them to gnuplot.
std::vector<std::array<int, 3>> picture_tones() {
    const ScratchDir dir;
    const std::string out = dir.path() + "/input";
    const std::ofstream none(dir.path() + "/none");
    const pid_t child =
        mlq_test::start_program(MLQLAB_PATH, {"--gnuplot"}, mlq_test::to_path(dir.path() + "/none"),
                                mlq_test::to_path(out), mlq_test::to_path(out + ".err"));
    if (child == -1 || mlq_test::wait_for_exit(child, screen_limit) != 0) {
        return {};
    }
    const std::string input = mlq_test::read_file(out);
    std::smatch array;
    if (!std::regex_search(input, array, std::regex(R"(\narray tones\[16\] = \[([^\]]*)\])"))) {
        return {};
    }
    std::vector<std::array<int, 3>> tones;
    const std::string list = array[1];
    static const std::regex hex("0x([0-9A-Fa-f]{6})");
    for (std::sregex_iterator at(list.begin(), list.end(), hex), end; at != end; ++at) {
        const long rgb = std::strtol((*at)[1].str().c_str(), nullptr, 16);
        tones.push_back({static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                         static_cast<int>(rgb & 0xFF)});
    }
    return tones;
}

// The colour that a terminal of 256 colours shows for `index` (16 to 255), as xterm's palette
// has it.
std::array<int, 3> colour_of_256(int index) {
    if (index >= 232) {
        const int grey = 8 + 10 * (index - 232);
        return {grey, grey, grey};
    }
    const auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
    return {level((index - 16) / 36), level((index - 16) / 6 % 6), level((index - 16) % 6)};
}

int distance(const std::array<int, 3>& one, const std::array<int, 3>& other) {
    int sum = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        sum += (one[channel] - other[channel]) * (one[channel] - other[channel]);
    }
    return sum;
}

// On a terminal of 256 colours each class's heading is in a colour near its lightest tone in
// the picture: nearer to it than to any tone of another class.
TEST(StepColours, AreThePictures) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    const std::vector<std::array<int, 3>> tones = picture_tones();
    ASSERT_EQ(tones.size(), 16U) << "no tones in mlqlab --gnuplot";
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--step"}));
    // mlqsim's jobs reach classes 1 to 3: a shows class 4 too.
    ASSERT_TRUE(tmux.wait_to_show("class 3"));
    ASSERT_TRUE(tmux.keys({"a"}));
    ASSERT_TRUE(tmux.wait_to_show("class 4"));
    const std::string styled = tmux.screen(true);
    for (int class_number = 1; class_number <= 4; ++class_number) {
        std::smatch heading;
        ASSERT_TRUE(std::regex_search(
            styled, heading,
            std::regex(R"(\x1b\[38;5;([0-9]+)mclass )" + std::to_string(class_number))))
            << "class " << class_number << "'s heading has no colour of 256: " << styled;
        const std::array<int, 3> shown = colour_of_256(std::stoi(heading[1]));
        const std::size_t own = 4 * static_cast<std::size_t>(class_number - 1);
        for (std::size_t tone = 0; tone < tones.size(); ++tone) {
            EXPECT_TRUE(tone / 4 == own / 4 ||
                        distance(shown, tones[own]) < distance(shown, tones[tone]))
                << "class " << class_number << " in --step looks more like class " << tone / 4 + 1
                << " of the picture";
        }
        EXPECT_LT(distance(shown, tones[own]), 3 * 48 * 48)
            << "class " << class_number << " in --step is far from its colour in the picture";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepColour,
    testing::Values(
        Colouring{"InColour", "tmux-256color", {}, true, false, classes_of_256, refusal_of_256},
        Colouring{"NoColorSet", "tmux-256color", {"NO_COLOR=1"}, false},
        Colouring{"NoColorEmpty",
                  "tmux-256color",
                  {"NO_COLOR="},
                  true,
                  false,
                  classes_of_256,
                  refusal_of_256},
        Colouring{"EightColours", "screen", {}, true, false, classes_of_8, refusal_of_8},
        Colouring{"TerminalWithoutColour", "vt100", {}, false, true}),
    mlq_test::RowName{});

// How the view ends, and what it leaves: the terminal's modes as they were before it, the
// normal screen back with the lines above the view as they were, the cursor shown; ended by q
// with status 0, by a signal as that signal. Each way out is taken on the size the view began
// on, and after the window grew or shrank during the run, since a terminal that keeps the lines
// of its normal screen through a resize then has two sizes to reconcile.
struct Ending {
    std::string_view name;
    std::vector<std::string> keys;  // sent to end it, or none to send `signal`
    int signal;
    std::string status;
};

struct Resize {
    std::string_view name;
    std::vector<std::pair<int, int>> sizes;  // to which the window changes during the run
};

void PrintTo(const Ending& row, std::ostream* out) {
    *out << row.name;
}
void PrintTo(const Resize& row, std::ostream* out) {
    *out << (row.sizes.empty() ? "not resized" : row.name);
}

class StepEnds : public testing::TestWithParam<std::tuple<Ending, Resize>> {};

// Whether the view has been drawn again for a window `width` columns wide: its top line holds
// the memory against the right edge.
bool drawn_at_width(Tmux& tmux, int width) {
    const auto deadline = std::chrono::steady_clock::now() + screen_limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string top = tidy(tmux.screen());
        const std::size_t end = top.find('\n');
        if (end == static_cast<std::size_t>(width) && top.find("memory") < end) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST_P(StepEnds, GiveTheTerminalBack) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    const auto& [ending, resize] = GetParam();
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--step"}));
    ASSERT_TRUE(tmux.wait_to_show("tick 0 of 0 to 29"));
    EXPECT_EQ(tmux.wait_for_pane("alternate_on", "1"), "1");
    // While the view runs, the cursor is hidden.
    EXPECT_EQ(tmux.wait_for_pane("cursor_flag", "0"), "0");
    for (const auto& [width, height] : resize.sizes) {
        ASSERT_TRUE(tmux.resize(width, height));
        ASSERT_TRUE(drawn_at_width(tmux, width)) << tmux.screen();
    }
    if (ending.keys.empty()) {
        const std::optional<std::string> pid = tmux.probe("pid");
        ASSERT_TRUE(pid.has_value());
        ASSERT_EQ(kill(static_cast<pid_t>(std::stol(*pid)), ending.signal), 0);
    } else {
        ASSERT_TRUE(tmux.keys(ending.keys));
    }
    const std::optional<std::string> status = tmux.probe("status");
    ASSERT_TRUE(status.has_value()) << tmux.screen();
    EXPECT_EQ(*status, ending.status + "\n");
    const std::optional<std::string> before = tmux.probe("before");
    const std::optional<std::string> after = tmux.probe("after");
    ASSERT_TRUE(before.has_value() && after.has_value());
    EXPECT_NE(before->find("iflag"), std::string::npos) << *before;
    EXPECT_EQ(*after, *before);
    // tmux reads what the program last wrote in its own time, so the pane is watched until it
    // shows the program's end; the probe keeps the pane alive meanwhile.
    EXPECT_EQ(tmux.wait_for_pane("alternate_on", "0"), "0");
    EXPECT_EQ(tmux.wait_for_pane("cursor_flag", "1"), "1");
    EXPECT_EQ(tmux.wait_for_pane("keypad_cursor_flag", "0"), "0");
    // The probe's line before the view, then its line after: nothing of the view is left
    // between them or above them.
    const std::string shell = "$ mlqlab --step\n$ " + ending.status + "\n";
    EXPECT_EQ(tmux.wait_for(shell), shell);
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepEnds,
    testing::Combine(testing::Values(Ending{"ByQ", {"q"}, 0, "exit 0"},
                                     Ending{"ByQAfterMoving", {"End", "Left", "q"}, 0, "exit 0"},
                                     Ending{"ByCapitalQ", {"Q"}, 0, "exit 0"},
                                     Ending{"ByInterruptKey", {"C-c"}, 0, "signal 2"},
                                     Ending{"BySigterm", {}, SIGTERM, "signal 15"},
                                     Ending{"BySigint", {}, SIGINT, "signal 2"},
                                     Ending{"BySighup", {}, SIGHUP, "signal 1"}),
                     testing::Values(Resize{"", {}}, Resize{"Enlarged", {{120, 30}}},
                                     Resize{"Shrunk", {{60, 14}}},
                                     Resize{"EnlargedThenShrunk", {{120, 30}, {60, 14}}})),
    [](const testing::TestParamInfo<std::tuple<Ending, Resize>>& row) {
        return std::string(std::get<0>(row.param).name) + std::string(std::get<1>(row.param).name);
    });

// A pseudo-terminal of the test's own, for a program that must see one on one stream.
class PseudoTerminal {
  public:
    PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ != -1 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            const char* name = ptsname(master_);
            if (name != nullptr) {
                path_ = name;
            }
        }
    }
    ~PseudoTerminal() {
        if (master_ != -1) {
            close(master_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    PseudoTerminal(PseudoTerminal&&) = delete;
    PseudoTerminal& operator=(PseudoTerminal&&) = delete;

    [[nodiscard]] const std::string& path() const {
        return path_;
    }

  private:
    int master_;
    std::string path_;
};

// Without a terminal on standard input or standard output, or on one whose type is not known,
// it refuses in one line, before anything is drawn, with status 2.
struct NoTerminal {
    std::string_view name;
    bool input_is_terminal;
    bool output_is_terminal;
    std::string line;
    std::vector<std::string> environment = {};  // settings put in the test's own
};

class StepWithoutTerminal : public testing::TestWithParam<NoTerminal> {};

TEST_P(StepWithoutTerminal, IsRefusedInOneLine) {
    const NoTerminal& row = GetParam();
    const ScratchDir dir;
    const PseudoTerminal terminal;
    ASSERT_FALSE(terminal.path().empty()) << std::strerror(errno);
    const std::ofstream input(dir.path() + "/in");
    // The test's own environment (a sanitizer's options with it), with the row's settings in
    // place of its own.
    std::vector<std::string> environment = row.environment;
    for (char** setting = environ; *setting != nullptr; ++setting) {
        const std::string_view text(*setting);
        const bool replaced = std::any_of(
            row.environment.begin(), row.environment.end(), [&](const std::string& mine) {
                return text.substr(0, text.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            });
        if (!replaced) {
            environment.emplace_back(text);
        }
    }
    const std::string out = dir.path() + "/out";
    const std::string err = dir.path() + "/err";
    const pid_t child = mlq_test::start_program(
        MLQLAB_PATH, {"--step"},
        mlq_test::to_path(row.input_is_terminal ? terminal.path() : dir.path() + "/in"),
        mlq_test::to_path(row.output_is_terminal ? terminal.path() : out), mlq_test::to_path(err),
        &environment);
    ASSERT_NE(child, -1);
    EXPECT_EQ(mlq_test::wait_for_exit(child, screen_limit), 2);
    EXPECT_EQ(mlq_test::read_file(err), row.line);
    if (!row.output_is_terminal) {
        EXPECT_EQ(mlq_test::read_file(out), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepWithoutTerminal,
    testing::Values(
        NoTerminal{"InputNotATerminal", false, true,
                   "mlqlab: --step: standard input is not a terminal (see mlqlab --help)\n"},
        NoTerminal{"OutputNotATerminal", true, false,
                   "mlqlab: --step: standard output is not a terminal (see mlqlab --help)\n"},
        NoTerminal{"Neither", false, false,
                   "mlqlab: --step: standard input is not a terminal (see mlqlab --help)\n"},
        NoTerminal{"UnknownTerminalType",
                   true,
                   true,
                   "mlqlab: --step: the terminal type \"no-such-terminal\" is not known (see "
                   "mlqlab --help)\n",
                   {"TERM=no-such-terminal"}}),
    mlq_test::RowName{});

// Once the view has ended: how it ended (`status`, as the probe says it), and the terminal given
// back as it was before the view.
void expect_given_back(Tmux& tmux, const std::string& status) {
    const std::optional<std::string> ended = tmux.probe("status");
    ASSERT_TRUE(ended.has_value()) << tmux.screen();
    EXPECT_EQ(*ended, status);
    const std::optional<std::string> before = tmux.probe("before");
    const std::optional<std::string> after = tmux.probe("after");
    ASSERT_TRUE(before.has_value() && after.has_value());
    EXPECT_EQ(*after, *before);
}

// mlqlab --quiz on a terminal: a short quiz answered right, wrong and mistyped, each answer
// told on the screen, and after q the report on standard output below the shell's line, with
// the terminal given back as it was.
TEST(QuizTerminal, AsksChecksAndReportsOnStandardOutput) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--quiz", "--ticks=3"}));
    ASSERT_TRUE(tmux.wait_to_show("which job is served?")) << tmux.screen();
    // Tick 0 serves job 0 from class 1 level 1; a word is no answer, and is told.
    ASSERT_TRUE(tmux.keys({"x", "Enter"}));
    ASSERT_TRUE(tmux.keys({"n", "o", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("a job is its number, such as 3, or none")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("score   0 of 0 answers right"), std::string::npos);
    ASSERT_TRUE(tmux.keys({"Escape", "0", "Enter", "1", "Enter", "1:1", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("memory  1:1: right")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("score   3 of 3 answers right; ticks missed: none"),
              std::string::npos)
        << tmux.screen();
    // Tick 1 does not dispatch and asks nothing.
    ASSERT_TRUE(tmux.keys({"Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("job     nothing to answer on this tick")) << tmux.screen();
    // Tick 2 serves job 2 from class 2 level 1: a job not offered yet is told, then a wrong job.
    ASSERT_TRUE(tmux.keys({"Enter", "3", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("job 3 is not offered yet: the jobs so far are 0 to 2"))
        << tmux.screen();
    ASSERT_TRUE(tmux.keys({"BSpace", "0", "Enter", "1", "Enter", "2:1", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("job     0: wrong, job 2 is served")) << tmux.screen();
    const std::string revealed = tmux.screen();
    EXPECT_NE(revealed.find("served  job 2 from class 2, level 1"), std::string::npos) << revealed;
    EXPECT_NE(revealed.find("score   5 of 6 answers right; ticks missed: 2"), std::string::npos)
        << revealed;
    ASSERT_TRUE(tmux.keys({"Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("that was the last tick: 5 of 6 right; q quits"))
        << tmux.screen();
    ASSERT_TRUE(tmux.keys({"q"}));
    expect_given_back(tmux, "exit 0\n");
    const std::string shell =
        "$ mlqlab --quiz --ticks=3\n"
        "tick 0: job 0 right, level 1 right, memory 1:1 right\n"
        "tick 2: job 0 wrong (2), level 1 right, memory 2:1 right\n"
        "score 5 of 6 answers right, on 2 ticks; ticks missed: 2\n"
        "$ exit 0\n";
    EXPECT_EQ(tmux.wait_for(shell), shell);
}

// Ended by a signal, the quiz still reports the ticks answered, once the terminal is given
// back, and then ends as the signal would; a tick half answered is left out.
TEST(QuizTerminal, ReportsWhenEndedByASignal) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--quiz", "--ticks=3"}));
    ASSERT_TRUE(tmux.wait_to_show("which job is served?")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"0", "Enter", "2", "Enter", "1:1", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("level   2: wrong, job 0 is at level 1")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"Enter", "Enter", "2", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("from which level?")) << tmux.screen();
    const std::optional<std::string> pid = tmux.probe("pid");
    ASSERT_TRUE(pid.has_value());
    ASSERT_EQ(kill(static_cast<pid_t>(std::stol(*pid)), SIGTERM), 0);
    expect_given_back(tmux, "signal 15\n");
    const std::string shell =
        "$ mlqlab --quiz --ticks=3\n"
        "tick 0: job 0 right, level 2 wrong (1), memory 1:1 right\n"
        "score 2 of 3 answers right, on 1 tick; ticks missed: 0\n"
        "$ signal 15\n";
    EXPECT_EQ(tmux.wait_for(shell), shell);
}

// Under two rules, r asks the same tick under the other, each judged by its own record, and the
// report names the rule of each tick answered. On tick 2 of this run the reset serves job 2
// from level 2, the lowest level first job 1 from level 1.
TEST(QuizTerminal, AsksTheSameTickUnderEachRule) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start(
        {"--quiz", "--ticks=3", "--serve-every=2", "--jobs=1:1,1:1,1:2", "--rule=reset,lowest"}));
    ASSERT_TRUE(tmux.wait_to_show("rule reset, 1 of 2  r lowest")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"0", "Enter", "1", "Enter", "1:1", "Enter", "Enter", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("which job is served?")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"1", "Enter", "1", "Enter", "1:1", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("job     1: wrong, job 2 is served")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"r"}));
    ASSERT_TRUE(tmux.wait_to_show("now under lowest")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"1", "Enter", "1", "Enter", "1:1", "Enter"}));
    ASSERT_TRUE(tmux.wait_to_show("job     1: right")) << tmux.screen();
    ASSERT_TRUE(tmux.keys({"q"}));
    expect_given_back(tmux, "exit 0\n");
    const std::string shell =
        "$ mlqlab --quiz --ticks=3 --serve-every=2 --jobs=1:1,1:1,1:2 --rule=reset,lowest\n"
        "tick 0, reset: job 0 right, level 1 right, memory 1:1 right\n"
        "tick 2, reset: job 1 wrong (2), level 1 wrong (2), memory 1:1 wrong (1:2)\n"
        "tick 2, lowest: job 1 right, level 1 right, memory 1:1 right\n"
        "score 6 of 9 answers right, on 3 ticks; ticks missed: 2\n"
        "$ exit 0\n";
    EXPECT_EQ(tmux.wait_for(shell), shell);
}

// Without a terminal the quiz is refused as --step is, in one line that names it.
TEST(QuizTerminal, IsRefusedWithoutATerminal) {
    const ScratchDir dir;
    const std::ofstream input(dir.path() + "/in");
    const std::string out = dir.path() + "/out";
    const std::string err = dir.path() + "/err";
    const pid_t child =
        mlq_test::start_program(MLQLAB_PATH, {"--quiz"}, mlq_test::to_path(dir.path() + "/in"),
                                mlq_test::to_path(out), mlq_test::to_path(err));
    ASSERT_NE(child, -1);
    EXPECT_EQ(mlq_test::wait_for_exit(child, screen_limit), 2);
    EXPECT_EQ(mlq_test::read_file(err),
              "mlqlab: --quiz: standard input is not a terminal (see mlqlab --help)\n");
    EXPECT_EQ(mlq_test::read_file(out), "");
}

}  // namespace
