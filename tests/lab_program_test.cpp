// The built mlqlab, started as a user starts it: its defaults, its refusals of bad input, its
// limits, what its manual page and --help promise, and its picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lab/lab.hpp"
#include "lab/options.hpp"
#include "lab/picture.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;
using mlq_test::Connection;
using mlq_test::ScratchDir;

constexpr auto hang_limit = 20s;

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs mlqlab with `args`, standard input `in`, its output and errors kept in a folder of
// their own.
Outcome run_lab(const std::vector<std::string>& args,
                const std::vector<std::string>* environment = nullptr,
                const Connection& in = mlq_test::to_path("/dev/null")) {
    const ScratchDir dir;
    if (dir.path().empty()) {
        ADD_FAILURE() << "no temporary folder: " << std::strerror(errno);
        return {};
    }
    const std::string out = dir.path() + "/out";
    const std::string err = dir.path() + "/err";
    const pid_t child = mlq_test::start_program(MLQLAB_PATH, args, in, mlq_test::to_path(out),
                                                mlq_test::to_path(err), environment);
    if (child == -1) {
        ADD_FAILURE() << "mlqlab could not be started";
        return {};
    }
    Outcome outcome{mlq_test::wait_for_exit(child, hang_limit), {}, {}};
    outcome.out = mlq_test::read_file(out);
    outcome.err = mlq_test::read_file(err);
    return outcome;
}

// The names in `folder`, sorted.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A program named gnuplot in `folder` that runs `body` (a shell script), standing in for
// gnuplot where a test needs it to fail, stall or write what the test chooses.
void fake_gnuplot(const std::string& folder, const std::string& body) {
    const std::string path = folder + "/gnuplot";
    std::ofstream(path) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

std::vector<std::string> path_only(const std::string& path) {
    return {"PATH=" + path};
}

// With no option it writes mlqsim's report and ends at once: it reads nothing, so standard
// input held open and never written does not keep it waiting.
TEST(LabProgram, DefaultsWriteMlqsimsReportWithoutWaiting) {
    mlq_test::Pipe input;
    ASSERT_TRUE(input.ok());
    const Outcome outcome = run_lab({}, nullptr, mlq_test::to_fd(input.read_end()));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, mlq_test::expected_report());
    EXPECT_EQ(outcome.err, "");
}

