// mlqlab FILE: a scenario read from a file, its refusals each on one line that names the file's
// line, the options after it winning, its title and question where the views show them, and
// the exercises shipped in examples/exercises, each played and held to the options it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lab/options.hpp"
#include "lab/scenario_file.hpp"
#include "lab/step/step.hpp"
#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;
using mlq_test::parse_here;
using mlq_test::ScratchDir;

// `status` is empty by default, so a run that could not be started hands back an outcome whose
// status equals neither 0 nor 2, and the caller's own comparison fails as well as the one in
// run_lab.
struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs mlqlab with `args`, its output and errors kept in `dir`.
Outcome run_lab(const ScratchDir& dir, const std::vector<std::string>& args) {
    // Both names are fixed, so two runs in one `dir` share these files. The texts are copied into
    // the outcome before run_lab returns, which lets a test hold the outcomes of two runs side by
    // side. A scenario file in the same `dir` must not be called "out" or "err".
    const std::string out = dir.path() + "/out";
    const std::string err = dir.path() + "/err";
    // Standard input is /dev/null, so a program that reads it meets the end of file at once
    // instead of waiting on the terminal of the test run.
    const pid_t child = mlq_test::start_program(MLQLAB_PATH, args, mlq_test::to_path("/dev/null"),
                                                mlq_test::to_path(out), mlq_test::to_path(err));
    // ADD_FAILURE records the failure and goes on; an ASSERT_ macro returns without a value and so
    // cannot stand in a function that returns an Outcome.
    if (child == -1) {
        ADD_FAILURE() << "mlqlab could not be started";
        return {};
    }
    // The wait comes before the two reads: what the program writes is whole only once it has
    // ended.
    Outcome outcome{mlq_test::wait_for_exit(child, 20s), {}, {}};
    outcome.out = mlq_test::read_file(out);
    outcome.err = mlq_test::read_file(err);
    return outcome;
}

