// The built mlqlab, started as a user starts it: its defaults, its refusals of bad input, its
// limits, what its manual page and --help promise, and its picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

#include "lab/options.hpp"
#include "lab/picture/picture.hpp"
#include "lab/tables/tables.hpp"
#include "tests/support/alloc_fail.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"
#include "tests/support/text.hpp"

namespace {

using namespace std::chrono_literals;
using mlq_test::Connection;
using mlq_test::parse_here;
using mlq_test::ScratchDir;

constexpr auto hang_limit = 20s;

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs mlqlab (or `program`, a build of it) with `args`, standard input `in`, its output and
// errors kept in a folder of their own.
Outcome run_lab(const std::vector<std::string>& args,
                const std::vector<std::string>* environment = nullptr,
                const Connection& in = mlq_test::to_path("/dev/null"),
                const char* program = MLQLAB_PATH) {
    const ScratchDir dir;
    if (dir.path().empty()) {
        ADD_FAILURE() << "no temporary folder: " << std::strerror(errno);
        return {};
    }
    const std::string out = dir.path() + "/out";
    const std::string err = dir.path() + "/err";
    const pid_t child = mlq_test::start_program(program, args, in, mlq_test::to_path(out),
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
const std::string svg_only =
    "FILE ends in .svg, the one format mlqlab draws; for PNG or PDF, convert it with "
    "rsvg-convert (Debian package librsvg2-bin)";
const std::string kind_range =
    "each job is a kind, a whole number from -2147483648 to 2147483647, or C:L";

INSTANTIATE_TEST_SUITE_P(
    Table, LabBadInput,
    testing::Values(
        BadInput{"UnknownOption", {"--colour=red"}, "--colour=red: unknown option"},
        BadInput{"NameOnlyBeginsLikeAnOption",
                 {"--ticksx=5"},
                 "--ticksx=5: unknown option; did you mean --ticks?"},
        BadInput{"NameOfAnOptionAndMore",
                 {"--tables"},
                 "--tables: unknown option; did you mean --table?"},
        BadInput{
            "OneLetterWrong", {"--tiks=10"}, "--tiks=10: unknown option; did you mean --ticks?"},
        BadInput{
            "TwoLettersSwapped", {"--jbos=1"}, "--jbos=1: unknown option; did you mean --jobs?"},
        BadInput{
            "TwoPairsSwapped", {"--vresoin"}, "--vresoin: unknown option; did you mean --version?"},
        BadInput{"TwoLettersSwappedAndOneDropped",
                 {"--jbo=1"},
                 "--jbo=1: unknown option; did you mean --jobs?"},
        BadInput{
            "TwoEditsAway", {"--capcty=3"}, "--capcty=3: unknown option; did you mean --capacity?"},
        BadInput{"ThreeEditsAwayIsNearNone", {"--capcy=3"}, "--capcy=3: unknown option"},
        BadInput{"TwoAsNearAsEachOther",
                 {"--stv"},
                 "--stv: unknown option; did you mean --svg or --step?"},
        BadInput{"TwoAsNearOnlyOneTakingAValue",
                 {"--stv=a.svg"},
                 "--stv=a.svg: unknown option; did you mean --svg?"},
        BadInput{"BeginningOfTwo",
                 {"--s=3"},
                 "--s=3: the beginning of more than one option; did you mean --serve-every or "
                 "--svg?"},
        BadInput{"BeginningOfTwoOnlyOneTakingAValue",
                 {"--t=10"},
                 "--t=10: the beginning of more than one option; did you mean --ticks?"},
        BadInput{"BeginningOfTwoWithoutAValue",
                 {"--t"},
                 "--t: the beginning of more than one option; did you mean --ticks or --table?"},
        BadInput{"ShortOption", {"-t"}, "-t: unknown option; did you mean --ticks or --table?"},
        BadInput{"ShortOptionNearNone", {"--ticks=3", "-x"}, "-x: unknown option"},
        BadInput{"ShortOptionsTogether", {"--ticks=3", "-hx"}, "-hx: unknown option"},
        BadInput{"LongOptionWithOneDash",
                 {"-ticks=10"},
                 "-ticks=10: unknown option; did you mean --ticks?"},
        BadInput{"ScenarioFileAfterAnOption",
                 {"--table", "scenario.mlq"},
                 "scenario.mlq: mlqlab takes options only"},
        BadInput{"FormatUnknown",
                 {"--table", "--format=tsv"},
                 "--format=tsv: the format is markdown, csv or text"},
        BadInput{"FormatEmpty",
                 {"--table", "--format="},
                 "--format=: the format is markdown, csv or text"},
        BadInput{"FormatOfTheReport",
                 {"--format=csv"},
                 "--format=csv: give it with --table or --figures"},
        BadInput{"FormatOfThePicture",
                 {"--gnuplot", "--form", "text"},
                 "--form text: give it with --table or --figures"},
        BadInput{"ArgumentAfterOptions", {"--table", "--", "x"}, "x: mlqlab takes options only"},
        BadInput{"RuleUnknown",
                 {"--table", "--rule=fifo"},
                 "--rule=fifo: a rule is reset, per-class, lowest or oldest, and several are "
                 "given apart by commas"},
        BadInput{"RuleListEndsInAComma",
                 {"--table", "--rule=reset,"},
                 "--rule=reset,: a rule is reset, per-class, lowest or oldest, and several are "
                 "given apart by commas"},
        BadInput{"RuleNamedTwice",
                 {"--figures", "--rule=lowest,oldest,lowest"},
                 "--rule=lowest,oldest,lowest: each rule is named once"},
        BadInput{"RuleOfTheReport",
                 {"--rule=per-class"},
                 "--rule=per-class: the report is mlqsim's, under its own rule; give --rule with "
                 "--table, --figures, --svg, --gnuplot, --step or --quiz"},
        BadInput{"ValueToAFlag", {"--table=yes"}, "--table=yes: this option takes no value"},
        BadInput{"ValueToAShortenedFlag", {"--tab=yes"}, "--tab=yes: this option takes no value"},
        BadInput{
            "ValueToTheLastFlag", {"--version=now"}, "--version=now: this option takes no value"},
        BadInput{"JobsWithoutValue",
                 {"--jobs"},
                 "--jobs: needs a value: --jobs=VALUE or --jobs "
                 "VALUE"},
        BadInput{"SvgWithoutValue", {"--svg"}, "--svg: needs a value: --svg=VALUE or --svg VALUE"},
        BadInput{"ShortenedWithoutValue",
                 {"--job"},
                 "--job: needs a value: --jobs=VALUE or --jobs VALUE"},
        BadInput{"TicksNotANumber", {"--ticks=ten"}, "--ticks=ten: " + ticks_range},
        BadInput{"TicksAsNextArgument", {"--ticks", "ten"}, "--ticks ten: " + ticks_range},
        BadInput{"TicksShortened", {"--tick=ten"}, "--tick=ten: " + ticks_range},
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
        BadInput{"JobsTwice",
                 {"--jobs=9:9", "--jobs=1"},
                 "--jobs=1: this option is given twice, first as --jobs=9:9"},
        BadInput{"TicksTwice",
                 {"--ticks=3", "--ticks", "4"},
                 "--ticks 4: this option is given twice, first as --ticks=3"},
        BadInput{"TicksTwiceShortened",
                 {"--ticks=10", "--tick=5"},
                 "--tick=5: this option is given twice, first as --ticks=10"},
        BadInput{"TableTwice",
                 {"--table", "--table"},
                 "--table: this option is given twice, first as --table"},
        BadInput{"HelpTwice", {"-h", "--help"}, "--help: this option is given twice, first as -h"},
        BadInput{"TwoOutputs",
                 {"--table", "--figures"},
                 "--figures: give one of --table, "
                 "--figures, --svg, --gnuplot, --step and --quiz"},
        BadInput{"SvgAfterAnotherOutput",
                 {"--table", "--svg=a.svg"},
                 "--svg=a.svg: give one of --table, --figures, --svg, --gnuplot, --step and "
                 "--quiz"},
        BadInput{"QuizAfterStep",
                 {"--step", "--quiz"},
                 "--quiz: give one of --table, --figures, --svg, --gnuplot, --step and --quiz"},
        BadInput{"SvgEmpty", {"--svg="}, "--svg=: --svg names the file to write"},
        BadInput{"SvgOnePastItsLimit",
                 {"--ticks=201", "--svg=run.svg"},
                 "--ticks=201: the picture draws at most 200 jobs, one a tick"},
        BadInput{"SvgOnePastItsLimitShortened",
                 {"--tick", "201", "--svg=run.svg"},
                 "--tick 201: the picture draws at most 200 jobs, one a tick"},
        BadInput{"GnuplotInputOnePastItsLimit",
                 {"--ticks=201", "--gnuplot"},
                 "--ticks=201: the picture draws at most 200 jobs, one a tick"},
        BadInput{"DelShownEscaped", {"--ticks=1\x7f"}, "--ticks=1\\x7f: " + ticks_range},
        BadInput{
            "TabInAnItemShownEscaped", {"--jobs=1,\t2"}, "--jobs: item 2, \"\\t2\": " + kind_range},
        BadInput{"LevelNotANumber",
                 {"--jobs=1:x"},
                 "--jobs: item 1, \"1:x\": in C:L, \"x\" is not a whole number"},
        BadInput{"ClassNotANumber",
                 {"--jobs=3,c:1"},
                 "--jobs: item 2, \"c:1\": in C:L, \"c\" is not a whole number"},
        BadInput{
            "TwoColonsTogether", {"--jobs=1::2"}, "--jobs: item 1, \"1::2\": C:L holds one colon"},
        BadInput{"ClassMissingInTheSecondItem",
                 {"--jobs=1:2,:3"},
                 "--jobs: item 2, \":3\": in C:L, the class C is from 1 to 4"},
        BadInput{"ItemsApartBySpaces",
                 {"--jobs", "1", "2", "3"},
                 "2: mlqlab takes options only; the items of --jobs are separated by commas, as "
                 "in --jobs=1,2,3"},
        BadInput{"ItemsApartBySpacesAfterEquals",
                 {"--table", "--jobs=1", "2"},
                 "2: mlqlab takes options only; the items of --jobs are separated by commas, as "
                 "in --jobs=1,2,3"},
        BadInput{"ArgumentAfterJobsAndTheEndOfOptions",
                 {"--jobs=1", "--", "2"},
                 "2: mlqlab takes options only"},
        BadInput{"WordAfterAnotherOption",
                 {"--jobs=1", "--ticks", "4", "5"},
                 "5: mlqlab takes options only"},
        BadInput{"EmDash",
                 {"\u2014ticks=20"},
                 "\u2014ticks=20: begins with \"\u2014\", not the \"--\" of an option; did you "
                 "mean --ticks?"},
        BadInput{"EnDashShortened",
                 {"\u2013tab"},
                 "\u2013tab: begins with \"\u2013\", not the \"--\" of an option; did you mean "
                 "--table?"},
        BadInput{"TwoMinusSigns",
                 {"--ticks=3", "\u2212\u2212jobs=1,2"},
                 "\u2212\u2212jobs=1,2: begins with \"\u2212\", not the \"--\" of an option; "
                 "did you mean --jobs?"},
        BadInput{"EnDashAndHyphen",
                 {"\u2013-figures"},
                 "\u2013-figures: begins with \"\u2013\", not the \"--\" of an option; did you "
                 "mean --figures?"},
        BadInput{"DashLikeNoOption",
                 {"\u2014colour"},
                 "\u2014colour: begins with \"\u2014\", not the \"--\" of an option"},
        BadInput{"DashLikeBeginningOfTwo",
                 {"\u2014s=3"},
                 "\u2014s=3: begins with \"\u2014\", not the \"--\" of an option; did you mean "
                 "--serve-every or --svg?"},
        BadInput{"HyphensMistyped",
                 {"\u2010\u2010tabel"},
                 "\u2010\u2010tabel: begins with \"\u2010\", not the \"--\" of an option; did you "
                 "mean --table?"},
        BadInput{"FullWidthHyphen",
                 {"\uff0d\uff0dfigures"},
                 "\uff0d\uff0dfigures: begins with \"\uff0d\", not the \"--\" of an option; did "
                 "you mean --figures?"},
        BadInput{"PictureNamedPng", {"--svg=out.png"}, "--svg=out.png: " + svg_only},
        BadInput{"PictureNamedPdfInCapitals", {"--svg=Run.PDF"}, "--svg=Run.PDF: " + svg_only},
        BadInput{"PictureNamedOnlyItsEnding", {"--svg=.png"}, "--svg=.png: " + svg_only},
        BadInput{"PictureNamedJpeg", {"--svg=a/b.jpeg"}, "--svg=a/b.jpeg: " + svg_only},
        BadInput{"PictureWithoutAnEnding",
                 {"--svg", "/nonexistent/run"},
                 "--svg /nonexistent/run: " + svg_only},
        BadInput{"PictureNamedSvgAndMore",
                 {"--svg=/nonexistent/a.svgz"},
                 "--svg=/nonexistent/a.svgz: " + svg_only}),
    mlq_test::RowName{});

// A bad item is shown whole up to 60 bytes, and cut there with one "…" however long it is.
TEST(LabBadItem, IsCutOnceAtSixtyBytes) {
    for (const std::size_t length : {59U, 60U, 61U, 78U, 79U, 80U, 200U}) {
        const std::string item(length, 'x');
        const std::string shown = length <= 60 ? item : std::string(60, 'x') + "…";
        const Outcome outcome = run_lab({"--jobs=1," + item});
        EXPECT_EQ(outcome.status, 2) << length;
        std::string said = "mlqlab: --jobs: item 2, \"";
        said.append(shown).append("\": ").append(kind_range).append(" (see mlqlab --help)\n");
        EXPECT_EQ(outcome.err, said) << length;
    }
}

struct ParsedCase {
    std::string_view name;
    std::vector<std::string> args;
    std::string svg_path;
    std::vector<mlq::JobSpec> jobs;
};

void PrintTo(const ParsedCase& row, std::ostream* out) {
    *out << row.name;
}

class LabParsed : public testing::TestWithParam<ParsedCase> {};

// What the options hold once read, where no output shows it: the picture's name as given,
// however short, and each item of --jobs as the record the driver plays (a routed kind with
// class and level 0, a job put straight with kind -1).
TEST_P(LabParsed, HoldsWhatWasGiven) {
    const ParsedCase& row = GetParam();
    static mlq::LabOptions options;
    ASSERT_TRUE(parse_here(row.args, options));
    EXPECT_EQ(options.svg_path, row.svg_path);
    ASSERT_EQ(options.jobs.size(), row.jobs.size());
    for (std::size_t i = 0; i < row.jobs.size(); ++i) {
        EXPECT_EQ(options.jobs[i].kind, row.jobs[i].kind) << "item " << i + 1;
        EXPECT_EQ(options.jobs[i].class_number, row.jobs[i].class_number) << "item " << i + 1;
        EXPECT_EQ(options.jobs[i].level, row.jobs[i].level) << "item " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabParsed,
    testing::Values(ParsedCase{"PictureNamedInCapitals", {"--svg=Run.SVG"}, "Run.SVG", {}},
                    ParsedCase{"PictureNamedOnlySvg", {"--svg=.svg"}, ".svg", {}},
                    ParsedCase{
                        "PictureNotNamedSvgButADevice", {"--svg", "/dev/null"}, "/dev/null", {}},
                    ParsedCase{"JobsOfEachKind",
                               {"--levels=4", "--jobs=1,2:3,-5,4:4"},
                               "",
                               {{1, 0, 0}, {-1, 2, 3}, {-5, 0, 0}, {-1, 4, 4}}}),
    mlq_test::RowName{});

// Read again in the same process, the options start from mlqsim's run and getopt_long from the
// first argument, whatever an earlier command line set.
TEST(LabParsed, SecondCommandLineStartsFromTheDefaults) {
    static mlq::LabOptions options;
    const std::vector<std::vector<std::string>> earlier{
        {"--capacity=2", "--levels=4", "--ticks=5", "--serve-every=3", "--jobs=1:2", "--table",
         "--format=csv", "--help", "--version"},
        {"--svg=x.svg"}};
    for (const std::vector<std::string>& first : earlier) {
        ASSERT_TRUE(parse_here(first, options));
        ASSERT_TRUE(parse_here({"--ticks=7"}, options));
        const mlq::Scenario& scenario = options.scenario;
        EXPECT_EQ(scenario.capacity, mlq::fixed_run.capacity);
        EXPECT_EQ(scenario.level_count, mlq::fixed_run.level_count);
        EXPECT_EQ(scenario.tick_count, 7);
        EXPECT_EQ(scenario.serve_every, mlq::fixed_run.serve_every);
        EXPECT_EQ(scenario.jobs, mlq::fixed_run.jobs);
        EXPECT_EQ(scenario.job_count, mlq::fixed_run.job_count);
        EXPECT_TRUE(options.jobs.empty());
        EXPECT_EQ(options.jobs_text, "");
        EXPECT_FALSE(options.jobs_given);
        EXPECT_EQ(options.output, mlq::LabOutput::report);
        EXPECT_EQ(options.svg_path, "");
        EXPECT_EQ(options.format, mlq::TableFormat::markdown);
        EXPECT_FALSE(options.format_given);
        EXPECT_FALSE(options.help);
        EXPECT_FALSE(options.version);
    }
}

// --help, or -h, is the committed text, whole, as GNU programs have it: within 80 columns, and
// one line an option, which begins with the option's name.
TEST(LabPromises, HelpIsTheCommittedText) {
    const std::string committed = mlq_test::read_file(MLQLAB_HELP);
    for (const char* asked : {"--help", "-h"}) {
        const Outcome help = run_lab({asked});
        EXPECT_EQ(help.status, 0) << asked;
        EXPECT_EQ(help.err, "") << asked;
        EXPECT_EQ(help.out, committed) << asked;
    }
    const std::vector<std::string> lines = mlq_doc::lines_of(committed);
    for (const std::string& line : lines) {
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xc0U) != 0x80U;
        });
        EXPECT_LE(columns, 80) << line;
    }
    // The options' lines are the ones indented, one for each option and none more.
    std::size_t indented = 0;
    for (const std::string& line : lines) {
        indented += line.starts_with("  ") ? 1U : 0U;
    }
    std::size_t options = 0;
    for (; mlq::option_name(options) != nullptr; ++options) {
        const std::regex own_line("^  (-h, |    )--" + std::string(mlq::option_name(options)) +
                                  "[= ].*");
        EXPECT_EQ(std::ranges::count_if(lines,
                                        [&own_line](const std::string& line) {
                                            return std::regex_match(line, own_line);
                                        }),
                  1)
            << mlq::option_name(options);
    }
    EXPECT_EQ(indented, options) << "an option's line goes on to another";
}

struct Accepted {
    std::string_view name;
    std::vector<std::string> args;
    std::string last_line;  // of the table or figures written
};

void PrintTo(const Accepted& row, std::ostream* out) {
    *out << row.name;
}

class LabAccepted : public testing::TestWithParam<Accepted> {};

// The reason of tick 2 of mlqsim's run: class 2 served, its level by a new turn.
const std::string class_two_turn =
    "class 1 empty, so class 2; new turn, memory back at level 1, and level 1 is the only one "
    "with a job";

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
                 "| 2 | job 2, kind 3 | (2, 1) | accepted | job 2 | (2, 1) | c3/l2: 1 | " +
                     class_two_turn + " |"},
        Accepted{"TicksAfterEquals",
                 {"--ticks=3", "--table"},
                 "| 2 | job 2, kind 3 | (2, 1) | accepted | job 2 | (2, 1) | c3/l2: 1 | " +
                     class_two_turn + " |"},
        Accepted{"NamesShortened",
                 {"--tick=3", "--tab"},
                 "| 2 | job 2, kind 3 | (2, 1) | accepted | job 2 | (2, 1) | c3/l2: 1 | " +
                     class_two_turn + " |"},
        Accepted{"LowestKind",
                 {"--ticks=1", "--jobs=-2147483648", "--table"},
                 "| 0 | job 0, kind -2147483648 | — | refused | none | (1, 1) | — | no route; "
                 "every "
                 "queue empty, memory stays at class 1 level 1 |"},
        Accepted{"HighestKind",
                 {"--ticks=1", "--jobs=2147483647", "--table"},
                 "| 0 | job 0, kind 2147483647 | — | refused | none | (1, 1) | — | no route; every "
                 "queue empty, memory stays at class 1 level 1 |"},
        Accepted{
            "LowestCapacityNeverFills",
            {"--capacity=-2147483648", "--ticks=9", "--serve-every=2147483647", "--jobs=1",
             "--table"},
            "| 8 | job 8, kind 1 | (1, 1) | accepted | — | (1, 1) | c1/l1: 1 2 3 4 5 6 7 8 | no "
            "dispatch on this tick |"},
        Accepted{
            "LevelsAtTheLimit",
            {"--levels=100", "--ticks=1", "--jobs=4:100", "--table"},
            "| 0 | job 0, put straight | (4, 100) | accepted | job 0 | (4, 100) | — | classes 1 to "
            "3 empty, so class 4; new turn, memory back at level 1, so level 100, the lowest "
            "above it with a job |"},
        Accepted{"TicksAtTheLimit",
                 {"--ticks=10000", "--serve-every=1", "--figures"},
                 "| class 4 | 0 | 0 | 0 | 0 | 0 | — | — | — |"},
        Accepted{"ListAtTheLimit",
                 {"--jobs=" + ones(10000), "--figures"},
                 "| class 4 | 0 | 0 | 0 | 0 | 0 | — | — | — |"},
        // A kind routed to level 2 with one level finds no queue there.
        Accepted{
            "RouteBeyondTheLevels",
            {"--levels=1", "--ticks=1", "--jobs=2", "--table"},
            "| 0 | job 0, kind 2 | (3, 2) | refused | none | (1, 1) | — | no such level; every "
            "queue empty, memory stays at class 1 level 1 |"},
        Accepted{"FormatGivenApart",
                 {"--format", "text", "--ticks=1", "--figures"},
                 "class 4     0         0        0       0       0     —        —        —"}),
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
    // The names the page quotes on purpose as a user mistypes them, each taken for --ticks or
    // answered with it.
    for (const char* mistyped : {"--tick", "--tiks", "--t"}) {
        EXPECT_EQ(in_page.erase(mistyped), 1U) << mistyped << " is no longer quoted";
        const Outcome outcome = run_lab({std::string(mistyped) + "=10", "--help"});
        EXPECT_TRUE(outcome.status == 0 ||
                    outcome.err.find("did you mean --ticks?") != std::string::npos)
            << mistyped << ": " << outcome.err;
    }
    EXPECT_EQ(in_page, taken);
    EXPECT_EQ(in_help, taken);
    // -h, the one short option, is named beside --help in both.
    EXPECT_NE(page.find(".BR \\-h \", \" \\-\\-help"), std::string::npos);
    EXPECT_NE(help.out.find("-h, --help"), std::string::npos);
    // And each is taken by the program, alone or with the value it needs (--help, given too,
    // keeps it from doing more).
    const ScratchDir dir;
    for (const std::string& option : taken) {
        const bool valued = option == "--capacity" || option == "--levels" || option == "--ticks" ||
                            option == "--serve-every" || option == "--jobs";
        const std::string given = option == "--svg"      ? option + "=" + dir.path() + "/a.svg"
                                  : option == "--format" ? option + "=csv"
                                  : option == "--rule"   ? option + "=per-class,oldest"
                                  : valued               ? option + "=1"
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
              n(mlq::fixed_run.level_count) + ")\n",
          "ticks to play, 1 to " + n(mlq::tick_limit) + " (default " +
              n(mlq::fixed_run.tick_count) + ")\n",
          "dispatch on ticks 0, N, 2N, ... (default " + n(mlq::fixed_run.serve_every) + ")\n",
          "below 0 no limit (default " + n(mlq::fixed_run.capacity) + ")\n",
          "at most " + n(mlq::job_list_limit) + " kinds or C:L, by commas (default 1,2,3)\n",
          "up to " + n(mlq::picture_job_limit) + " ticks\n"}) {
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
        {2, {"--svg=" + dir.path() + "/missing/a.svg"}, nullptr, "in a folder that is missing"},
        {2, {"--svg=" + dir.path()}, nullptr, "that is a folder"},
        {2, {"--svg=a.png"}, nullptr, "whose name does not end in"},
        {2, {"--ticks=201", "--svg=a.svg"}, nullptr, "more than @MLQLAB_PICTURE_JOB_LIMIT@ ticks"},
        {2, {dir.path() + "/missing.mlq"}, nullptr, "a scenario file that cannot be read"},
    };
    for (const Example& example : examples) {
        EXPECT_NE(entry_of(example.status).find(example.cause), std::string::npos)
            << "the page's exit status " << example.status << " is not for: " << example.cause;
        EXPECT_EQ(run_lab(example.args, example.environment).status, example.status)
            << example.args[0];
    }
}

