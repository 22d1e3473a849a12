#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mlq/fifo.hpp>
#include <mlq/tiers.hpp>
#include "lab/options.hpp"
#include "lab/tables/tables.hpp"
#include "sim/report.hpp"
#include "tests/support/process.hpp"
#include "tests/support/teardown.hpp"

namespace {

// A put and a take on a queue of the run's capacity, which therefore never holds more than
// one job: the fixed cost of a link's allocation and release.
void fifo_put_then_take(benchmark::State& state) {
    const mlq_ref::FifoPtr fifo{mlq::fifo_create(4)};
    mlq::Job job{0, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(mlq::fifo_put(fifo.get(), &job));
        benchmark::DoNotOptimize(mlq::fifo_take(fifo.get()));
    }
}
BENCHMARK(fifo_put_then_take);

// Routing and dispatch on the run's shape, cycling through the four routed kinds.
void classes_put_then_dispatch(benchmark::State& state) {
    const mlq_ref::ClassesPtr classes{mlq::classes_build(3, 4)};
    std::vector<mlq::Job> jobs{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mlq::classes_put(classes.get(), &jobs[next]));
        benchmark::DoNotOptimize(mlq::classes_dispatch(classes.get()));
        next = (next + 1) % jobs.size();
    }
}
BENCHMARK(classes_put_then_dispatch);

// A put into a queue that already holds n jobs, with a take to bring it back to n. The take
// costs the same whatever n is, so the fit shows how a put grows with the queue.
void fifo_put_into_n(benchmark::State& state) {
    const auto held = state.range(0);
    const mlq_ref::FifoPtr fifo{mlq::fifo_create(-1)};  // never full
    mlq::Job job{0, 1};
    for (std::int64_t i = 0; i < held; ++i) {
        mlq::fifo_put(fifo.get(), &job);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(mlq::fifo_put(fifo.get(), &job));
        benchmark::DoNotOptimize(mlq::fifo_take(fifo.get()));
    }
    state.SetComplexityN(held);
}
BENCHMARK(fifo_put_into_n)->RangeMultiplier(2)->Range(1, 1024)->Complexity(benchmark::oN);