// Writes `text` into the file `name` of `dir`, and returns its path.
std::string write_file(const ScratchDir& dir, const std::string& name, std::string_view text) {
    // `name` may lead into a folder below `dir`, which must exist already, as the stream creates
    // the file but no folder.
    std::string path = dir.path() + "/" + name;
    // Binary mode and the view's own length keep the bytes as given, among them "\r\n", a byte
    // order mark and a NUL. The stream is a temporary, destroyed at the end of this statement, so
    // the text is flushed and the file closed before a program is started on it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Each text stands for what it would be: "FILE" for the scenario file's path.
std::string with_path(std::string_view text, const std::string& path) {
    std::string line(text);
    // The search goes on behind the path just put in, not at its start. With "FILE" at 8 and a
    // path of 10 characters, the next search begins at 18; a path that itself held "FILE" would
    // otherwise be replaced again without end.
    for (std::size_t at = line.find("FILE"); at != std::string::npos;
         at = line.find("FILE", at + path.size())) {
        line.replace(at, 4, path);
    }
    return line;
}

// One refusal: the file's text and the arguments go in, and the exact standard error comes out.
// `said` is compared whole, so a second message or a lost newline fails the row.
struct BadFile {
    std::string_view name;
    // A string that owns its bytes, as some rows join it from parts and one holds a NUL, which a
    // plain literal's conversion would cut short.
    std::string text;               // the file's
    std::vector<std::string> args;  // after the file's name
    std::string said;               // the whole of standard error, FILE standing for the path
};

// GoogleTest finds this by the argument's namespace when it prints a parameter, so it has to stay
// in the same namespace as BadFile. Without it the row would be printed as raw bytes.
void PrintTo(const BadFile& row, std::ostream* out) {
    *out << row.name;
}

// The fixture holds no state; each row makes its own scratch directory in the test's body, so no
// row sees another's files.
class ScenarioFileRefused : public testing::TestWithParam<BadFile> {};

// Exit status 2, nothing on standard output, and the one line that names the file's line.
TEST_P(ScenarioFileRefused, WithTheLineThatNamesIt) {
    const BadFile& row = GetParam();
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = write_file(dir, "ex.mlq", row.text);
    // The scenario file is the first argument and the row's options follow it, the order in which
    // options win over the file.
    std::vector<std::string> args{path};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome outcome = run_lab(dir, args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    // The path is put into the expected text only here, as the scratch directory is not known when
    // the table is built.
    EXPECT_EQ(outcome.err, with_path(row.said, path));
}

// The range is that of a 32-bit signed integer. Every row whose jobs item does not read as a kind
// or C:L ends in these words.
const std::string kind_range =
    "each job is a kind, a whole number from -2147483648 to 2147483647, or C:L";
// Ends the messages about a jobs item, about arguments, and about a file's setting that does not
// suit the view asked for. Refusals of a line's form, or of the value of another setting by
// itself, end in a plain newline.
const std::string see_help = " (see mlqlab --help)\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ScenarioFileRefused,
    testing::Values(
        BadFile{"UnknownName",
                "ticks = 3\ntick = 4\n",
                {},
                "mlqlab: FILE:2: \"tick\" is no setting; a scenario file sets capacity, levels, "
                "ticks, serve-every, jobs, rule, title and question\n"},
        BadFile{"AnOutputIsNoSetting",
                "table = yes\n",
                {},
                "mlqlab: FILE:1: \"table\" is no setting; a scenario file sets capacity, levels, "
                "ticks, serve-every, jobs, rule, title and question\n"},
        BadFile{"RepeatedName",
                "ticks = 3\n# more\n\nticks = 4\n",
                {},
                "mlqlab: FILE:4: ticks is set twice, first on line 1\n"},
        BadFile{"RepeatedText",
                "title = a\nquestion = b\ntitle = c\n",
                {},
                "mlqlab: FILE:3: title is set twice, first on line 1\n"},
        BadFile{"ValueTheOptionRefuses",
                "# comment\n\nticks = 0\n",
                {},
                "mlqlab: FILE:3: ticks = 0: the number of ticks is a whole number from 1 to "
                "10000\n"},
        BadFile{"LevelsBeyondTheLimit",
                "levels = 101  # too many\n",
                {},
                "mlqlab: FILE:1: levels = 101: the number of levels is a whole number from 1 to "
                "100\n"},
        BadFile{"ServeEveryNotANumber",
                "serve-every = often\n",
                {},
                "mlqlab: FILE:1: serve-every = often: the service period is a whole number from 1 "
                "to 2147483647\n"},
        BadFile{"NumberContinuedOnTheNextLine",
                "capacity = 4 # four\n  5\n",
                {},
                "mlqlab: FILE:1: capacity = 4 5: the capacity is a whole number from "
                "-2147483648 to 2147483647\n"},
        BadFile{"EmptyNumber",
                "ticks = 5\ncapacity =\n",
                {},
                "mlqlab: FILE:2: capacity = : the capacity is a whole number from -2147483648 to "
                "2147483647\n"},
        BadFile{"NoEquals",
                "jobs 1,2\n",
                {},
                "mlqlab: FILE:1: \"jobs 1,2\" is not NAME = VALUE, a # comment or an indented "
                "line that continues the setting above it\n"},
        BadFile{"IndentedFirstLine",
                "# jobs\n  1, 2\n",
                {},
                "mlqlab: FILE:2: an indented line continues the setting above it, and there is "
                "none\n"},
        BadFile{"ItemOnTheListsSecondLine",
                "levels = 2\njobs = 1,\n    0, 2:3\n",
                {},
                "mlqlab: FILE:3: jobs: item 3, \"2:3\": in C:L, the level L is from 1 to 2, the "
                "number of levels" +
                    see_help},
        BadFile{"ItemOnTheListsFirstLine",
                "jobs = 1, x   # x is no kind\n  2\n",
                {},
                "mlqlab: FILE:1: jobs: item 2, \"x\": " + kind_range + see_help},
        BadFile{"ItemsApartBySpaceOnly",
                "jobs = 1 2\n",
                {},
                "mlqlab: FILE:1: jobs: item 1, \"1 2\": " + kind_range + see_help},
        BadFile{"EmptyItemBetweenCommas",
                "jobs = 1,,2\n",
                {},
                "mlqlab: FILE:1: jobs: item 2, \"\": " + kind_range + see_help},
        BadFile{"EmptyList",
                "ticks = 3\njobs = # none\n",
                {},
                "mlqlab: FILE:2: jobs: item 1, \"\": " + kind_range + see_help},
        BadFile{"FileItemBeyondTheLevelsOfTheCommandLine",
                "jobs = 1:3\n",
                {"--levels=2"},
                "mlqlab: FILE:1: jobs: item 1, \"1:3\": in C:L, the level L is from 1 to 2, the "
                "number of levels" +
                    see_help},
        BadFile{"UnknownRule",
                "ticks = 3\nrule = reset,\n    fifo\n",
                {"--table"},
                "mlqlab: FILE:2: rule = reset,fifo: a rule is reset, per-class, lowest or "
                "oldest, and several are given apart by commas\n"},
        BadFile{"RuleNamedTwice",
                "rule = lowest, oldest, lowest\n",
                {"--figures"},
                "mlqlab: FILE:1: rule = lowest,oldest,lowest: each rule is named once\n"},
        BadFile{"FilesRulesInTheReport",
                "ticks = 3\n\nrule = per-class\n",
                {},
                "mlqlab: FILE:3: rule = per-class: the report is mlqsim's, under its own rule; "
                "give --rule with --table, --figures, --svg, --gnuplot, --step or --quiz" +
                    see_help},
        BadFile{"CommandLinesRulesInTheReport",
                "rule = reset, lowest\n",
                {"--rule=oldest"},
                "mlqlab: --rule=oldest: the report is mlqsim's, under its own rule; give --rule "
                "with --table, --figures, --svg, --gnuplot, --step or --quiz" +
                    see_help},
        BadFile{"CommandLinesJobsAreItsOwn",
                "jobs = 1\n",
                {"--jobs=x"},
                "mlqlab: --jobs: item 1, \"x\": " + kind_range + see_help},
        BadFile{"FileTicksBeyondThePicture",
                "ticks = 201\n",
                {"--gnuplot"},
                "mlqlab: FILE:1: ticks = 201: the picture draws at most 200 jobs, one a tick" +
                    see_help},
        BadFile{"CommandLinesTicksBeyondThePicture",
                "ticks = 20\n",
                {"--ticks=201", "--gnuplot"},
                "mlqlab: --ticks=201: the picture draws at most 200 jobs, one a tick" + see_help},
        BadFile{"OptionTwiceOnTheCommandLine",
                "ticks = 20\n",
                {"--ticks=3", "--ticks=4"},
                "mlqlab: --ticks=4: this option is given twice, first as --ticks=3" + see_help},
        BadFile{"SecondFile",
                "ticks = 20\n",
                {"other.mlq"},
                "mlqlab: other.mlq: mlqlab takes options only" + see_help},
        BadFile{"EmptyTitle",
                "title =   \n",
                {},
                "mlqlab: FILE:1: the title is empty; give its text, or leave the line out\n"},
        BadFile{"TitleTooLong",
                "title = " + std::string(81, 'x') + "\n",
                {},
                "mlqlab: FILE:1: the title holds at most 80 characters, and this one 81\n"},
        BadFile{"QuestionTooLong",
                "question = " + std::string(300, 'x') + "\n  " + std::string(100, 'y') + "\n",
                {},
                "mlqlab: FILE:1: the question holds at most 400 characters, and this one 401\n"},
        BadFile{"QuestionNotUtf8",
                "question = caf\xe9?\n",
                {},
                "mlqlab: FILE:1: the question is not UTF-8 text\n"},
        BadFile{"QuestionCutUtf8",
                "question = caf\xc3\n",
                {},
                "mlqlab: FILE:1: the question is not UTF-8 text\n"},
        BadFile{"TabInTitle",
                "title = a\tb\n",
                {},
                "mlqlab: FILE:1: the title holds a tab; write spaces\n"},
        BadFile{"ControlCharacter",
                "ticks = 3\x1b[2J\n",
                {},
                "mlqlab: FILE:1: a control character, \\x1b, in a line; a scenario file is text\n"},
        BadFile{"NulByte",
                std::string("ticks = 3\0 0\n", 13),
                {},
                "mlqlab: FILE:1: a control character, \\x00, in a line; a scenario file is text\n"},
        BadFile{"TooLong",
                std::string(1024 * 1024 + 1, '#'),
                {},
                "mlqlab: FILE: longer than a scenario file's 1048576 bytes\n"}),
    mlq_test::RowName{});

// The file is named whole, however long its path, and its control characters escaped.
TEST(ScenarioFile, IsNamedByItsWholePath) {
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // 80 letters make the path long, and the tab gives it a control character. The message shows
    // the tab as a backslash and a t, so the path as written cannot be compared as with_path would
    // do it, and the expected text is put together by hand.
    const std::string folder = dir.path() + "/" + std::string(80, 'f') + "\tg";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string path = folder + "/ex.mlq";
    // write_file puts `dir` and a slash before the name, so both are cut off here; the file then
    // lands at exactly `path`.
    write_file(dir, path.substr(dir.path().size() + 1), "tick = 3\n");
    const Outcome outcome = run_lab(dir, {path});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "mlqlab: " + dir.path() + "/" + std::string(80, 'f') +
                  "\\tg/ex.mlq:1: \"tick\" is no setting; a scenario file sets "
                  "capacity, levels, ticks, serve-every, jobs, rule, title and question\n");
}