// An output folder that cannot take the picture is refused with the reason, once the picture is
// drawn (by a stand-in gnuplot, so that it is drawn wherever gnuplot is missing), and nothing is
// made there.
TEST(LabPicture, FolderThatCannotTakeThePictureIsRefusedWithItsReason) {
    const ScratchDir bin;
    fake_gnuplot(bin.path(), R"(cat >/dev/null; printf '<svg>\n<title>mlq_run</title>\n</svg>\n')");
    const std::vector<std::string> environment = path_only(bin.path());
    const ScratchDir dir;
    const std::string file = dir.path() + "/file";
    std::ofstream(file) << "x";
    const std::string missing = dir.path() + "/missing/a.svg";
    const std::string under_file = file + "/a.svg";
    for (const auto& [target, reason] : {std::pair{missing, "No such file or directory"},
                                         std::pair{under_file, "Not a directory"}}) {
        const Outcome outcome = run_lab({"--svg=" + target}, &environment);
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
                                   ": gnuplot is not on PATH (Debian package gnuplot-nox)\n");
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
        // Until gnuplot has started: the picture is on its way, and nothing is beside FILE.
        for (int wait = 0; wait < 1000 && mlq_test::read_file(dir.path() + "/pid").empty();
             ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(names_in(out), std::vector<std::string>{});
        kill(child, signal_number);
        EXPECT_EQ(mlq_test::wait_for_exit(child, hang_limit), std::nullopt);
        EXPECT_EQ(names_in(out), std::vector<std::string>{});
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
    const std::regex entry(R"(>(class \d level \d+)<)");
    for (auto match = std::sregex_iterator(svg.begin(), svg.end(), entry);
         match != std::sregex_iterator(); ++match) {
        key.insert((*match)[1].str());
    }
    EXPECT_EQ(key, std::set<std::string>(row.key.begin(), row.key.end()));
    std::size_t rows = 0;
    const std::regex label(R"(>job (\d+) \((no route|\d, \d+|\d, \d+: no such level)\)<)");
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
                    {"class 1 level 3", "class 2 level 1", "class 2 level 2", "class 4 level 2"}},
        PictureCase{"OneTick",
                    {"--ticks=1"},
                    "capacity 4, 3 levels, 1 tick, a dispatch every 2 ticks, jobs 1 and 2 items "
                    "that no tick reaches",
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
                    {}},
        PictureCase{"ServedAndNoRoute",
                    {"--jobs=1,-2", "--ticks=6"},
                    "capacity 4, 3 levels, 6 ticks, a dispatch every 2 ticks, jobs 1,-2",
                    {"class 1 level 1"}},
        PictureCase{"NoRefusal",
                    {"--ticks=3"},
                    "capacity 4, 3 levels, 3 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}},
        PictureCase{"OneLevelRouteBeyond",
                    {"--levels=1", "--ticks=4"},
                    "capacity 4, 1 level, 4 ticks, a dispatch every 2 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1"}},
        PictureCase{"PictureLimit",
                    {"--ticks=200", "--serve-every=7"},
                    "capacity 4, 3 levels, 200 ticks, a dispatch every 7 ticks, jobs 1,2,3",
                    {"class 1 level 1", "class 2 level 1", "class 3 level 2"}}),
    mlq_test::RowName{});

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
        target_ = dir_.path() + "/a.svg";
        aimed_ = target_;
    }
    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        EXPECT_EQ(chdir(old_folder_.data()), 0);
    }
    int draw() {
        std::FILE* err = std::tmpfile();
        const int status = mlq::draw_picture(mlq_test::recorded(mlq::fixed_run), aimed_, err);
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
    void aim_at(const std::string& path) {
        aimed_ = path;
    }

  private:
    ScratchDir dir_;
    std::string old_path_;
    std::array<char, 4096> old_folder_{};
    std::string target_;
    std::string aimed_;
    std::string said_;
};