TEST(LabProgram, VersionIsTheProjectsWithStatusZero) {
    const Outcome outcome = run_lab({"--version"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "mlqlab (mlq) " MLQ_PROJECT_VERSION "\n");
    EXPECT_EQ(outcome.err, "");
}

TEST(LabProgram, FullOutputEndsWithStatusOneAndOneLine) {
    const std::string problem = mlq_test::full_device_problem();
    ASSERT_EQ(problem, "") << problem;
    for (const char* output : {"--table", "--figures", "--help", "--version", "--gnuplot"}) {
        const ScratchDir dir;
        const std::string err = dir.path() + "/err";
        const pid_t child =
            mlq_test::start_program(MLQLAB_PATH, {output}, mlq_test::to_path("/dev/null"),
                                    mlq_test::to_path("/dev/full"), mlq_test::to_path(err));
        ASSERT_NE(child, -1);
        EXPECT_EQ(mlq_test::wait_for_exit(child, hang_limit), 1) << output;
        EXPECT_EQ(mlq_test::read_file(err),
                  "mlqlab: cannot write standard output: No space left on device\n")
            << output;
    }
}

struct BadInput {
    std::string_view name;
    std::vector<std::string> args;
    std::string said;  // the line on standard error, "mlqlab: " and " (see mlqlab --help)\n"
                       // left out
};

void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

class LabBadInput : public testing::TestWithParam<BadInput> {};

// Exit status 2, nothing on standard output, and one line on standard error that names the
// option, its value or its bad item, and why.
TEST_P(LabBadInput, IsRefusedWithTheLineThatNamesTheFault) {
    const BadInput& row = GetParam();
    const Outcome outcome = run_lab(row.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "mlqlab: " + std::string(row.said) + " (see mlqlab --help)\n");
}

// The list of 10,001 items, one past the limit, and the longest list.
std::string ones(int count) {
    std::string list = "1";
    for (int item = 1; item < count; ++item) {
        list += ",1";
    }
    return list;
}

const std::string ticks_range = "the number of ticks is a whole number from 1 to 10000";
const std::string kind_range =
    "each job is a kind, a whole number from -2147483648 to 2147483647, or C:L";

INSTANTIATE_TEST_SUITE_P(
    Table, LabBadInput,
    testing::Values(
        BadInput{"UnknownOption",
                 {"--colour=red"},
                 "--colour=red: unknown option, or the "
                 "beginning of more than one"},
        BadInput{"NameOnlyBeginsLikeAnOption",
                 {"--ticksx=5"},
                 "--ticksx=5: unknown option, or "
                 "the beginning of more than one"},
        BadInput{"BeginningOfTwo",
                 {"--s=3"},
                 "--s=3: unknown option, or the beginning of more "
                 "than one"},
        BadInput{"ShortOption", {"-t"}, "-t: unknown option, or the beginning of more than one"},
        BadInput{"Argument", {"scenario.txt"}, "scenario.txt: mlqlab takes options only"},
        BadInput{"ArgumentAfterOptions", {"--table", "--", "x"}, "x: mlqlab takes options only"},
        BadInput{"ValueToAFlag", {"--table=yes"}, "--table=yes: this option takes no value"},
        BadInput{"JobsWithoutValue",
                 {"--jobs"},
                 "--jobs: needs a value: --jobs=VALUE or --jobs "
                 "VALUE"},
        BadInput{"SvgWithoutValue", {"--svg"}, "--svg: needs a value: --svg=VALUE or --svg VALUE"},
        BadInput{"TicksNotANumber", {"--ticks=ten"}, "--ticks=ten: " + ticks_range},
        BadInput{"TicksAsNextArgument", {"--ticks", "ten"}, "--ticks=ten: " + ticks_range},
        BadInput{"TicksZero", {"--ticks=0"}, "--ticks=0: " + ticks_range},
        BadInput{"TicksOnePastTheLimit", {"--ticks=10001"}, "--ticks=10001: " + ticks_range},
        BadInput{"TicksWithSpace", {"--ticks= 5"}, "--ticks= 5: " + ticks_range},
        BadInput{"TicksWithPlus", {"--ticks=+5"}, "--ticks=+5: " + ticks_range},
        BadInput{"NewlineShownEscaped", {"--ticks=1\n2"}, "--ticks=1\\n2: " + ticks_range},
        BadInput{"ControlShownEscaped", {"--ticks=\x1b[2J"}, "--ticks=\\x1b[2J: " + ticks_range},
        BadInput{"LongValueCut",
                 {"--ticks=" + std::string(100, '9')},
                 "--ticks=" + std::string(60, '9') + "…: " + ticks_range},
        BadInput{"ServeEveryZero",
                 {"--serve-every=0"},
                 "--serve-every=0: the service period is "
                 "a whole number from 1 to 2147483647"},
        BadInput{"LevelsZero",
                 {"--levels=0"},
                 "--levels=0: the number of levels is a whole "
                 "number from 1 to 100"},
        BadInput{"LevelsOnePastTheLimit",
                 {"--levels=101"},
                 "--levels=101: the number of levels "
                 "is a whole number from 1 to 100"},
        BadInput{"CapacityOver32Bits",
                 {"--capacity=2147483648"},
                 "--capacity=2147483648: the capacity is a whole number from -2147483648 to "
                 "2147483647"},
        BadInput{"CapacityUnder32Bits",
                 {"--capacity=-2147483649"},
                 "--capacity=-2147483649: the capacity is a whole number from -2147483648 to "
                 "2147483647"},
        BadInput{"CapacityEmpty",
                 {"--capacity="},
                 "--capacity=: the capacity is a whole number "
                 "from -2147483648 to 2147483647"},
        BadInput{"KindOver32Bits",
                 {"--jobs=1,99999999999"},
                 "--jobs: item 2, \"99999999999\": " + kind_range},
        BadInput{"KindUnder32Bits",
                 {"--jobs=-2147483649"},
                 "--jobs: item 1, \"-2147483649\": " + kind_range},
        BadInput{"EmptyItem", {"--jobs=1,,2"}, "--jobs: item 2, \"\": " + kind_range},
        BadInput{"ItemWithNewline", {"--jobs=1,2\n"}, "--jobs: item 2, \"2\\n\": " + kind_range},
        BadInput{"ClassZero",
                 {"--jobs=0:1"},
                 "--jobs: item 1, \"0:1\": in C:L, the class C is "
                 "from 1 to 4"},
        BadInput{"ClassFive",
                 {"--jobs=1,5:1"},
                 "--jobs: item 2, \"5:1\": in C:L, the class C is "
                 "from 1 to 4"},
        BadInput{"TwoColons", {"--jobs=1:1:1"}, "--jobs: item 1, \"1:1:1\": C:L holds one colon"},
        BadInput{"LevelAboveTheLevels",
                 {"--levels=2", "--jobs=3,1:3"},
                 "--jobs: item 2, \"1:3\": in C:L, the level L is from 1 to 2, the number of "
                 "levels"},
        BadInput{"LevelAboveTheDefault",
                 {"--jobs=1:4"},
                 "--jobs: item 1, \"1:4\": in C:L, the level L is from 1 to 3, the number of "
                 "levels"},
        BadInput{"LevelZero",
                 {"--jobs=2:0"},
                 "--jobs: item 1, \"2:0\": in C:L, the level L is "
                 "from 1 to 3, the number of levels"},
        BadInput{"ListOnePastTheLimit",
                 {"--jobs=" + ones(10001)},
                 "--jobs: item 10001, \"1\": a list holds at most 10000 jobs"},
        BadInput{"JobsTwice", {"--jobs=9:9", "--jobs=1"}, "--jobs=1: this option is given twice"},
        BadInput{"TicksTwice",
                 {"--ticks=3", "--ticks", "4"},
                 "--ticks=4: this option is given "
                 "twice"},
        BadInput{"TableTwice", {"--table", "--table"}, "--table: this option is given twice"},
        BadInput{"TwoOutputs",
                 {"--table", "--figures"},
                 "--figures: give one of --table, "
                 "--figures, --svg and --gnuplot"},
        BadInput{"SvgEmpty", {"--svg="}, "--svg=: --svg names the file to write"},
        BadInput{"SvgOnePastItsLimit",
                 {"--ticks=201", "--svg=run.svg"},
                 "--ticks=201: the picture draws at most 200 jobs, one a tick"},
        BadInput{"GnuplotInputOnePastItsLimit",
                 {"--ticks=201", "--gnuplot"},
                 "--ticks=201: the picture draws at most 200 jobs, one a tick"}),
    mlq_test::RowName{});

struct Accepted {
    std::string_view name;
    std::vector<std::string> args;
    std::string_view last_line;  // of the table or figures written
};

void PrintTo(const Accepted& row, std::ostream* out) {
    *out << row.name;
}

class LabAccepted : public testing::TestWithParam<Accepted> {};

// Values at the limits, and options spelled every way getopt_long takes them, run; each row's
// last line of output was worked out by hand.
TEST_P(LabAccepted, RunsAndWritesWhatWasWorkedOut) {
    const Accepted& row = GetParam();
    const Outcome outcome = run_lab(row.args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    std::string_view out = outcome.out;
    ASSERT_TRUE(out.ends_with('\n'));
    out.remove_suffix(1);
    EXPECT_EQ(out.substr(out.rfind('\n') + 1), row.last_line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabAccepted,
    testing::Values(
        Accepted{"TicksAsNextArgument",
                 {"--ticks", "3", "--table"},
                 "| 2 | job 2, kind 3 | (2, 1) | accepted | job 2 | (2, 1) | c3/l2: 1 |"},
        Accepted{"TicksAfterEquals",
                 {"--ticks=3", "--table"},
                 "| 2 | job 2, kind 3 | (2, 1) | accepted | job 2 | (2, 1) | c3/l2: 1 |"},
        Accepted{"NamesShortened",
                 {"--tick=3", "--tab"},
                 "| 2 | job 2, kind 3 | (2, 1) | accepted | job 2 | (2, 1) | c3/l2: 1 |"},
        Accepted{"LowestKind",
                 {"--ticks=1", "--jobs=-2147483648", "--table"},
                 "| 0 | job 0, kind -2147483648 | (0, 0) | refused | none | (1, 1) | — |"},
        Accepted{"HighestKind",
                 {"--ticks=1", "--jobs=2147483647", "--table"},
                 "| 0 | job 0, kind 2147483647 | (0, 0) | refused | none | (1, 1) | — |"},
        Accepted{"LowestCapacityNeverFills",
                 {"--capacity=-2147483648", "--ticks=9", "--serve-every=2147483647", "--jobs=1",
                  "--table"},
                 "| 8 | job 8, kind 1 | (1, 1) | accepted | — | (1, 1) | c1/l1: 1 2 3 4 5 6 7 8 |"},
        Accepted{"LevelsAtTheLimit",
                 {"--levels=100", "--ticks=1", "--jobs=4:100", "--table"},
                 "| 0 | job 0, put straight | (4, 100) | accepted | job 0 | (4, 100) | — |"},
        Accepted{"TicksAtTheLimit",
                 {"--ticks=10000", "--serve-every=1", "--figures"},
                 "| class 4 | 0 | 0 | 0 | 0 | 0 | — | — | — |"},
        Accepted{"ListAtTheLimit",
                 {"--jobs=" + ones(10000), "--figures"},
                 "| class 4 | 0 | 0 | 0 | 0 | 0 | — | — | — |"},
        // A kind routed to level 2 with one level finds no queue and is refused as a full one.
        Accepted{"RouteBeyondTheLevels",
                 {"--levels=1", "--ticks=1", "--jobs=2", "--table"},
                 "| 0 | job 0, kind 2 | (3, 2) | refused | none | (1, 1) | — |"}),
    mlq_test::RowName{});

// Every option that the manual page or --help names is one that mlqlab takes, and every one it
// takes is named in both.
TEST(LabPromises, OptionsOfThePageAndHelpAreThoseTaken) {
    std::set<std::string> taken;
    for (std::size_t index = 0; mlq::option_name(index) != nullptr; ++index) {
        taken.insert(std::string("--") + mlq::option_name(index));
    }
    const std::string page = mlq_test::read_file(MLQLAB_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    std::set<std::string> in_page;
    const std::regex page_option(R"(\\-\\-([a-z]+(\\-[a-z]+)*))");
    for (auto match = std::sregex_iterator(page.begin(), page.end(), page_option);
         match != std::sregex_iterator(); ++match) {
        in_page.insert("--" + std::regex_replace((*match)[1].str(), std::regex(R"(\\-)"), "-"));
    }
    const Outcome help = run_lab({"--help"});
    std::set<std::string> in_help;
    const std::regex help_option(R"(--[a-z]+(-[a-z]+)*)");
    for (auto match = std::sregex_iterator(help.out.begin(), help.out.end(), help_option);
         match != std::sregex_iterator(); ++match) {
        in_help.insert(match->str());
    }
    EXPECT_EQ(in_page, taken);
    EXPECT_EQ(in_help, taken);
    // And each is taken by the program, alone or with the value it needs (--help, given too,
    // keeps it from doing more).
    const ScratchDir dir;
    for (const std::string& option : taken) {
        const bool valued = option == "--capacity" || option == "--levels" || option == "--ticks" ||
                            option == "--serve-every" || option == "--jobs";
        const std::string given = option == "--svg" ? option + "=" + dir.path() + "/a.svg"
                                  : valued          ? option + "=1"
                                                    : option;
        const Outcome outcome = option == "--help" ? run_lab({option}) : run_lab({given, "--help"});
        EXPECT_EQ(outcome.status, 0) << option << ": " << outcome.err;
    }
}

// --help's limits and defaults are the ones the options are read with.
TEST(LabPromises, HelpStatesTheLimitsAndDefaults) {
    const Outcome help = run_lab({"--help"});
    const auto n = [](std::int32_t value) { return std::to_string(value); };
    for (const std::string& line :
         {"levels of each class, 1 to " + n(mlq::level_limit) + " (default " +
              n(mlq::fixed_run.level_count) + ")",
          "ticks to play, 1 to " + n(mlq::tick_limit) + " (default " +
              n(mlq::fixed_run.tick_count) + ")",
          "N from 1 to 2147483647\n                   (default " + n(mlq::fixed_run.serve_every) +
              ")",
          "never reached (default " + n(mlq::fixed_run.capacity) + ")",
          "at most " + n(mlq::job_list_limit) + " items, separated by commas (default 1,2,3)",
          "at most " + n(mlq::picture_job_limit) + " jobs"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
    }
}

// Each exit status that the manual page states, for an example of it.
TEST(LabPromises, ExitStatusesAreThoseThePageStates) {
    const std::string page = mlq_test::read_file(MLQLAB_MAN_PAGE);
    const auto section = page.find(".SH EXIT STATUS");
    ASSERT_NE(section, std::string::npos);
    const std::string statuses = page.substr(section, page.find(".SH", section + 1) - section);
    const ScratchDir dir;
    fake_gnuplot(dir.path(), "exit 1");
    const std::vector<std::string> failing = path_only(dir.path());
    const std::vector<std::string> none = path_only("/nonexistent");
    // What the page says of a status: its entry, from its ".B N" line to the next entry.
    const auto entry_of = [&statuses](int status) {
        const std::string head = ".TP\n.B " + std::to_string(status) + "\n";
        const std::size_t at = statuses.find(head);
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t from = at + head.size();
        const std::size_t end = statuses.find(".TP\n", from);
        return statuses.substr(from, end == std::string::npos ? end : end - from);
    };
    // Each example, and the words of its cause in its status's entry.
    struct Example {
        int status;
        std::vector<std::string> args;
        const std::vector<std::string>* environment;
        const char* cause;
    };
    const std::vector<Example> examples{
        {0, {"--figures"}, nullptr, "All was written"},
        {1, {"--svg=" + dir.path() + "/a.svg"}, &failing, "gnuplot failed"},
        {2, {"--ticks=0"}, nullptr, "A bad option or value"},
        {2, {"--svg=" + dir.path() + "/a.svg"}, &none, "without gnuplot"},
        {2, {"--svg=" + dir.path() + "/missing/a.svg"}, nullptr, "a folder that cannot take"},
        {2, {"--ticks=201", "--svg=a.svg"}, nullptr, R"(more than \*[mlq-picture-limit] ticks)"},
    };
    for (const Example& example : examples) {
        EXPECT_NE(entry_of(example.status).find(example.cause), std::string::npos)
            << "the page's exit status " << example.status << " is not for: " << example.cause;
        EXPECT_EQ(run_lab(example.args, example.environment).status, example.status)
            << example.args[0];
    }
}

// An output folder that cannot take the picture is refused before the run, with the reason.
TEST(LabPicture, FolderThatCannotTakeThePictureIsRefusedWithItsReason) {
    const ScratchDir dir;
    const std::string file = dir.path() + "/file";
    std::ofstream(file) << "x";
    const std::string missing = dir.path() + "/missing/a.svg";
    const std::string under_file = file + "/a.svg";
    for (const auto& [target, reason] : {std::pair{missing, "No such file or directory"},
                                         std::pair{under_file, "Not a directory"}}) {
        const Outcome outcome = run_lab({"--svg=" + target});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err,
                  "mlqlab: --svg=" + target + ": cannot write a file there: " + reason + "\n");
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"file"});
}

// gnuplot's failure is told, with what it said, and leaves nothing.
TEST(LabPicture, GnuplotFailureIsToldWithItsMessages) {
    const ScratchDir dir;
    fake_gnuplot(dir.path(), "cat >/dev/null; echo 'line 3: boom' >&2; exit 3");
    const std::vector<std::string> environment = path_only(dir.path());
    const Outcome outcome = run_lab({"--svg=" + dir.path() + "/a.svg"}, &environment);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "mlqlab: gnuplot could not draw the picture; it said:\nline 3: boom\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"gnuplot"});
}

TEST(LabPicture, WithoutGnuplotIsRefused) {
    const ScratchDir dir;
    for (const std::string& path : {std::string("/nonexistent"), std::string("")}) {
        const std::vector<std::string> environment = path_only(path);
        const std::string target = dir.path() + "/a.svg";
        const Outcome outcome = run_lab({"--svg=" + target}, &environment);
        EXPECT_EQ(outcome.status, 2) << path;
        EXPECT_EQ(outcome.err, "mlqlab: --svg=" + target +
                                   ": gnuplot is not on PATH (Debian package gnuplot-nox; see "
                                   "mlqlab --help)\n");
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

// What gnuplot draws is put in place whole, the last bytes of a large picture included, and its
// <title> becomes the scenario's; gnuplot is found however PATH is spelled.
TEST(LabPicture, WhatGnuplotWritesIsPutInPlaceWhole) {
    const ScratchDir dir;
    const std::string bin = dir.path() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // 300,000 bytes and a last line: more than any buffer on the way.
    fake_gnuplot(bin,
                 "cat >/dev/null; printf '<svg>\\n<title>mlq_run</title>\\n'; "
                 "head -c 300000 /dev/zero | tr '\\0' x; printf '\\nend</svg>\\n'");
    const std::string drawn =
        "<svg>\n<title>capacity 4, 1 level, 2 ticks, a dispatch every 1 "
        "tick, jobs 1:1</title>\n" +
        std::string(300000, 'x') + "\nend</svg>\n";
    for (const std::string& path : {bin, "/nonexistent:" + bin, "/nonexistent::" + bin}) {
        const std::vector<std::string> environment = path_only(path);
        const std::string target = dir.path() + "/a.svg";
        const Outcome outcome =
            run_lab({"--levels=1", "--ticks=2", "--serve-every=1", "--jobs=1:1", "--svg=" + target},
                    &environment);
        EXPECT_EQ(outcome.status, 0) << path << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(mlq_test::read_file(target) == drawn) << path;
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.svg", "bin"}));
        std::filesystem::remove(target);
    }
}

// Ended by SIGINT or SIGTERM while gnuplot draws, mlqlab leaves nothing behind and ends by the
// signal.
TEST(LabPicture, InterruptedLeavesNothing) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const ScratchDir dir;
        const std::string bin = dir.path() + "/bin";
        const std::string out = dir.path() + "/out";
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        fake_gnuplot(bin, "echo $$ > " + dir.path() + "/pid; exec sleep 30");
        const std::vector<std::string> environment = path_only(bin);
        const pid_t child = mlq_test::start_program(
            MLQLAB_PATH, {"--svg=" + out + "/a.svg"}, mlq_test::to_path("/dev/null"),
            mlq_test::to_path("/dev/null"), mlq_test::to_path("/dev/null"), &environment);
        ASSERT_NE(child, -1);
        // Until gnuplot has started, and so the temporary picture is there.
        for (int wait = 0; wait < 1000 && mlq_test::read_file(dir.path() + "/pid").empty();
             ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(names_in(out).size(), 1U);
        kill(child, signal_number);
        EXPECT_EQ(mlq_test::wait_for_exit(child, hang_limit), std::nullopt);
        EXPECT_TRUE(names_in(out).empty()) << names_in(out)[0];
        const int gnuplot = std::atoi(mlq_test::read_file(dir.path() + "/pid").c_str());
        if (gnuplot > 0) {
            kill(gnuplot, SIGKILL);
        }
    }
}

struct PictureCase {
    std::string_view name;
    std::vector<std::string> args;
    std::string_view title;
    std::vector<std::string_view> key;  // the key's entries for the classes and levels used
};

void PrintTo(const PictureCase& row, std::ostream* out) {
    *out << row.name;
}

class LabPictures : public testing::TestWithParam<PictureCase> {};

// The lab's kinds of scenario and every run with something empty are drawn, quietly: one
// labelled row a job, the scenario as the SVG's title, a key entry for each class and level
// used, and nothing left beside the picture.
TEST_P(LabPictures, DrawQuietly) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    const PictureCase& row = GetParam();
    const ScratchDir dir;
    const std::string picture = dir.path() + "/run.svg";
    std::vector<std::string> args = row.args;
    args.push_back("--svg=" + picture);
    const Outcome outcome = run_lab(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"run.svg"});
    const std::string svg = mlq_test::read_file(picture);
    EXPECT_TRUE(svg.starts_with("<?xml")) << "no SVG in " << picture;
    EXPECT_TRUE(svg.ends_with("</svg>\n\n"));
    EXPECT_NE(svg.find("\n<title>" + std::string(row.title) + "</title>\n"), std::string::npos);
    std::set<std::string> key;
    const std::regex entry(R"(>(class \d level \d+|no route \(refused\))<)");
    for (auto match = std::sregex_iterator(svg.begin(), svg.end(), entry);
         match != std::sregex_iterator(); ++match) {
        key.insert((*match)[1].str());
    }
    EXPECT_EQ(key, std::set<std::string>(row.key.begin(), row.key.end()));
    // The line of each entry that the SVG titles PREFIX followed by "C level L", by class and
    // level: the style of the first path after its title (its stroke and its dashes).
    const auto lines_titled = [&svg](const std::string& prefix) {
        std::map<std::pair<int, int>, std::string> found;
        const std::string title = "<title>" + prefix;
        for (std::size_t at = svg.find(title); at != std::string::npos;
             at = svg.find(title, at + 1)) {
            int class_number = 0;
            int level = 0;
            const std::size_t path = svg.find("<path stroke='rgb(", at);
            const std::size_t end = svg.find(" d='", path);
            if (std::sscanf(svg.c_str() + at + title.size(), "%d level %d", &class_number,
                            &level) != 2 ||
                path == std::string::npos || end == std::string::npos) {
                ADD_FAILURE() << "no line after " << svg.substr(at, 60);
                continue;
            }
            found[{class_number, level}] = svg.substr(path, end - path);
        }
        return found;
    };
    const auto key_lines = lines_titled("class ");
    // Each level of a class is lighter than the one before it, in its key entry's line: the
    // levels stay apart in greyscale.
    std::map<int, double> before;  // by class, the lightness of the level before
    for (const auto& [place, style] : key_lines) {
        int red = 0;
        int green = 0;
        int blue = 0;
        ASSERT_EQ(std::sscanf(style.c_str(), "<path stroke='rgb(%d, %d, %d)", &red, &green, &blue),
                  3)
            << style;
        const double grey = 0.299 * red + 0.587 * green + 0.114 * blue;
        EXPECT_GT(grey, before.try_emplace(place.first, -1.0).first->second + 10)
            << "class " << place.first << " level " << place.second;
        before[place.first] = grey;
    }
    // The queue panel draws each queue as its key entry shows it, so that its levels stay apart
    // there too.
    for (const auto& [place, style] : lines_titled("queue of class ")) {
        const auto shown = key_lines.find(place);
        ASSERT_NE(shown, key_lines.end())
            << "no key entry for the queue of class " << place.first << " level " << place.second;
        EXPECT_EQ(style, shown->second)
            << "the queue of class " << place.first << " level " << place.second;
    }
    std::size_t rows = 0;
    const std::regex label(R"(>job (\d+) \((no route|\d, \d+)\)<)");
    for (auto match = std::sregex_iterator(svg.begin(), svg.end(), label);
         match != std::sregex_iterator(); ++match) {
        EXPECT_EQ((*match)[1].str(), std::to_string(rows));
        ++rows;
    }
    std::smatch ticks;
    const std::string title(row.title);
    ASSERT_TRUE(std::regex_search(title, ticks, std::regex(R"((\d+) ticks?,)")));
    EXPECT_EQ(rows, std::stoul(ticks[1].str()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabPictures,
    testing::Values(
        PictureCase{"PrecedenceAndStarvation",
                    {"--ticks=60", "--jobs=1,2,2,2"},
                    "capacity 4, 3 levels, 60 ticks, a dispatch every 2 ticks, jobs 1,2,2,2",
                    {"class 1 level 1", "class 3 level 2"}},
        PictureCase{"RoundRobinOverThreeLevels",
                    {"--ticks=18", "--serve-every=3", "--jobs=2:3,2:1,2:2"},
                    "capacity 4, 3 levels, 18 ticks, a dispatch every 3 ticks, jobs 2:3,2:1,2:2",
                    {"class 2 level 1", "class 2 level 2", "class 2 level 3"}},
        PictureCase{"RoundRobinOverFiveLevels",
                    {"--levels=5", "--jobs=1:1,1:2,1:3,1:4,1:5"},
                    "capacity 4, 5 levels, 30 ticks, a dispatch every 2 ticks, jobs "
                    "1:1,1:2,1:3,1:4,1:5",
                    {"class 1 level 1", "class 1 level 2", "class 1 level 3", "class 1 level 4",
                     "class 1 level 5"}},
        PictureCase{"RefusalsWithASmallCapacity",
                    {"--capacity=1", "--ticks=20"},
                    "capacity 1, 3 levels, 20 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"NeverFull",
                    {"--capacity=-1", "--ticks=40"},
                    "capacity -1, 3 levels, 40 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"ServedEveryThirdTick",
                    {"--serve-every=3", "--ticks=24"},
                    "capacity 4, 3 levels, 24 ticks, a dispatch every 3 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"MixWithClassFourAndNoRoute",
                    {"--ticks=24", "--jobs=0,3,4:2,9,1:3"},
                    "capacity 4, 3 levels, 24 ticks, a dispatch every 2 ticks, jobs 0,3,4:2,9,1:3",
                    {"class 1 level 3", "class 2 level 1", "class 2 level 2", "class 4 level 2",
                     "no route (refused)"}},
        PictureCase{"OneTick",
                    {"--ticks=1"},
                    "capacity 4, 3 levels, 1 tick, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1"}},
        PictureCase{"CapacityZero",
                    {"--capacity=0", "--ticks=4"},
                    "capacity 0, 3 levels, 4 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"ServedEveryTick",
                    {"--serve-every=1", "--ticks=5", "--jobs=1"},
                    "capacity 4, 3 levels, 5 ticks, a dispatch every 1 tick, jobs 1",
                    {"class 1 level 1"}},
        PictureCase{"OnlyNoRoute",
                    {"--jobs=5", "--ticks=3"},
                    "capacity 4, 3 levels, 3 ticks, a dispatch every 2 ticks, jobs 5",
                    {"no route (refused)"}},
        PictureCase{"ServedAndNoRoute",
                    {"--jobs=1,-2", "--ticks=6"},
                    "capacity 4, 3 levels, 6 ticks, a dispatch every 2 ticks, jobs 1,-2",
                    {"class 1 level 1", "no route (refused)"}},
        PictureCase{"NoRefusal",
                    {"--ticks=3"},
                    "capacity 4, 3 levels, 3 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"OneLevelRouteBeyond",
                    {"--levels=1", "--ticks=4"},
                    "capacity 4, 1 level, 4 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"PictureLimit",
                    {"--ticks=200", "--serve-every=7"},
                    "capacity 4, 3 levels, 200 ticks, a dispatch every 7 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}}),
    mlq_test::RowName{});

// Where the picture's temporary files would go once does not matter now: TMPDIR unset, empty or
// long, the picture is drawn beside its file.
TEST(LabPicture, TmpdirDoesNotMatter) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    const char* path = std::getenv("PATH");
    for (const std::string& tmpdir :
         {std::string(), std::string("TMPDIR="), "TMPDIR=/" + std::string(5000, 'x')}) {
        const ScratchDir dir;
        std::vector<std::string> environment{std::string("PATH=") + (path != nullptr ? path : "")};
        if (!tmpdir.empty()) {
            environment.push_back(tmpdir);
        }
        const Outcome outcome =
            run_lab({"--ticks=4", "--svg=" + dir.path() + "/a.svg"}, &environment);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.svg"});
    }
}

// PATH unset: the C library's default path finds gnuplot where Debian puts it.
TEST(LabPicture, PathUnsetFindsGnuplotInTheDefaultPath) {
    if (access("/usr/bin/gnuplot", X_OK) != 0) {
        GTEST_SKIP() << "gnuplot is not in /usr/bin";
    }
    const ScratchDir dir;
    const std::vector<std::string> environment{"HOME=/nonexistent"};
    const Outcome outcome = run_lab({"--ticks=4", "--svg=" + dir.path() + "/a.svg"}, &environment);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.svg"});
}

// draw_picture in this process, as a program that embeds it would call it: with gnuplot found
// through an empty PATH entry (the current folder), with SIGCHLD ignored by the caller, and
// failing again and again without a file descriptor left open.
class DrawInProcess : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        fake_gnuplot(dir_.path(),
                     R"(cat >/dev/null; printf '<svg>\n<title>mlq_run</title>\n</svg>\n')");
        const char* path = std::getenv("PATH");
        old_path_ = path == nullptr ? "" : path;
        ASSERT_NE(getcwd(old_folder_.data(), old_folder_.size()), nullptr);
        options_.scenario = mlq::fixed_run;
        target_ = dir_.path() + "/a.svg";
        options_.svg_path = target_.c_str();
        options_.output = mlq::LabOutput::svg;
    }
    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        EXPECT_EQ(chdir(old_folder_.data()), 0);
    }
    int draw() {
        std::FILE* err = std::tmpfile();
        mlq::ClassNode* hierarchy = nullptr;
        const int status = mlq::draw_picture(options_, "", err, &hierarchy);
        mlq_ref::release_run(hierarchy);
        said_ = mlq_test::contents(err);
        std::fclose(err);
        return status;
    }
    static std::size_t open_fds() {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                          std::filesystem::directory_iterator()));
    }

    [[nodiscard]] const std::string& dir() const {
        return dir_.path();
    }
    [[nodiscard]] const std::string& target() const {
        return target_;
    }
    [[nodiscard]] const std::string& said() const {
        return said_;
    }
    static void aim_at(const std::string& path) {
        options_.svg_path = path.c_str();
    }

  private:
    ScratchDir dir_;
    std::string old_path_;
    std::array<char, 4096> old_folder_{};
    static mlq::LabOptions options_;
    std::string target_;
    std::string said_;
};

