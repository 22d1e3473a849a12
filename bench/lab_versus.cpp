// Whole runs of mlqlab programs, timed side by side in one run, on mlqlab's worst cases: the
// tick table of 10,000 ticks whose one queue never fills, and the picture of 200 jobs (gnuplot's
// drawing included). Each program named on the command line gets a row for each case.
//
// Usage: mlq_lab_versus [--benchmark_...] PROGRAM...
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace {

// Runs `program` with `args`, its output thrown away. Returns its exit status, or -1.
int run(const std::string& program, const std::vector<std::string>& args) {
    const pid_t child =
        mlq_test::start_program(program, args, mlq_test::inherited(),
                                mlq_test::to_path("/dev/null"), mlq_test::inherited());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fputs("usage: mlq_lab_versus [--benchmark_...] PROGRAM...\n", stderr);
        return 2;
    }
    std::string folder = "/tmp/mlq-lab-versus.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mlq_lab_versus: mkdtemp");
        return 1;
    }
    const std::string picture = folder + "/run.svg";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {"table_10000_ticks_never_full",
         {"--ticks=10000", "--capacity=-1", "--serve-every=10000", "--jobs=1", "--table"}},
        {"figures_10000_ticks", {"--ticks=10000", "--jobs=0,1,2,3", "--figures"}},
        {"gnuplot_input_200_jobs",
         {"--ticks=200", "--serve-every=3", "--jobs=1,2,3,0", "--gnuplot"}},
        {"svg_200_jobs", {"--ticks=200", "--serve-every=3", "--jobs=1,2,3,0", "--svg=" + picture}},
    };
    for (const Case& one : cases) {
        for (int index = 1; index < argc; ++index) {
            const std::string program = argv[index];
            benchmark::RegisterBenchmark(
                (std::string(one.name) + "/" + std::to_string(index)).c_str(),
                [program, args = one.args](benchmark::State& state) {
                    for (auto _ : state) {
                        if (run(program, args) != 0) {
                            state.SkipWithError(("the run of " + program + " failed").c_str());
                            break;
                        }
                    }
                    state.SetLabel(program);
                })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(picture.c_str());
    rmdir(folder.c_str());
    return 0;
}