const char* const fake_picture =
    "<svg>\n<title>capacity 4, 3 levels, 30 ticks, a dispatch every 2 ticks, jobs "
    "1,2,3</title>\n</svg>\n";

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

extern "C" void caller_handler(int /*signal_number*/) {}

// The signals that drawing touches, and the mask: a caller's state is given back whatever the
// draw's outcome.
TEST_F(DrawInProcess, LeavesTheCallersSignalStateAsItWas) {
    const std::string failing = dir() + "/failing";
    ASSERT_EQ(mkdir(failing.c_str(), 0755), 0);
    fake_gnuplot(failing, "cat >/dev/null; exit 1");
    const std::array<int, 5> touched{SIGINT, SIGTERM, SIGCHLD, SIGPIPE, SIGXFSZ};
    std::array<struct sigaction, touched.size()> callers{};
    for (std::size_t at = 0; at < touched.size(); ++at) {
        struct sigaction action {};
        action.sa_handler = at % 2 == 0 ? caller_handler : SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(touched[at], &action, &callers[at]);
    }
    sigset_t blocked{};
    sigset_t before{};
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &before);
    for (const auto& [path, folder] :
         {std::pair{dir(), std::string()}, std::pair{failing, std::string()},
          std::pair{dir(), std::string("/missing")}}) {
        setenv("PATH", path.c_str(), 1);
        aim_at(dir() + folder + "/a.svg");
        draw();
        for (std::size_t at = 0; at < touched.size(); ++at) {
            struct sigaction now {};
            sigaction(touched[at], nullptr, &now);
            EXPECT_EQ(now.sa_handler, at % 2 == 0 ? caller_handler : SIG_IGN)
                << "signal " << touched[at] << " after " << path << folder << ": " << said();
        }
        sigset_t mask{};
        sigprocmask(SIG_BLOCK, nullptr, &mask);
        for (const int signal_number : {SIGUSR2, SIGTERM}) {
            EXPECT_EQ(sigismember(&mask, signal_number), 1) << signal_number;
        }
        for (const int signal_number : {SIGINT, SIGXFSZ, SIGCHLD}) {
            EXPECT_EQ(sigismember(&mask, signal_number), 0) << signal_number;
        }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    for (std::size_t at = 0; at < touched.size(); ++at) {
        sigaction(touched[at], &callers[at], nullptr);
    }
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

// Refused once drawn, for a FILE that cannot be opened: told, status 2, and nothing left in the
// folder.
TEST_F(DrawInProcess, RefusedWhenFileCannotBeOpened) {
    setenv("PATH", dir().c_str(), 1);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(mlq::draw_picture(mlq_test::recorded(mlq::fixed_run), dir() + "/missing/a.svg", err),
              2);
    EXPECT_NE(mlq_test::contents(err).find("cannot write a file there"), std::string::npos);
    std::fclose(err);
    EXPECT_EQ(names_in(dir()), std::vector<std::string>{"gnuplot"});
}

// What each open file descriptor of this process names.
std::map<int, std::string> descriptors() {
    std::map<int, std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        named[std::stoi(entry.path().filename().string())] =
            std::filesystem::read_symlink(entry.path(), error).string();
    }
    return named;
}