mlq::LabOptions DrawInProcess::options_;

const char* const fake_picture =
    "<svg>\n<title>capacity 4, 3 levels, 30 ticks, a dispatch every 2 ticks, jobs "
    "1,2,3</title>\n</svg>\n";

// Every allocation on the picture's way to gnuplot failing in turn: told as -1, nothing left
// (the suite counts what is left), and the input whole once none fails.
TEST(LabPictureMemory, InputReportsExhaustionAndLeavesNothing) {
    MLQ_SKIP_WITHOUT_SEAM();
    std::int32_t reported = 0;
    for (std::int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        const mlq_test::FailNthAllocation failure{nth};
        char* input = nullptr;
        std::size_t size = 0;
        mlq::ClassNode* hierarchy = nullptr;
        const std::int32_t status =
            mlq::gnuplot_input(mlq::fixed_run, "SCRIPT\n", &input, &size, &hierarchy);
        mlq_ref::release_run(hierarchy);
        if (!failure.failed()) {
            ASSERT_EQ(status, 0);
            EXPECT_TRUE(std::string_view(input, size).ends_with("\nSCRIPT\n"));
            std::free(input);
            break;
        }
        EXPECT_TRUE(status == 0 || status == -1) << status;
        EXPECT_TRUE(status != 0 || input != nullptr);
        std::free(input);
        reported += status == -1 ? 1 : 0;
    }
    EXPECT_GT(reported, 30);
}

