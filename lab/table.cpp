#include "lab/lab.hpp"

#include <array>
#include <cinttypes>

namespace mlq {

namespace {

void print_served(std::FILE* out, const Tick& tick) {
    if (!tick.dispatched) {
        std::fputs("—", out);
    } else if (tick.served == nullptr) {
        std::fputs("none", out);
    } else {
        std::fprintf(out, "job %d", tick.served->id);
    }
}

// " 17 20 23": the ids of the jobs from `link` on. A long run's table holds tens of millions of
// them, so they are put together by hand, a buffer at a time, rather than by printf one by one.
void print_ids(std::FILE* out, const FifoNode* link) {
    std::array<char, 4096> buffer{};
    std::size_t used = 0;
    constexpr std::size_t widest = 11;  // " 2147483647"
    for (; link != nullptr; link = link->next) {
        if (used + widest > buffer.size()) {
            std::fwrite(buffer.data(), 1, used, out);
            used = 0;
        }
        std::array<char, widest> digits{};
        std::size_t count = 0;
        // Ids are ticks, so never negative.
        for (auto id = static_cast<std::uint32_t>(link->job->id); count == 0 || id != 0; id /= 10) {
            digits[count++] = static_cast<char>('0' + id % 10);
        }
        buffer[used++] = ' ';
        while (count > 0) {
            buffer[used++] = digits[--count];
        }
    }
    std::fwrite(buffer.data(), 1, used, out);
}

void print_queues(std::FILE* out, const ClassNode* hierarchy) {
    bool any = false;
    for (const ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
            if (level->fifo->head == nullptr) {
                continue;
            }
            std::fprintf(out, "%sc%d/l%d:", any ? "; " : "", node->number, level->number);
            print_ids(out, level->fifo->head);
            any = true;
        }
    }
    if (!any) {
        std::fputs("—", out);
    }
}

}  // namespace

std::int32_t write_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    std::fputs(
        "| tick | job offered | its class and level | offer | served | state after | "
        "queued after the tick |\n|---|---|---|---|---|---|---|\n",
        out);
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        std::fprintf(out, "| %d | job %d, ", tick.number, tick.offered->id);
        if (put_straight(scenario, tick.offered)) {
            std::fputs("put straight", out);
        } else {
            std::fprintf(out, "kind %d", tick.offered->kind);
        }
        std::fprintf(out, " | (%d, %d) | %s | ", tick.place.class_number, tick.place.level,
                     tick.accepted ? "accepted" : "refused");
        print_served(out, tick);
        std::fprintf(out, " | (%d, %d) | ", last_class, last_level);
        print_queues(out, *hierarchy);
        std::fputs(" |\n", out);
    });
}

}  // namespace mlq
