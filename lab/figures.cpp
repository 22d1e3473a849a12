#include "lab/lab.hpp"

#include <array>
#include <cinttypes>

namespace mlq {

namespace {

// What one class got; index 0 stands for the jobs that have no route.
struct ClassFigures {
    std::int32_t offered;
    std::int32_t accepted;
    std::int32_t served;
    std::int32_t queued;
    std::int64_t total_wait;
    std::int32_t longest_wait;    // -1 while none was served
    std::int32_t longest_queued;  // -1 while none is queued
};

// `total` / `count` to one decimal, rounded half up, from whole numbers so that no binary
// fraction can tip a digit.
void print_mean(std::FILE* out, std::int64_t total, std::int32_t count) {
    const std::int64_t tenths = (total * 20 + count) / (std::int64_t{count} * 2);
    std::fprintf(out, "%" PRId64 ".%" PRId64, tenths / 10, tenths % 10);
}

void print_longest(std::FILE* out, std::int32_t value) {
    if (value < 0) {
        std::fputs(" | —", out);
    } else {
        std::fprintf(out, " | %d", value);
    }
}

// The figures of classes 1 to 4 at their numbers, of the jobs with no route at 0.
using Figures = std::array<ClassFigures, class_count + 1>;

ClassFigures& figures_of(Figures& figures, std::int32_t class_number) {
    const bool routed = class_number >= 1 && class_number <= class_count;
    return figures[routed ? static_cast<std::size_t>(class_number) : 0];
}

std::int32_t longer(std::int32_t wait, std::int32_t longest) {
    return wait > longest ? wait : longest;
}

void count_tick(Figures& figures, const Tick& tick) {
    ClassFigures& offered = figures_of(figures, tick.place.class_number);
    ++offered.offered;
    offered.accepted += tick.accepted ? 1 : 0;
    if (tick.served != nullptr) {
        // A job's id is the tick that offered it.
        const std::int32_t wait = tick.number - tick.served->id;
        ClassFigures& served = figures_of(figures, tick.served_place.class_number);
        ++served.served;
        served.total_wait += wait;
        served.longest_wait = longer(wait, served.longest_wait);
    }
}

void count_still_queued(Figures& figures, const ClassNode* hierarchy, std::int32_t last_tick) {
    for (const ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        ClassFigures& queued = figures_of(figures, node->number);
        for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
            for (const FifoNode* link = level->fifo->head; link != nullptr; link = link->next) {
                ++queued.queued;
                queued.longest_queued = longer(last_tick - link->job->id, queued.longest_queued);
            }
        }
    }
}

// One row of the figures: of class `number`, or of the jobs with no route for 0.
void print_figures(std::FILE* out, const ClassFigures& one, std::int32_t number) {
    if (number == 0) {
        std::fputs("| no route", out);
    } else {
        std::fprintf(out, "| class %d", number);
    }
    std::fprintf(out, " | %d | %d | %d | %d | %d | ", one.offered, one.accepted,
                 one.offered - one.accepted, one.served, one.queued);
    if (one.served == 0) {
        std::fputs("—", out);
    } else {
        print_mean(out, one.total_wait, one.served);
    }
    print_longest(out, one.longest_wait);
    print_longest(out, one.longest_queued);
    std::fputs(" |\n", out);
}

}  // namespace

std::int32_t write_figures(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    Figures figures{};
    for (ClassFigures& one : figures) {
        one.longest_wait = -1;
        one.longest_queued = -1;
    }
    const std::int32_t status =
        play_scenario(scenario, hierarchy, [&](const Tick& tick) { count_tick(figures, tick); });
    if (status != 0) {
        return status;
    }
    count_still_queued(figures, *hierarchy, scenario.tick_count - 1);
    std::fputs(
        "| class | jobs offered | accepted | refused | served | still queued at the end | "
        "mean wait of those served | longest wait of those served | longest wait so far "
        "of those still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
        out);
    for (std::int32_t number = 1; number <= class_count; ++number) {
        print_figures(out, figures[static_cast<std::size_t>(number)], number);
    }
    // The jobs with no route come last, and only when there are some.
    if (figures[0].offered > 0) {
        print_figures(out, figures[0], 0);
    }
    return 0;
}

}  // namespace mlq