// A draw that succeeds, into a new file or through a link to a device, closes what it opened
// and nothing of the caller's; with the caller's standard streams closed, its files in memory
// take their numbers, are handed to gnuplot as its own streams and are closed after.
TEST_F(DrawInProcess, SuccessLeavesTheCallersDescriptorsAsTheyWere) {
    setenv("PATH", dir().c_str(), 1);
    std::array<int, 3> kept{};
    for (int fd = 0; fd < 3; ++fd) {
        kept.at(static_cast<std::size_t>(fd)) = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ASSERT_GE(kept.at(static_cast<std::size_t>(fd)), 0) << "descriptor " << fd << " is closed";
    }
    const std::string device = dir() + "/device.svg";
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    const std::map<int, std::string> before = descriptors();
    for (const std::string& path : {target(), device}) {
        aim_at(path);
        EXPECT_EQ(draw(), 0) << path << ": " << said();
        EXPECT_EQ(descriptors(), before) << path;
    }
    // The stream for messages is opened first, so that the draw's own files take 0, 1 and 2;
    // what is seen is told once the caller's streams are back.
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    std::filesystem::remove(target());
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd = 0; fd < 3; ++fd) {
        close(fd);
    }
    const mlq::Run run = mlq_test::recorded(mlq::fixed_run);
    const int status = mlq::draw_picture(run, target(), err);
    std::array<bool, 3> left_open{};
    for (int fd = 0; fd < 3; ++fd) {
        left_open.at(static_cast<std::size_t>(fd)) = fcntl(fd, F_GETFD) != -1;
    }
    for (int fd = 0; fd < 3; ++fd) {
        dup2(kept.at(static_cast<std::size_t>(fd)), fd);
        close(kept.at(static_cast<std::size_t>(fd)));
    }
    EXPECT_EQ(status, 0) << mlq_test::contents(err);
    std::fclose(err);
    EXPECT_EQ(mlq_test::read_file(target()), fake_picture);
    EXPECT_EQ(left_open, (std::array<bool, 3>{})) << "a standard stream's number is left open";
}