TEST_F(DrawInProcess, FindsGnuplotThroughAnEmptyPathEntry) {
    ASSERT_EQ(chdir(dir().c_str()), 0);
    for (const char* path : {"/nonexistent:", ":/nonexistent", "/nonexistent::/nonexistent"}) {
        setenv("PATH", path, 1);
        EXPECT_EQ(draw(), 0) << path << ": " << said();
        EXPECT_EQ(mlq_test::read_file(target()), fake_picture) << path;
        std::filesystem::remove(target());
    }
}

TEST_F(DrawInProcess, DrawsWithSigchldIgnored) {
    setenv("PATH", dir().c_str(), 1);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(SIGCHLD, &ignore, &before);
    const int status = draw();
    struct sigaction after {};
    sigaction(SIGCHLD, &before, &after);
    EXPECT_EQ(status, 0) << said();
    EXPECT_EQ(mlq_test::read_file(target()), fake_picture);
    // And the caller's setting is given back.
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST_F(DrawInProcess, FailuresLeaveNoFileDescriptorOpen) {
    const std::string failing = dir() + "/failing";
    ASSERT_EQ(mkdir(failing.c_str(), 0755), 0);
    fake_gnuplot(failing, "cat >/dev/null; exit 1");
    const std::size_t before = open_fds();
    const std::string missing = dir() + "/missing/a.svg";
    for (int round = 0; round < 3; ++round) {
        setenv("PATH", failing.c_str(), 1);
        EXPECT_EQ(draw(), 1);
        setenv("PATH", "/nonexistent", 1);
        EXPECT_EQ(draw(), 2);
        aim_at(missing);
        EXPECT_EQ(draw(), 2);
        aim_at(target());
    }
    EXPECT_EQ(open_fds(), before);
    EXPECT_EQ(names_in(dir()), (std::vector<std::string>{"failing", "gnuplot"}));
}

}  // namespace