// The program's whole thirty-tick run, its report formatted and written into a discarded
// stream, from the dispatcher's initial state.
void whole_run(benchmark::State& state) {
    std::FILE* discard = std::fopen("/dev/null", "w");
    if (discard == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    for (auto _ : state) {
        mlq::last_class = 1;
        mlq::last_level = 1;
        mlq::ClassNode* hierarchy = nullptr;
        benchmark::DoNotOptimize(
            mlq::run_report(mlq::fixed_run, "mlqsim", discard, discard, &hierarchy));
        state.PauseTiming();
        mlq_ref::release_run(hierarchy);
        state.ResumeTiming();
    }
    std::fclose(discard);
}
BENCHMARK(whole_run);

// mlqlab's worst case within its limits: every tick's job kept, in one queue that never fills
// (a negative capacity and one dispatch in the whole run), so that each put walks the longest
// queue there can be, and the table lists every queued job after every tick. Argument: 0 the
// report, 1 the table, 2 the figures. Each must stay within a second.
void lab_worst_case(benchmark::State& state) {
    std::FILE* discard = std::fopen("/dev/null", "w");
    if (discard == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    constexpr mlq::JobSpec kind_one{1, 0, 0};
    const mlq::Scenario scenario{-1, 3, mlq::tick_limit, mlq::tick_limit, &kind_one, 1};
    for (auto _ : state) {
        mlq::ClassNode* hierarchy = nullptr;
        switch (state.range(0)) {
            case 0:
                mlq::last_class = 1;
                mlq::last_level = 1;
                benchmark::DoNotOptimize(
                    mlq::run_report(scenario, "mlqlab", discard, discard, &hierarchy));
                break;
            default: {
                // The whole of mlqlab's work: the record, then the view.
                mlq::Run run;
                benchmark::DoNotOptimize(mlq::record_run(scenario, &run, &hierarchy));
                benchmark::DoNotOptimize(
                    state.range(0) == 1
                        ? mlq::write_table(run, mlq::TableFormat::markdown, discard)
                        : mlq::write_figures(run, mlq::TableFormat::markdown, discard));
                break;
            }
        }
        state.PauseTiming();
        mlq_ref::release_run(hierarchy);
        state.ResumeTiming();
    }
    std::fclose(discard);
}
BENCHMARK(lab_worst_case)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// 10,000 ticks of the table, its reasons included. Argument: 0 mlqlab's worst case above, whose
// rows are long lists of queued jobs; 1 mlqsim's kinds, capacity 4 and a dispatch every 2
// ticks, whose rows are short, so that the reasons are the larger part of each.
void lab_table_with_reasons(benchmark::State& state) {
    std::FILE* discard = std::fopen("/dev/null", "w");
    if (discard == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    constexpr mlq::JobSpec kind_one{1, 0, 0};
    const mlq::Scenario worst{-1, 3, mlq::tick_limit, mlq::tick_limit, &kind_one, 1};
    mlq::Scenario short_rows = mlq::fixed_run;
    short_rows.tick_count = mlq::tick_limit;
    const mlq::Scenario& scenario = state.range(0) == 0 ? worst : short_rows;
    for (auto _ : state) {
        mlq::ClassNode* hierarchy = nullptr;
        mlq::Run run;
        benchmark::DoNotOptimize(mlq::record_run(scenario, &run, &hierarchy));
        benchmark::DoNotOptimize(mlq::write_table(run, mlq::TableFormat::markdown, discard));
        state.PauseTiming();
        mlq_ref::release_run(hierarchy);
        state.ResumeTiming();
    }
    std::fclose(discard);
}
BENCHMARK(lab_table_with_reasons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10,000 ticks of every kind that has a route, capacity 4 and a dispatch every second tick, so
// that every class and level is offered jobs and each rule serves them its own way. Arguments:
// the view (0 the table, 1 the figures), then the rule in the order --rule lists them, or 4 for
// all four side by side: the whole of mlqlab's work, the records and the view.
void lab_rules(benchmark::State& state) {
    std::FILE* discard = std::fopen("/dev/null", "w");
    if (discard == nullptr) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    constexpr std::array<mlq::JobSpec, 4> kinds{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};
    const mlq::Scenario scenario{4, 3, mlq::tick_limit, 2, kinds.data(), 4};
    const bool table = state.range(0) == 0;
    const auto chosen = static_cast<std::size_t>(state.range(1));
    std::vector<mlq::Rule> rules;
    for (std::size_t index = 0; index < mlq::rule_names.size(); ++index) {
        if (chosen == mlq::rule_names.size() || chosen == index) {
            rules.push_back(mlq::rule_names[index].second);
        }
    }
    for (auto _ : state) {
        std::vector<mlq::Run> runs(rules.size());
        std::vector<mlq::ClassNode*> hierarchies(rules.size(), nullptr);
        for (std::size_t index = 0; index < rules.size(); ++index) {
            benchmark::DoNotOptimize(
                mlq::record_run(scenario, &runs[index], &hierarchies[index], rules[index]));
        }
        if (runs.size() == 1) {
            benchmark::DoNotOptimize(
                table ? mlq::write_table(runs[0], mlq::TableFormat::markdown, discard)
                      : mlq::write_figures(runs[0], mlq::TableFormat::markdown, discard));
        } else {
            benchmark::DoNotOptimize(
                table ? mlq::write_rules_table(runs, mlq::TableFormat::markdown, discard)
                      : mlq::write_rules_figures(runs, mlq::TableFormat::markdown, discard));
        }
        state.PauseTiming();
        for (mlq::ClassNode* hierarchy : hierarchies) {
            mlq_ref::release_run(hierarchy);
        }
        state.ResumeTiming();
    }
    state.counters["rules"] = static_cast<double>(rules.size());
    std::fclose(discard);
}
BENCHMARK(lab_rules)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->ArgNames({"view", "rule"})
    ->Unit(benchmark::kMillisecond);

// The scenarios above as mlqlab's options.
const std::array<std::vector<const char*>, 2> table_arguments{{
    {"--capacity=-1", "--ticks=10000", "--serve-every=10000", "--jobs=1", "--table"},
    {"--ticks=10000", "--table"},
}};

// One whole run of `program` with `arguments`, standard input and output /dev/null, as a user
// waits for it: start, table, exit. False when it could not be started or failed.
bool run_program(const char* program, const std::vector<const char*>& arguments) {
    const pid_t child = mlq_test::start_program(
        program, std::vector<std::string>(arguments.begin(), arguments.end()),
        mlq_test::to_path("/dev/null"), mlq_test::to_path("/dev/null"), mlq_test::inherited());
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The table as a user waits for it, of this build's mlqlab or of another build's, named by
// MLQ_BASELINE_MLQLAB (such as a build of the commit before the reasons), run side by side in
// one run of the benchmarks. Argument: the scenario, as above.
void lab_table_program(benchmark::State& state, const char* program) {
    const std::vector<const char*>& arguments =
        table_arguments[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        if (!run_program(program, arguments)) {
            state.SkipWithError("the program could not be run, or failed");
            return;
        }
    }
}
BENCHMARK_CAPTURE(lab_table_program, this_build, MLQLAB_PATH)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The baseline's rows, there only when it is named.
const bool baseline_registered = [] {
    const char* baseline = std::getenv("MLQ_BASELINE_MLQLAB");
    if (baseline != nullptr && *baseline != '\0') {
        benchmark::RegisterBenchmark("lab_table_program/baseline", lab_table_program, baseline)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