// A stand-in gnuplot that reads all it is given and draws a small picture of its own.
const char* const drawing_gnuplot =
    R"(cat >/dev/null; printf '<svg>\n<title>mlq_run</title>\n</svg>\n')";

// The kind of the file at `path`, links not followed: "file 0644", "link", "folder", "fifo",
// "device", or "none".
std::string kind_of(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return "none";
    }
    if (S_ISLNK(status.st_mode)) {
        return "link";
    }
    if (S_ISDIR(status.st_mode)) {
        return "folder";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "fifo";
    }
    if (S_ISCHR(status.st_mode)) {
        return "device";
    }
    std::array<char, 16> mode{};
    std::snprintf(mode.data(), mode.size(), "file %04o", status.st_mode & 07777U);
    return mode.data();
}

struct FileKindCase {
    std::string_view name;
    // Makes what FILE is in folder `dir`, and returns FILE.
    std::string (*make)(const std::string& dir);
    int status;
    std::string said;  // on standard error, FILE written as @
    // After the run, by path within `dir` (or absolute), what is there: its kind_of, and for
    // a regular file after a '=' what it holds.
    std::vector<std::pair<std::string, std::string>> after;
    bool needs_unprivileged = false;  // root writes into any folder: a row only for others
};

void PrintTo(const FileKindCase& row, std::ostream* out) {
    *out << row.name;
}

std::string with_file(std::string text, const std::string& file) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, file);
        at += file.size();
    }
    return text;
}

const std::string refused_there = "mlqlab: --svg=@: cannot write a file there: ";

class LabPictureFile : public testing::TestWithParam<std::tuple<FileKindCase, mode_t>> {};

// The device that a row names by the system's path (/dev/null, /dev/full) and links FILE to. As
// root, who could replace the system's own were mlqlab to put its picture in place of the device
// rather than write through it, it is a node of the same device in a folder of this process;
// for anyone else, or where no node can be made (a user namespace), the system's own, which
// they cannot replace.
const std::string& device_like(const std::string& system) {
    static const ScratchDir nodes;
    static std::map<std::string, std::string> made;
    const auto [at, added] = made.try_emplace(system, system);
    struct stat status {};
    if (added && geteuid() == 0 && !nodes.path().empty() && stat(system.c_str(), &status) == 0 &&
        S_ISCHR(status.st_mode)) {
        const std::string own = nodes.path() + "/" + std::to_string(made.size());
        if (mknod(own.c_str(), S_IFCHR | 0666, status.st_rdev) == 0) {
            at->second = own;
        }
    }
    return at->second;
}

