// mlqlab --step: what one tick costs to lay out and draw, at the largest sizes the view is
// made for, and what keeping a whole run costs.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "lab/step/step.hpp"
#include "tests/support/teardown.hpp"

namespace {

// 100 levels and 200 jobs, one a tick, put straight into queues spread over every class and
// level, never full and seldom served, so that the last ticks hold most of them.
std::vector<mlq::JobSpec> spread_jobs() {
    std::vector<mlq::JobSpec> jobs;
    jobs.reserve(200);
    for (std::int32_t item = 0; item < 200; ++item) {
        jobs.push_back({-1, 1 + item % 4, 1 + (item * 7) % 100});
    }
    return jobs;
}

// Lays out and draws one tick after another, each on a fresh screen, into an ncurses screen of
// a 256-colour terminal whose output is a file rather than a terminal. Arg: the screen's
// width; its height is a third of it, as a projector's terminal has it.
void step_draw_one_tick(benchmark::State& state) {
    const std::vector<mlq::JobSpec> jobs = spread_jobs();
    const mlq::Scenario scenario{-1, 100,         200,
                                 8,  jobs.data(), static_cast<std::int32_t>(jobs.size())};
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    if (mlq::record_run(scenario, &run, &hierarchy) != 0) {
        state.SkipWithError("out of memory");
        return;
    }
    mlq_ref::release_run(hierarchy);
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::tmpfile();
    std::array<char, 16> terminal{"xterm-256color"};
    SCREEN* screen = out == nullptr || in == nullptr ? nullptr : newterm(terminal.data(), out, in);
    if (screen == nullptr) {
        state.SkipWithError("no ncurses screen for xterm-256color");
        return;
    }
    const auto width = static_cast<int>(state.range(0));
    resize_term(width / 3, width);
    mlq::start_step_colours();
    mlq::StepView view;
    view.service = true;
    mlq::fit_step(run, COLS, &view);
    std::int32_t tick = 0;
    for (auto _ : state) {
        view.tick = tick;
        // Each tick shows a part further down the classes, so that all of them are drawn.
        view.scroll = tick * 17;
        const mlq::StepScreen laid_out = mlq::step_screen(run, view, COLS);
        mlq::clamp_scroll(laid_out, LINES, &view);
        mlq::draw_step(laid_out, view, true);
        tick = (tick + 1) % scenario.tick_count;
        // What was drawn is written again over the file's start, so that it does not grow.
        lseek(fileno(out), 0, SEEK_SET);
    }
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
}
BENCHMARK(step_draw_one_tick)->Arg(80)->Arg(240)->Unit(benchmark::kMicrosecond);

// Plays and keeps a whole run of 10,000 ticks over 100 levels: what --step does before its
// first screen. Counters: the bytes kept, the ticks' records and their reasons included.
void step_record_whole_run(benchmark::State& state) {
    std::vector<mlq::JobSpec> jobs = spread_jobs();
    jobs.push_back({1, 0, 0});
    const mlq::Scenario scenario{-1, 100,         10000,
                                 3,  jobs.data(), static_cast<std::int32_t>(jobs.size())};
    std::size_t kept = 0;
    for (auto _ : state) {
        mlq::Run run;
        mlq::ClassNode* hierarchy = nullptr;
        if (mlq::record_run(scenario, &run, &hierarchy) != 0) {
            state.SkipWithError("out of memory");
            return;
        }
        mlq_ref::release_run(hierarchy);
        kept = run.ticks.capacity() * sizeof(mlq::TickRecord) +
               run.queues.capacity() * sizeof(std::vector<mlq::QueuedJob>);
        for (const auto& queue : run.queues) {
            kept += queue.capacity() * sizeof(mlq::QueuedJob);
        }
        benchmark::DoNotOptimize(run.ticks.data());
    }
    state.counters["bytes_kept"] = static_cast<double>(kept);
}
BENCHMARK(step_record_whole_run)->Unit(benchmark::kMillisecond);

}  // namespace
