// The built mlqlab, started as a user starts it: its defaults, its refusals of bad input, and
// its picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/process.hpp"

namespace {

using namespace std::chrono_literals;
using mlq_test::Connection;
using mlq_test::ScratchDir;

constexpr auto hang_limit = 10s;

struct Outcome {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Runs mlqlab with `args`, standard input `in`, in a folder of its own.
Outcome run_lab(const std::vector<std::string>& args, const Connection& in,
                const std::vector<std::string>* environment = nullptr) {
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

// With no option it writes mlqsim's report and ends at once: it reads nothing, so standard
// input held open and never written does not keep it waiting.
TEST(LabProgram, DefaultsWriteMlqsimsReportWithoutWaiting) {
    mlq_test::Pipe input;
    ASSERT_TRUE(input.ok());
    const Outcome outcome = run_lab({}, mlq_test::to_fd(input.read_end()));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, mlq_test::expected_report());
    EXPECT_EQ(outcome.err, "");
}

TEST(LabProgram, FullOutputEndsWithStatusOneAndOneLine) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    for (const char* output : {"--table", "--figures", "--help"}) {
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
    std::string_view named;  // what the line on standard error must name
};

void PrintTo(const BadInput& row, std::ostream* out) {
    *out << row.name;
}

class LabBadInput : public testing::TestWithParam<BadInput> {};

// Exit status 2, nothing on standard output, and one line on standard error that names the
// option with its value and points to --help.
TEST_P(LabBadInput, IsRefusedWithOneLine) {
    const BadInput& row = GetParam();
    const Outcome outcome = run_lab(row.args, mlq_test::to_path("/dev/null"));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("mlqlab: ")) << outcome.err;
    EXPECT_NE(outcome.err.find(row.named), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("--help"), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabBadInput,
    testing::Values(
        BadInput{"UnknownOption", {"--colour=red"}, "--colour=red"},
        BadInput{"Argument", {"scenario.txt"}, "scenario.txt"},
        BadInput{"TicksNotANumber", {"--ticks=ten"}, "--ticks=ten"},
        BadInput{"TicksZero", {"--ticks=0"}, "--ticks=0"},
        BadInput{"TicksOverTheLimit", {"--ticks=10001"}, "--ticks=10001"},
        BadInput{"TicksWithSpace", {"--ticks= 5"}, "--ticks= 5"},
        BadInput{"ServeEveryZero", {"--serve-every=0"}, "--serve-every=0"},
        BadInput{"ServeEveryNegative", {"--serve-every=-2"}, "--serve-every=-2"},
        BadInput{"LevelsZero", {"--levels=0"}, "--levels=0"},
        BadInput{"CapacityOver32Bits", {"--capacity=2147483648"}, "--capacity=2147483648"},
        BadInput{"CapacityUnder32Bits", {"--capacity=-2147483649"}, "--capacity=-2147483649"},
        BadInput{"CapacityEmpty", {"--capacity="}, "--capacity="},
        BadInput{"KindOver32Bits", {"--jobs=1,99999999999"}, "--jobs=1,99999999999"},
        BadInput{"EmptyItem", {"--jobs=1,,2"}, "--jobs=1,,2"},
        BadInput{"ClassZero", {"--jobs=0:1"}, "--jobs=0:1"},
        BadInput{"ClassFive", {"--jobs=5:1"}, "--jobs=5:1"},
        BadInput{"LevelAboveTheLevels", {"--levels=2", "--jobs=1:3"}, "--jobs=1:3"},
        BadInput{"LevelZero", {"--jobs=2:0"}, "--jobs=2:0"},
        BadInput{"TwoOutputs", {"--table", "--figures"}, "--figures"},
        BadInput{"SvgWithoutFile", {"--svg="}, "--svg="},
        BadInput{"SvgOverItsLimit", {"--ticks=201", "--svg=run.svg"}, "--ticks=201"}),
    mlq_test::RowName{});

TEST(LabProgram, SvgWithoutGnuplotIsRefused) {
    const std::vector<std::string> environment{"PATH=/nonexistent"};
    const Outcome outcome =
        run_lab({"--svg=run.svg"}, mlq_test::to_path("/dev/null"), &environment);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("--svg=run.svg"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("gnuplot"), std::string::npos) << outcome.err;
}

// The picture has one row a job, each labelled with the job and where it was sent.
TEST(LabProgram, SvgDrawsOneLabelledRowPerJob) {
    if (MLQ_GNUPLOT_FOUND == 0) {
        GTEST_SKIP() << "gnuplot not found (Debian package gnuplot-nox)";
    }
    const ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string picture = dir.path() + "/run.svg";
    const Outcome outcome = run_lab({"--ticks=12", "--jobs=1:3,4,2", "--svg=" + picture},
                                    mlq_test::to_path("/dev/null"));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    const std::string svg = mlq_test::read_file(picture);
    ASSERT_TRUE(svg.starts_with("<?xml")) << "no SVG in " << picture;
    std::set<std::string> labels;
    const std::regex label(R"(>job (\d+) \(([^)]*)\)<)");
    for (auto match = std::sregex_iterator(svg.begin(), svg.end(), label);
         match != std::sregex_iterator(); ++match) {
        labels.insert((*match)[1].str() + " " + (*match)[2].str());
    }
    std::set<std::string> want;
    for (int id = 0; id < 12; ++id) {
        want.insert(std::to_string(id) + " " +
                    (id % 3 == 0   ? "1, 3"
                     : id % 3 == 1 ? "no route"
                                   : "3, 2"));
    }
    EXPECT_EQ(labels, want);
}

}  // namespace