// FILE as a user means it, under two umasks: a new file gets the umask's permissions, an
// existing one keeps its own, a device, a FIFO or a link to one is written through and stays
// what it was, whatever its name, a link to a file stays a link; a regular file not named *.svg
// is refused and kept; a folder, a missing folder or one that cannot be written is refused,
// naming --svg and the reason.
TEST_P(LabPictureFile, IsWrittenAsAUserMeansIt) {
    const auto& [row, mask] = GetParam();
    const ScratchDir dir;
    const std::string bin = dir.path() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    fake_gnuplot(bin, drawing_gnuplot);
    const std::string file = row.make(dir.path());
    // A FIFO's reader, which a write through it needs; let go once mlqlab has ended, through a
    // second name of the FIFO elsewhere, which stays one even if FILE's name were replaced.
    std::string through_fifo;
    std::thread reader;
    const ScratchDir elsewhere;
    const std::string fifo = elsewhere.path() + "/fifo";
    if (kind_of(file) == "fifo") {
        ASSERT_EQ(link(file.c_str(), fifo.c_str()), 0) << std::strerror(errno);
        reader = std::thread([&fifo, &through_fifo] { through_fifo = mlq_test::read_file(fifo); });
    }
    const std::vector<std::string> environment = path_only(bin);
    const mode_t before = umask(mask);
    const Outcome outcome = run_lab({"--svg=" + file}, &environment);
    umask(before);
    if (reader.joinable()) {
        const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0) {
            close(unblock);
        }
        reader.join();
    }
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_EQ(outcome.err, with_file(row.said, file));
    EXPECT_EQ(outcome.out, "");
    for (auto [path, want] : row.after) {
        const std::string full =
            path.starts_with('/') ? device_like(path) : dir.path() + "/" + path;
        std::string held;
        if (const std::size_t equals = want.find('='); equals != std::string::npos) {
            held = want.substr(equals + 1);
            want.resize(equals);
        }
        if (want == "file new") {
            std::array<char, 16> mode{};
            std::snprintf(mode.data(), mode.size(), "file %04o", 0666U & ~mask);
            want = mode.data();
        }
        EXPECT_EQ(kind_of(full), want) << path;
        if (!held.empty()) {
            EXPECT_EQ(held == "picture" ? mlq_test::read_file(full) == fake_picture
                                        : mlq_test::read_file(full) == held,
                      true)
                << path << " holds " << mlq_test::read_file(full);
        }
    }
    if (kind_of(file) == "fifo") {
        EXPECT_EQ(through_fifo, row.status == 0 ? fake_picture : "");
    }
    std::vector<std::string> names;
    for (const auto& [path, want] : row.after) {
        if (!path.starts_with('/') && path.find('/') == std::string::npos && want != "none") {
            names.push_back(path);
        }
    }
    names.emplace_back("bin");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names_in(dir.path()), names) << "nothing else is left in the folder";
}

// What an existing file holds where the picture is to replace it: more than the picture, so that
// what would be left of it shows.
const char* const longer_than_the_picture =
    "<svg>\n<title>an older picture, drawn for another scenario, and longer than the one that "
    "is drawn now</title>\n</svg>\n";

std::string made_file(const std::string& dir, const std::string& name, const char* text,
                      mode_t mode) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
}

std::string made_link(const std::string& dir, const std::string& to,
                      const std::string& name = "a.svg") {
    std::string path = dir + "/" + name;
    if (symlink(to.c_str(), path.c_str()) != 0) {
        ADD_FAILURE() << "no link: " << std::strerror(errno);
    }
    return path;
}

std::string made_folder(const std::string& dir, const std::string& name, mode_t mode) {
    std::string path = dir + "/" + name;
    if (mkdir(path.c_str(), mode) != 0) {
        ADD_FAILURE() << "no folder: " << std::strerror(errno);
    }
    return path;
}

// The rows that apply to the user who runs the suite.
std::vector<FileKindCase> file_kind_cases() {
    std::vector<FileKindCase> rows{
        FileKindCase{"NewFile",
                     [](const std::string& dir) { return dir + "/a.svg"; },
                     0,
                     "",
                     {{"a.svg", "file new=picture"}}},
        FileKindCase{"NewFileNamedInCapitals",
                     [](const std::string& dir) { return dir + "/A.SVG"; },
                     0,
                     "",
                     {{"A.SVG", "file new=picture"}}},
        FileKindCase{"ExistingFileKeepsItsMode",
                     [](const std::string& dir) {
                         return made_file(dir, "a.svg", longer_than_the_picture, 0640);
                     },
                     0,
                     "",
                     {{"a.svg", "file 0640=picture"}}},
        FileKindCase{"ExistingFileNotNamedSvgIsKept",
                     [](const std::string& dir) { return made_file(dir, "a.png", "old", 0644); },
                     2,
                     "mlqlab: --svg=@: " + svg_only + " (see mlqlab --help)\n",
                     {{"a.png", "file 0644=old"}}},
        FileKindCase{"LinkToAFileStaysALink",
                     [](const std::string& dir) {
                         made_file(dir, "real.svg", longer_than_the_picture, 0604);
                         return made_link(dir, "real.svg");
                     },
                     0,
                     "",
                     {{"a.svg", "link"}, {"real.svg", "file 0604=picture"}}},
        FileKindCase{
            "LinkToADeviceIsWrittenThrough",
            [](const std::string& dir) { return made_link(dir, device_like("/dev/null")); },
            0,
            "",
            {{"a.svg", "link"}, {"/dev/null", "device"}}},
        FileKindCase{
            "LinkToAFileNotNamedSvg",
            [](const std::string& dir) {
                made_file(dir, "real.svg", longer_than_the_picture, 0644);
                return made_link(dir, "real.svg", "out");
            },
            2,
            "mlqlab: --svg=@: " + svg_only + " (see mlqlab --help)\n",
            {{"out", "link"}, {"real.svg", std::string("file 0644=") + longer_than_the_picture}}},
        FileKindCase{
            "LinkToADeviceNotNamedSvg",
            [](const std::string& dir) { return made_link(dir, device_like("/dev/null"), "out"); },
            0,
            "",
            {{"out", "link"}, {"/dev/null", "device"}}},
        FileKindCase{"FifoNotNamedSvg",
                     [](const std::string& dir) {
                         std::string path = dir + "/picture";
                         mkfifo(path.c_str(), 0600);
                         return path;
                     },
                     0,
                     "",
                     {{"picture", "fifo"}}},
        FileKindCase{"FifoIsWrittenThrough",
                     [](const std::string& dir) {
                         std::string path = dir + "/a.svg";
                         mkfifo(path.c_str(), 0600);
                         return path;
                     },
                     0,
                     "",
                     {{"a.svg", "fifo"}}},
        FileKindCase{
            "FullDeviceThroughALink",
            [](const std::string& dir) { return made_link(dir, device_like("/dev/full")); },
            1,
            "mlqlab: cannot write @: No space left on device\n",
            {{"a.svg", "link"}, {"/dev/full", "device"}}},
        FileKindCase{"Folder",
                     [](const std::string& dir) { return made_folder(dir, "svg", 0755); },
                     2,
                     refused_there + "Is a directory\n",
                     {{"svg", "folder"}}},
        FileKindCase{"FolderWithASlash",
                     [](const std::string& dir) { return made_folder(dir, "svg", 0755) + "/"; },
                     2,
                     refused_there + "Is a directory\n",
                     {{"svg", "folder"}}},
        FileKindCase{"LinkToAFolder",
                     [](const std::string& dir) {
                         made_folder(dir, "svg", 0755);
                         return made_link(dir, "svg");
                     },
                     2,
                     refused_there + "Is a directory\n",
                     {{"a.svg", "link"}, {"svg", "folder"}}},
        FileKindCase{"MissingFolder",
                     [](const std::string& dir) { return dir + "/missing/a.svg"; },
                     2,
                     refused_there + "No such file or directory\n",
                     {{"missing", "none"}}},
        FileKindCase{"LinkToNothing",
                     [](const std::string& dir) { return made_link(dir, "nowhere/a.svg"); },
                     2,
                     refused_there + "No such file or directory\n",
                     {{"a.svg", "link"}, {"nowhere", "none"}}},
        FileKindCase{
            "FolderUnderAFile",
            [](const std::string& dir) { return made_file(dir, "file", "old", 0644) + "/a.svg"; },
            2,
            refused_there + "Not a directory\n",
            {{"file", "file 0644=old"}}},
        FileKindCase{"ReadOnlyFile",
                     [](const std::string& dir) { return made_file(dir, "a.svg", "old", 0444); },
                     2,
                     refused_there + "Permission denied\n",
                     {{"a.svg", "file 0444=old"}},
                     true},
        FileKindCase{
            "UnwritableFolder",
            [](const std::string& dir) { return made_folder(dir, "locked", 0555) + "/a.svg"; },
            2,
            refused_there + "Permission denied\n",
            {{"locked", "folder"}},
            true}};
    std::erase_if(rows,
                  [](const FileKindCase& row) { return row.needs_unprivileged && geteuid() == 0; });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, LabPictureFile,
                         testing::Combine(testing::ValuesIn(file_kind_cases()),
                                          testing::Values(mode_t{022}, mode_t{077})),
                         [](const testing::TestParamInfo<std::tuple<FileKindCase, mode_t>>& row) {
                             return std::string(std::get<0>(row.param).name) + "Umask0" +
                                    std::to_string(std::get<1>(row.param) == 022 ? 22 : 77);
                         });