// A file that cannot be read is named with the reason.
TEST(ScenarioFile, ThatCannotBeReadIsNamedWithItsReason) {
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Both pairs deduce to a string and a const char*, one type, as the braced list requires. The
    // second case is the scratch directory itself: it exists, so it needs a reason of its own.
    for (const auto& [path, reason] :
         {std::pair{dir.path() + "/missing.mlq", "No such file or directory"},
          std::pair{dir.path(), "Is a directory"}}) {
        const Outcome outcome = run_lab(dir, {path, "--table"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "mlqlab: " + path + ": cannot be read: " + reason + "\n");
    }
}

// Every setting of a file, in the forms the format allows, is what the options hold; the
// options after the file win, one by one; and a second reading starts afresh.
TEST(ScenarioFile, SettingsAreTakenAndTheOptionsAfterItWin) {
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The text packs the format's allowances together: a byte order mark, both line endings, a
    // continuation indented by a tab, spaces or none around "=", a comment line inside a list and
    // a comma at a list's end. In `jobs` a new line parts items as a comma does, so -5 and 4:4 are
    // two, and the last comma adds none: four items in all.
    const std::string path = write_file(dir, "all.mlq",
                                        "\xef\xbb\xbf# An exercise\r\n"
                                        "title = Job #3 and the \"memory\"\r\n"
                                        "question = Which job\n"
                                        "\tis served   # not a comment\n"
                                        "\n"
                                        "capacity = -1\n"
                                        "levels=4\n"
                                        "ticks  =  12   # a dozen\n"
                                        "serve-every = 3\n"
                                        "jobs =\n"
                                        "    1, 2:3,   # first line\n"
                                        "# between the lines\n"
                                        "    -5\n"
                                        "    4:4,\n"
                                        "rule = oldest ,\n"
                                        "    reset\n");
    // One object serves every reading in this test, so a setting that a reading failed to put back
    // would show in the checks after it.
    static mlq::LabOptions options;
    ASSERT_TRUE(parse_here({path, "--table"}, options));
    // The rules keep the order in which the file names them; neither sorting nor the order of the
    // enumeration plays a part.
    EXPECT_EQ(options.rules, (std::vector<mlq::Rule>{mlq::Rule::oldest, mlq::Rule::reset}));
    // A # is part of the text in a title or a question, while after a number, as in "12   # a
    // dozen", it starts a comment.
    EXPECT_EQ(options.title, "Job #3 and the \"memory\"");
    // The line break and the tab become one space, but the three spaces before the # stay as
    // written.
    EXPECT_EQ(options.question, "Which job is served   # not a comment");
    EXPECT_EQ(options.scenario.capacity, -1);
    EXPECT_EQ(options.scenario.level_count, 4);
    EXPECT_EQ(options.scenario.tick_count, 12);
    EXPECT_EQ(options.scenario.serve_every, 3);
    EXPECT_EQ(options.output, mlq::LabOutput::table);
    // Kind, class and level of each item. A plain kind has class 0 and level 0; C:L has kind -1
    // with its class and level, so "2:3" is {-1, 2, 3}. Kind -1 alone does not mark a C:L item, as
    // -1 is also a kind that may be given; the class tells them apart.
    const std::vector<std::array<std::int32_t, 3>> jobs{
        {1, 0, 0}, {-1, 2, 3}, {-5, 0, 0}, {-1, 4, 4}};
    // Fatal, because the loop below indexes both lists by the expected size and would read past
    // the end of a shorter one.
    ASSERT_EQ(options.jobs.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(options.jobs[i].kind, jobs[i][0]) << "item " << i + 1;
        EXPECT_EQ(options.jobs[i].class_number, jobs[i][1]) << "item " << i + 1;
        EXPECT_EQ(options.jobs[i].level, jobs[i][2]) << "item " << i + 1;
    }
    // The scenario carries its own count beside the vector, and the two have to agree.
    EXPECT_EQ(options.scenario.job_count, 4);

    // One level would put the file's items 2:3 and 4:4 out of range, yet the reading succeeds,
    // since --jobs=3 replaces the whole list. "--levels", "1" also shows an option whose value is
    // an argument of its own.
    ASSERT_TRUE(parse_here({path, "--capacity=2", "--levels", "1", "--ticks=5", "--serve-every=1",
                            "--jobs=3", "--figures"},
                           options));
    EXPECT_EQ(options.scenario.capacity, 2);
    EXPECT_EQ(options.scenario.level_count, 1);
    EXPECT_EQ(options.scenario.tick_count, 5);
    EXPECT_EQ(options.scenario.serve_every, 1);
    ASSERT_EQ(options.jobs.size(), 1U);
    EXPECT_EQ(options.jobs[0].kind, 3);
    EXPECT_EQ(options.output, mlq::LabOutput::figures);
    // No option here touches the title or the rules, so the file's stay: an option replaces its
    // own setting and no other.
    EXPECT_EQ(options.title, "Job #3 and the \"memory\"");
    EXPECT_EQ(options.rules, (std::vector<mlq::Rule>{mlq::Rule::oldest, mlq::Rule::reset}));
    // A list given as an option takes the place of the file's list instead of adding to it: oldest
    // and reset give way to per_class alone.
    ASSERT_TRUE(parse_here({path, "--rule=per-class"}, options));
    EXPECT_EQ(options.rules, std::vector<mlq::Rule>{mlq::Rule::per_class});

    // The picture's limit is the command line's number of ticks, not the file's.
    const std::string long_run = write_file(dir, "long.mlq", "ticks = 300\n");
    // 200 is the most the picture draws, so this also shows the limit itself accepted; the refusal
    // table has 201 refused.
    ASSERT_TRUE(parse_here({long_run, "--ticks=200", "--gnuplot"}, options));
    EXPECT_EQ(options.scenario.tick_count, 200);

    ASSERT_TRUE(parse_here({"--ticks=7"}, options));
    EXPECT_EQ(options.title, "");
    EXPECT_EQ(options.question, "");
    EXPECT_EQ(options.scenario.capacity, mlq::fixed_run.capacity);
    // This compares pointers, not items: without a list of its own the scenario points at the jobs
    // of fixed_run again, not into the vector that an earlier reading filled.
    EXPECT_EQ(options.scenario.jobs, mlq::fixed_run.jobs);
}

// The views of a scenario file are those of the same options, with its question above the
// table and the figures in Markdown and text, none in CSV, and its title on the picture.
TEST(ScenarioFile, QuestionAndTitleAreAddedToTheViewsOfItsOptions) {
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Long enough to need wrapping in text, where its first line with "Question: " before it comes
    // to exactly 80 columns; in Markdown it stays on one line.
    const std::string question =
        "Which level of class 2 is never served although it holds jobs, and why does the "
        "memory matter?";
    const std::string path = write_file(dir, "q.mlq",
                                        "title = A \"quoted\" title \\ with a backslash\n"
                                        "question = " +
                                            question +
                                            "\n"
                                            "ticks = 24\n"
                                            "jobs = 2:1, 2:2, 1:1, 2:2\n");
    // The file's two scenario settings as options. Capacity, levels and service period are left at
    // their defaults in both runs, so the outputs can differ only by the title and the question.
    const std::vector<std::string> same{"--ticks=24", "--jobs=2:1,2:2,1:1,2:2"};
    const std::string text_question =
        "Question: Which level of class 2 is never served although it holds jobs, and why\n"
        "does the memory matter?\n\n";
    // `above` is what the file's run must write before the output of the run from options. It is
    // empty for CSV and for the report, the last view, which is asked for by giving no option.
    struct View {
        std::vector<std::string> args;
        std::string above;
    };
    for (const View& view :
         {View{{"--table"}, "**Question:** " + question + "\n\n"},
          View{{"--figures", "--format=text"}, text_question},
          View{{"--table", "--format=text"}, text_question},
          View{{"--figures", "--format=markdown"}, "**Question:** " + question + "\n\n"},
          View{{"--figures", "--format=csv"}, ""}, View{{"--table", "--format=csv"}, ""},
          View{{"--table", "--rule=reset,lowest"}, "**Question:** " + question + "\n\n"},
          View{{"--figures", "--format=text", "--rule=oldest,per-class"}, text_question},
          View{{"--figures", "--format=csv", "--rule=reset,lowest"}, ""}, View{{}, ""}}) {
        std::vector<std::string> from_file{path};
        from_file.insert(from_file.end(), view.args.begin(), view.args.end());
        std::vector<std::string> from_options = same;
        from_options.insert(from_options.end(), view.args.begin(), view.args.end());
        const Outcome file = run_lab(dir, from_file);
        const Outcome options = run_lab(dir, from_options);
        EXPECT_EQ(file.status, 0) << view.args.size();
        EXPECT_EQ(file.err, "");
        // Comparing against a second run, not a stored text, keeps this test to what the file
        // adds; a change to the table's layout reaches both sides.
        EXPECT_EQ(file.out, view.above + options.out) << testing::PrintToString(view.args);
    }

    // gnuplot's input differs in the title alone, its quotes and backslash escaped.
    const Outcome file = run_lab(dir, {path, "--gnuplot"});
    std::vector<std::string> args = same;
    args.emplace_back("--gnuplot");
    const Outcome options = run_lab(dir, args);
    EXPECT_EQ(file.status, 0);
    // The expected input is the one made from options with its title line exchanged, so any other
    // difference between the two fails the comparison.
    std::string expected = options.out;
    // The newline in front ties the match to the start of a line, so the same words further along
    // a line are not taken for the setting.
    const std::size_t title = expected.find("\ntitle = \"");
    ASSERT_NE(title, std::string::npos);
    // The search starts one past the newline that opens the match; from `title` itself it would
    // find that newline and leave nothing to replace. The newline that ends the line is outside
    // the replaced range and stays.
    const std::size_t end = expected.find('\n', title + 1);
    expected.replace(title, end - title,
                     "\ntitle = \"A \\\"quoted\\\" title \\\\ with a backslash\"");
    EXPECT_EQ(file.out, expected);
}

// The question above the views, wrapped at its words within 80 columns in text.
TEST(ScenarioFile, QuestionIsWrappedAtItsWords) {
    // No question gives no heading either, so a caller can put the block before its output without
    // a check of its own. CSV gets nothing even when there is a question.
    EXPECT_EQ(mlq::question_block("", mlq::TableFormat::text), "");
    EXPECT_EQ(mlq::question_block("Why?", mlq::TableFormat::csv), "");
    EXPECT_EQ(mlq::question_block("Why?", mlq::TableFormat::text), "Question: Why?\n\n");
    const std::string long_word(90, 'w');
    // A word longer than the width is not broken: the 90 letters stand on a line of their own,
    // beyond the 80, and the words around them are not joined to it.
    EXPECT_EQ(mlq::wrapped_lines("a " + long_word + " b", 80),
              (std::vector<std::string>{"a", long_word, "b"}));
    // Characters, not bytes, are counted: 40 two-byte letters and a space fit in 80.
    std::string letters;
    // Each turn adds one letter of two bytes in UTF-8, so `letters` ends with 40 characters in 80
    // bytes.
    for (int i = 0; i < 40; ++i) {
        letters += "\xc3\xa9";
    }
    // 40 + 1 + 40 is 81 characters, exactly the width, though 161 bytes; counted in bytes the two
    // words would be parted. " x" would make it 83, so x starts the next line.
    EXPECT_EQ(mlq::wrapped_lines(letters + " " + letters + " x", 81),
              (std::vector<std::string>{letters + " " + letters, "x"}));
    // Spaces at the ends and in runs leave neither empty lines nor padding, and a word of exactly
    // the width, 3, fits.
    EXPECT_EQ(mlq::wrapped_lines("  one   two  ", 3), (std::vector<std::string>{"one", "two"}));
}

// The terminal view heads every tick's screen with the title and the question, wrapped at its
// words within the width, above the tick's own lines, which are as without them.
TEST(ScenarioFile, StepScreenIsHeadedByTheTitleAndQuestion) {
    const mlq::Run run = mlq_test::recorded(mlq::fixed_run);
    mlq::StepView plain;
    plain.tick = 2;
    // A copy, so the two views differ in the title and the question alone and any other difference
    // on the screen comes from them.
    mlq::StepView headed = plain;
    headed.title = "The memory reset";
    headed.question = "Which job is served on this tick, and from which level of its class?";
    const mlq::StepScreen without = mlq::step_screen(run, plain, 40);
    const mlq::StepScreen with = mlq::step_screen(run, headed, 40);
    // At 40 columns the question's first line ends after "and", at 37; " from" would bring it to
    // 42. The title has a line to itself.
    const std::vector<std::string> head{"The memory reset", "Which job is served on this tick, and",
                                        "from which level of its class?"};
    // Fatal, as the loop relies on it: with this sum, `line - head.size()` stays inside
    // `without.top`.
    ASSERT_EQ(with.top.size(), without.top.size() + head.size());
    for (std::size_t line = 0; line < with.top.size(); ++line) {
        EXPECT_EQ(
            mlq_test::text_of(with.top[line]),
            line < head.size() ? head[line] : mlq_test::text_of(without.top[line - head.size()]))
            << "line " << line;
    }
    EXPECT_EQ(with.classes.size(), without.classes.size());
}

// The example of mlqlab(1), its groff escapes read as a reader sees them, plays as the options
// that the page says it stands for.
TEST(ScenarioFile, ManualPagesExamplePlaysAsItSays) {
    const std::string page = mlq_test::read_file(MLQLAB_MAN_PAGE);
    // The text ends with the quote that opens the command, so the position just behind it is the
    // command's first character. Rewording this sentence on the page fails the test at the
    // assertion below.
    const std::string intro = "An example, which plays as\n.BR \"";
    const std::size_t at = page.find(intro);
    ASSERT_NE(at, std::string::npos);
    const std::size_t said = at + intro.size();
    std::string command = page.substr(said, page.find('"', said) - said);
    // The example is the text between the macros .EX and .EE; the 4 steps over ".EX" and its
    // newline. The search starts at the command, so examples earlier on the page are passed by.
    const std::size_t from = page.find(".EX\n", said) + 4;
    std::string example = page.substr(from, page.find(".EE\n", from) - from);
    // The page writes each hyphen as "\-". Only this escape is undone, so another one in the
    // command or the example would be passed on as it stands.
    for (std::string* text : {&command, &example}) {
        for (std::size_t dash = text->find("\\-"); dash != std::string::npos;
             dash = text->find("\\-", dash)) {
            // Only the backslash goes; `dash` then stands on the hyphen, and the search resumes
            // from there.
            text->erase(dash, 1);
        }
    }
    std::vector<std::string> options;
    // Splits the command at single spaces, leaving out its first word. When no space is left, find
    // gives npos, and npos + 1 wraps to 0, which ends the loop after the last word. For "mlqlab
    // --ticks=3 --jobs=1" the starts are 7, 17 and then 0. The last length is larger than what
    // remains, and substr cuts it to the end.
    for (std::size_t start = command.find(' ') + 1; start != 0;
         start = command.find(' ', start) + 1) {
        options.push_back(command.substr(start, command.find(' ', start) - start));
    }
    // The loop above drops the first word unseen, so it is checked here to be the program's name.
    ASSERT_EQ(command.substr(0, command.find(' ')), "mlqlab");
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = write_file(dir, "ex1.mlq", example);
    // Read in this process only to learn the example's question, which the run from options cannot
    // print; the run of the program reads the file for itself.
    static mlq::LabOptions read;
    ASSERT_TRUE(parse_here({path}, read));
    options.emplace_back("--table");
    const Outcome file = run_lab(dir, {path, "--table"});
    const Outcome same = run_lab(dir, options);
    EXPECT_EQ(same.status, 0) << same.err;
    // The table is in Markdown when no format is given, so the question is expected in its
    // Markdown form.
    EXPECT_EQ(file.out, mlq::question_block(read.question, mlq::TableFormat::markdown) + same.out);
}

// An exercise shipped in examples/exercises, and the options it stands for.
struct Exercise {
    std::string_view name;
    std::string_view file;
    // Given to mlqlab as they stand, with the view added behind them. Rules are named only where
    // the exercise sets them.
    std::vector<std::string> options;
};

void PrintTo(const Exercise& row, std::ostream* out) {
    *out << row.name;
}

// The one list behind both the suite that plays the exercises and the check of the folder, so a
// row added here is played and accounted for together. It is built on the first call, and each
// later call returns the same vector.
const std::vector<Exercise>& exercises() {
    static const std::vector<Exercise> all{
        {"ClassOrder",
         "class_order.mlq",
         {"--capacity=4", "--levels=3", "--ticks=30", "--serve-every=2", "--jobs=1,1,2"}},
        {"RoundRobin",
         "round_robin.mlq",
         {"--capacity=-1", "--levels=5", "--ticks=24", "--serve-every=2",
          "--jobs=1:5,1:5,1:2,1:1"}},
        {"MemoryReset",
         "memory_reset.mlq",
         {"--capacity=4", "--levels=3", "--ticks=24", "--serve-every=2", "--jobs=2:1,2:2,1:1,2:2",
          "--rule=reset,per-class"}},
        {"Refusals",
         "refusals.mlq",
         {"--capacity=1", "--levels=1", "--ticks=16", "--serve-every=3", "--jobs=1,1,0,3,9,2,3"}},
        {"SmallQueues",
         "small_queues.mlq",
         {"--capacity=1", "--levels=3", "--ticks=30", "--serve-every=3", "--jobs=3"}},
        {"ServerKeepsUp",
         "server_keeps_up.mlq",
         {"--capacity=1", "--levels=3", "--ticks=20", "--serve-every=1", "--jobs=1,2,3,0"}},
    };
    return all;
}

// Parameterised by the row alone; the path, the options and the scratch directory are made in the
// body.
class ShippedExercise : public testing::TestWithParam<Exercise> {};

// Each plays, with its title and question, and its table and figures are those of the options
// it stands for, the question above them.
TEST_P(ShippedExercise, PlaysAsItsOptions) {
    const Exercise& row = GetParam();
    const std::string path = std::string(MLQ_EXERCISES) + "/" + std::string(row.file);
    // Shared by all the rows, as a local static is; each reading starts afresh, so an exercise
    // without a title could not pass on the one before it.
    static mlq::LabOptions options;
    ASSERT_TRUE(parse_here({path}, options));
    EXPECT_FALSE(options.title.empty());
    EXPECT_FALSE(options.question.empty());
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    // These are the views that carry the question, both in Markdown by default. The report has
    // none, and an exercise may set rules, which the report refuses.
    for (const std::string_view view : {"--table", "--figures"}) {
        const Outcome file = run_lab(dir, {path, std::string(view)});
        // Copied anew for each view; adding to one list would hand the second run both --table and
        // --figures.
        std::vector<std::string> args = row.options;
        args.emplace_back(view);
        const Outcome same = run_lab(dir, args);
        EXPECT_EQ(file.status, 0) << view;
        EXPECT_EQ(file.err, "") << view;
        EXPECT_EQ(file.out,
                  mlq::question_block(options.question, mlq::TableFormat::markdown) + same.out)
            << view;
    }
}

// ValuesIn copies the rows, so each test has its own Exercise, though its name and file still view
// literals that last as long as the program.
INSTANTIATE_TEST_SUITE_P(Table, ShippedExercise, testing::ValuesIn(exercises()),
                         mlq_test::RowName{});

// Every file of the folder is one of the exercises above, so that none is shipped unplayed.
TEST(ShippedExercises, AreAllPlayedBySuite) {
    // Sets, because the order in which a directory is listed is unspecified.
    std::set<std::string> found;
    // Looks at the folder itself, not below it, and takes every entry whatever its extension: a
    // note or a subfolder put there fails the test as an unlisted exercise does.
    for (const auto& entry : std::filesystem::directory_iterator(MLQ_EXERCISES)) {
        found.insert(entry.path().filename().string());
    }
    std::set<std::string> played;
    for (const Exercise& exercise : exercises()) {
        // emplace builds the string in place; insert would not compile, as a string_view does not
        // convert to a string by itself.
        played.emplace(exercise.file);
    }
    // Equality works both ways: a file without a row fails, and so does a row whose file is gone.
    EXPECT_EQ(found, played);
}

}  // namespace
