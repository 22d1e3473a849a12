// mlqlab --step on a terminal: driven in tmux as a user drives it, keys sent and the screen
// read back and compared with the screens in tests/step_screens/; the terminal's state after it
// ends, on q and on a signal; and its refusal without a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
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
        // mlqsim's run on the classic terminal: the first tick, forward by each of the three
        // keys for next, back, then a jump typed; then past the last tick and before the first.
        Played{"DefaultRunAt80x24",
               {"--step"},
               80,
               24,
               {{{}, "default-tick-0"},
                {{"Right", "Space", "Enter", "Right", "Right", "Left"}, "default-tick-4"},
                {{"1", "6", "g"}, "default-tick-16"},
                {{"End"}, "default-tick-29"},
                {{"Right"}, "default-past-the-last"},
                {{"Home", "Left"}, "default-before-the-first"}}},
        // A larger terminal shows longer queues whole; an overflowing queue ends in a count.
        Played{"LongQueuesAt120x30",
               {"--step", "--capacity=-1", "--ticks=60", "--serve-every=5", "--jobs=1,2,2,2"},
               120,
               30,
               {{{"5", "9", "Enter"}, "long-queues-tick-59"}}},
        // Five levels do not fit in 16 lines: the rule says which lines are shown, and the
        // classes scroll by line and by page.
        Played{"ScrollsWhereTheClassesDoNotFit",
               {"--step", "--levels=5", "--jobs=1:5,1:1,2:3,4:5"},
               60,
               16,
               {{{"8", "Enter"}, "five-levels-tick-8"},
                {{"PgDn", "Down"}, "five-levels-scrolled"},
                {{"NPage", "NPage", "NPage"}, "five-levels-bottom"},
                {{"Up", "PgUp", "PgUp", "PgUp"}, "five-levels-tick-8"}}},
        // A tick typed that the run does not have is refused, and the typing can be mended.
        Played{"TypedTicks",
               {"--step", "--ticks=12"},
               80,
               24,
               {{{"9", "9"}, "typed-99"},
                {{"Enter"}, "typed-no-tick-99"},
                {{"7", "BSpace", "3"}, "typed-3"},
                {{"Escape", "g"}, "typed-nothing"}}}),
    mlq_test::RowName{});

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

// The same words with colour and without: for NO_COLOR set and not empty, and on a terminal
// that has no colour. NO_COLOR set but empty leaves the colour.
struct Colouring {
    std::string_view name;
    std::string terminal;
    std::vector<std::string> settings;
    bool coloured;
    bool line_letters = false;
};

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
}

INSTANTIATE_TEST_SUITE_P(
    Step, StepColour,
    testing::Values(Colouring{"InColour", "tmux-256color", {}, true},
                    Colouring{"NoColorSet", "tmux-256color", {"NO_COLOR=1"}, false},
                    Colouring{"NoColorEmpty", "tmux-256color", {"NO_COLOR="}, true},
                    Colouring{"EightColours", "screen", {}, true},
                    Colouring{"TerminalWithoutColour", "vt100", {}, false, true}),
    mlq_test::RowName{});

// How the view ends, and what it leaves: the terminal's modes as they were before it, the
// normal screen back, the cursor shown; ended by q with status 0, by a signal as that signal.
struct Ending {
    std::string_view name;
    std::vector<std::string> keys;  // sent to end it, or none to send `signal`
    int signal;
    std::string status;
};

class StepEnds : public testing::TestWithParam<Ending> {};

TEST_P(StepEnds, GiveTheTerminalBack) {
    if (!has_tmux()) {
        GTEST_SKIP() << "tmux not found (Debian package tmux)";
    }
    const Ending& ending = GetParam();
    Tmux tmux(80, 24);
    ASSERT_TRUE(tmux.start({"--step"}));
    ASSERT_TRUE(tmux.wait_to_show("tick 0 of 0 to 29"));
    EXPECT_EQ(tmux.wait_for_pane("alternate_on", "1"), "1");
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
}

INSTANTIATE_TEST_SUITE_P(Step, StepEnds,
                         testing::Values(Ending{"ByQ", {"q"}, 0, "exit 0"},
                                         Ending{
                                             "ByQAfterMoving", {"End", "Left", "q"}, 0, "exit 0"},
                                         Ending{"ByInterruptKey", {"C-c"}, 0, "signal 2"},
                                         Ending{"BySigterm", {}, SIGTERM, "signal 15"},
                                         Ending{"BySigint", {}, SIGINT, "signal 2"},
                                         Ending{"BySighup", {}, SIGHUP, "signal 1"}),
                         mlq_test::RowName{});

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

}  // namespace
