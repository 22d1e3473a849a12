#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <mlq/fifo.hpp>
#include <mlq/tiers.hpp>
#include "lab/lab.hpp"
#include "lab/options.hpp"
#include "sim/report.hpp"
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
            case 1:
                benchmark::DoNotOptimize(mlq::write_table(scenario, discard, &hierarchy));
                break;
            default:
                benchmark::DoNotOptimize(mlq::write_figures(scenario, discard, &hierarchy));
                break;
        }
        state.PauseTiming();
        mlq_ref::release_run(hierarchy);
        state.ResumeTiming();
    }
    std::fclose(discard);
}
BENCHMARK(lab_worst_case)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