// Runs mlqlab as run_lab does, in `environment`, with the soft limit of `resource` set to
// `limit` first (the hard one left, so that a child may raise it again) when `resource` is not
// -1, and standard input closed when `closed_input`.
Outcome run_lab_limited(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment, int resource, rlim_t limit,
                        bool closed_input = false) {
    const ScratchDir dir;
    const std::string out = dir.path() + "/out";
    const std::string err = dir.path() + "/err";
    mlq_test::StartOptions options;
    options.environment = &environment;
    options.limited_resource = resource;
    options.limit = limit;
    const pid_t child = mlq_test::start_program(
        MLQLAB_PATH, args, closed_input ? mlq_test::closed() : mlq_test::to_path("/dev/null"),
        mlq_test::to_path(out), mlq_test::to_path(err), options);
    if (child < 0) {
        ADD_FAILURE() << "no child: " << std::strerror(errno);
        return {};
    }
    Outcome outcome{mlq_test::wait_for_exit(child, hang_limit), {}, {}};
    outcome.out = mlq_test::read_file(out);
    outcome.err = mlq_test::read_file(err);
    return outcome;
}

// A scenario whose picture's input is over 64 KiB: 200 ticks, each job put straight into a
// queue of its own among 200.
std::vector<std::string> large_picture_args() {
    std::string jobs;
    for (int class_number = 1; class_number <= 4; ++class_number) {
        for (int level = 1; level <= 50; ++level) {
            jobs += (jobs.empty() ? "" : ",") + std::to_string(class_number) + ":" +
                    std::to_string(level);
        }
    }
    return {"--ticks=200", "--levels=50", "--jobs=" + jobs};
}

std::vector<std::string> gnuplot_input_args() {
    std::vector<std::string> args = large_picture_args();
    args.emplace_back("--gnuplot");
    return args;
}

const std::string cannot_draw = "mlqlab: gnuplot could not draw the picture";

struct DrawFailure {
    std::string_view name;
    std::string gnuplot;  // the stand-in's script; empty for one that cannot be executed
    bool large = false;   // the scenario of large_picture_args, not mlqsim's run
    std::string said;     // on standard error, FILE written as @
};

void PrintTo(const DrawFailure& row, std::ostream* out) {
    *out << row.name;
}

class LabDrawFailure : public testing::TestWithParam<DrawFailure> {};

// Each way gnuplot can fail to draw the picture ends with status 1 and its words, in time, and
// leaves FILE as it was: not made when it was missing, untouched when it held a file.
TEST_P(LabDrawFailure, IsToldAndLeavesFileAsItWas) {
    const DrawFailure& row = GetParam();
    for (const bool existing : {false, true}) {
        const ScratchDir dir;
        const std::string bin = dir.path() + "/bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
        fake_gnuplot(bin, row.gnuplot.empty() ? drawing_gnuplot : row.gnuplot);
        if (row.gnuplot.empty()) {
            ASSERT_EQ(chmod((bin + "/gnuplot").c_str(), 0644), 0);
        }
        const std::string file =
            existing ? made_file(dir.path(), "a.svg", "old", 0640) : dir.path() + "/a.svg";
        std::vector<std::string> args =
            row.large ? large_picture_args() : std::vector<std::string>{};
        args.push_back("--svg=" + file);
        const std::vector<std::string> environment = path_only(bin);
        const Outcome outcome = run_lab(args, &environment);
        EXPECT_EQ(outcome.status, 1) << existing;
        EXPECT_EQ(outcome.err, with_file(row.said, file)) << existing;
        EXPECT_EQ(outcome.out, "");
        if (existing) {
            EXPECT_EQ(kind_of(file), "file 0640");
            EXPECT_EQ(mlq_test::read_file(file), "old");
            EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.svg", "bin"}));
        } else {
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"bin"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabDrawFailure,
    testing::Values(
        DrawFailure{"GnuplotNotExecutable", "", false,
                    "mlqlab: --svg=@: cannot start gnuplot: Permission denied\n"},
        DrawFailure{"GnuplotFailsEarlyOnALargeInput",
                    "head -c 65536 >/dev/null; echo 'line 1200: too much' >&2; exit 1", true,
                    cannot_draw + "; it said:\nline 1200: too much\n"},
        DrawFailure{"GnuplotStopsReadingALargeInput",
                    "head -c 65536 >/dev/null; printf '<svg></svg>\\n'", true,
                    cannot_draw + " (it ended before it had read all of its input); it said:\n"},
        DrawFailure{"GnuplotWritesNothing", "cat >/dev/null", false,
                    cannot_draw + " (it wrote nothing); it said:\n"},
        DrawFailure{"GnuplotEndedBySignal", "cat >/dev/null; kill -SEGV $$", false,
                    cannot_draw + " (it was ended by Segmentation fault); it said:\n"},
        DrawFailure{"MessagesOver8KiB",
                    "cat >/dev/null; head -c 10000 /dev/zero | tr '\\0' m >&2; exit 2", false,
                    cannot_draw + "; it said:\n" + std::string(8192, 'm') +
                        "\nmlqlab: the rest of gnuplot's messages is left out\n"},
        // Messages of exactly the limit are whole; a single byte is a message too.
        DrawFailure{"MessagesOfExactly8KiB",
                    "cat >/dev/null; head -c 8191 /dev/zero | tr '\\0' m >&2; echo >&2; exit 2",
                    false, cannot_draw + "; it said:\n" + std::string(8191, 'm') + "\n"},
        DrawFailure{"MessageOfOneByte", "cat >/dev/null; printf x >&2; exit 1", false,
                    cannot_draw + "; it said:\nx"}),
    mlq_test::RowName{});

struct GnuplotSees {
    std::string_view name;
    std::vector<std::string> environment;  // besides PATH
    std::string gnuplot;  // the stand-in's script, which writes what it sees to "seen"
    bool closed_input = false;
    std::vector<std::string> seen;  // lines that must be in "seen", or all of it
};

void PrintTo(const GnuplotSees& row, std::ostream* out) {
    *out << row.name;
}

class LabGnuplotSees : public testing::TestWithParam<GnuplotSees> {};

// What gnuplot is started with: its input whole whatever mlqlab's standard streams are, the
// environment with its locale forced and the rest kept, every signal at its default and none
// blocked, whatever mlqlab was given.
TEST_P(LabGnuplotSees, WhatItShould) {
    const GnuplotSees& row = GetParam();
    const ScratchDir dir;
    const std::string bin = dir.path() + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // A stand-in of its own, which leaves PATH as it was given.
    const std::string gnuplot = bin + "/gnuplot";
    std::ofstream(gnuplot) << "#!/bin/sh\ncd " << dir.path() << "\n"
                           << row.gnuplot
                           << "\nprintf '<svg>\\n<title>mlq_run</title>\\n</svg>\\n'\n";
    ASSERT_EQ(chmod(gnuplot.c_str(), 0755), 0);
    std::vector<std::string> environment = path_only(bin + ":/usr/bin:/bin");
    environment.insert(environment.end(), row.environment.begin(), row.environment.end());
    // mlqlab given SIGPIPE ignored and SIGUSR1 blocked, which gnuplot must not inherit.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction pipe_before {};
    sigaction(SIGPIPE, &ignore, &pipe_before);
    sigset_t usr1{};
    sigset_t mask_before{};
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &mask_before);
    const Outcome outcome =
        run_lab_limited({"--svg=" + dir.path() + "/a.svg"}, environment, -1, 0, row.closed_input);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    sigaction(SIGPIPE, &pipe_before, nullptr);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(mlq_test::read_file(dir.path() + "/a.svg"), fake_picture);
    const std::string seen = mlq_test::read_file(dir.path() + "/seen");
    if (row.seen.empty()) {
        EXPECT_EQ(seen, run_lab({"--gnuplot"}).out) << "the input is not whole";
    }
    std::multiset<std::string> lines;
    for (const std::string& line : mlq_doc::lines_of(seen)) {
        lines.insert(line);
    }
    for (const std::string& line : row.seen) {
        EXPECT_EQ(lines.count(with_file(line, bin)), 1U) << line << " in:\n" << seen;
    }
    // The caller's own locale is not handed on beside the one forced.
    EXPECT_LE(std::ranges::count_if(
                  lines, [](const std::string& line) { return line.starts_with("LC_ALL="); }),
              1)
        << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabGnuplotSees,
    testing::Values(GnuplotSees{"InputWhole", {}, "cat > seen", false, {}},
                    GnuplotSees{"InputWholeWithStandardInputClosed", {}, "cat > seen", true, {}},
                    GnuplotSees{"LocaleForcedPathAndHomeKept",
                                {"HOME=/home/student", "LC_ALL=sk_SK.UTF-8", "LANG=sk_SK.UTF-8"},
                                "cat >/dev/null; tr '\\0' '\\n' </proc/$$/environ > seen",
                                false,
                                {"LC_ALL=C.UTF-8", "HOME=/home/student", "LANG=sk_SK.UTF-8",
                                 "PATH=@:/usr/bin:/bin"}},
                    GnuplotSees{
                        "SignalsAtTheirDefaults",
                        {},
                        // Signals 1 to 31; the C library keeps the two above for itself.
                        "cat >/dev/null; for set in Blk Ign; do mask=$(sed -n \"s/^Sig$set:\t//p\" "
                        "/proc/$$/status); echo \"$set $((0x$mask & 0x7fffffff))\"; done > seen",
                        false,
                        {"Blk 0", "Ign 0"}}),
    mlq_test::RowName{});

struct MemoryCase {
    std::string_view name;
    std::vector<std::string> args;
};

void PrintTo(const MemoryCase& row, std::ostream* out) {
    *out << row.name;
}

// What mlqlab_failing did with its `nth` allocation failing, and whether that allocation came.
struct FailedRun {
    Outcome outcome;
    bool failed;
};

FailedRun run_failing(const std::vector<std::string>& args, std::int64_t nth) {
    const ScratchDir dir;
    const std::string log = dir.path() + "/log";
    const std::vector<std::string> environment{"MLQ_FAIL_ALLOCATION=" + std::to_string(nth),
                                               "MLQ_ALLOCATION_LOG=" + log};
    FailedRun run{run_lab(args, &environment, mlq_test::to_path("/dev/null"), MLQLAB_FAILING_PATH),
                  false};
    // A run that ended without its log ended by _exit: the new handler's, after a failure.
    run.failed = mlq_test::read_file(log) != "whole\n";
    return run;
}

std::size_t lines_of(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The last line of `text`, its line end included; "" when it does not end one.
std::string last_line(const std::string& text) {
    if (!text.ends_with('\n')) {
        return "";
    }
    const std::size_t end = text.rfind('\n', text.size() - 2);
    return text.substr(end == std::string::npos ? 0 : end + 1);
}

class LabOutOfMemory : public testing::TestWithParam<MemoryCase> {};

// Each allocation of a run failing in turn, the first, the second and so on until the run goes
// whole, on mlqlab's own paths (its options, the record of the run, the tables, the picture's
// input, the recording before --step looks for its terminal): it writes nothing and the one line,
// exit 1, or, where a queue's link could not be had and the library refused that job as a full
// queue is refused, the whole of its output, every line of it.
TEST_P(LabOutOfMemory, IsTheOneLineOrAllOfTheOutput) {
    const MemoryCase& row = GetParam();
    const FailedRun whole = run_failing(row.args, 0);
    ASSERT_FALSE(whole.failed);
    ASSERT_TRUE(whole.outcome.status == 0 || whole.outcome.status == 2) << whole.outcome.err;
    int told = 0;
    for (std::int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        const FailedRun run = run_failing(row.args, nth);
        if (!run.failed) {
            EXPECT_EQ(run.outcome.status, whole.outcome.status);
            EXPECT_EQ(run.outcome.out, whole.outcome.out);
            EXPECT_EQ(run.outcome.err, whole.outcome.err);
            break;
        }
        if (run.outcome.status == 1) {
            EXPECT_EQ(run.outcome.err, "mlqlab: out of memory\n");
            EXPECT_EQ(run.outcome.out, "") << "output begun before all its memory was had";
            ++told;
            if (testing::Test::HasFailure()) {
                break;
            }
            continue;
        }
        EXPECT_EQ(run.outcome.status, whole.outcome.status);
        EXPECT_EQ(run.outcome.err, whole.outcome.err);
        // Whole, though of another run: as many lines (the tables, the figures), or the same
        // last line (the picture's input, whose script comes last).
        EXPECT_TRUE(lines_of(run.outcome.out) == lines_of(whole.outcome.out) ||
                    last_line(run.outcome.out) == last_line(whole.outcome.out))
            << run.outcome.out.substr(0, 400);
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_GT(told, 0) << "no allocation's failure was told";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabOutOfMemory,
    testing::Values(MemoryCase{"Table", {"--table"}},
                    MemoryCase{"TextTable",
                               {"--ticks=40", "--levels=2", "--capacity=2", "--serve-every=3",
                                "--jobs=1,0,2,3,9,1:2,4:3", "--table", "--format=text"}},
                    MemoryCase{
                        "CsvTable",
                        {"--ticks=20", "--capacity=1", "--jobs=1,3", "--table", "--format=csv"}},
                    MemoryCase{"Figures",
                               {"--ticks=40", "--levels=2", "--capacity=2", "--serve-every=3",
                                "--jobs=1,0,2,3,9,1:2,4:3", "--figures"}},
                    MemoryCase{"TextFigures", {"--figures", "--format=text"}},
                    MemoryCase{"LongListOfJobs", {"--jobs=" + ones(10000), "--figures"}},
                    MemoryCase{"PictureInput", gnuplot_input_args()},
                    MemoryCase{"PictureOfTwoRules", {"--rule=reset,per-class", "--gnuplot"}},
                    MemoryCase{"StepRecording", {"--ticks=40", "--jobs=1,0,2,3", "--step"}}),
    mlq_test::RowName{});

}  // namespace
