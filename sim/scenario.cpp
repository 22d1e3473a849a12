#include "sim/scenario.hpp"

#include <array>
#include <cstdlib>
#include <new>

namespace mlq {

namespace {

constexpr std::array<JobSpec, 3> fixed_jobs{{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}};

const JobSpec& item_of(const Scenario& scenario, std::int32_t id) {
    return scenario.jobs[id % scenario.job_count];
}

bool is_straight(const JobSpec& item) {
    return item.class_number != 0;
}

// Whether `fifo` holds `count` jobs or more; never for a negative count. Walks at most `count`
// links, so a refusal costs no more than the queue it was refused by.
bool holds_at_least(const Fifo* fifo, std::int32_t count) {
    if (count < 0) {
        return false;
    }
    std::int32_t seen = 0;
    for (const FifoNode* link = fifo->head; link != nullptr && seen < count; link = link->next) {
        ++seen;
    }
    return seen == count;
}

// Why a put to `place` was refused. A level below 1 is what a kind without a route is given.
Refusal refusal_at(ClassNode* hierarchy, Place place) {
    if (place.level < 1 || levels_of(hierarchy, place.class_number) == nullptr) {
        return Refusal::no_route;
    }
    const Fifo* fifo = fifo_at(hierarchy, place);
    if (fifo == nullptr) {
        return Refusal::no_such_level;
    }
    return holds_at_least(fifo, fifo->capacity) ? Refusal::full : Refusal::no_memory;
}

// The step of the rule that chose `served` from the memory `before`: on a new turn the memory
// is level 1, and a level at or below the memory's was reached only by going round.
LevelRule level_rule_of(Place before, Place served, bool new_turn) {
    const std::int32_t memory = new_turn ? 1 : before.level;
    return served.level > memory ? LevelRule::above : LevelRule::wrapped;
}

}  // namespace

const Scenario fixed_run{
    4, 3, 30, 2, fixed_jobs.data(), static_cast<std::int32_t>(fixed_jobs.size())};

bool put_straight(const Scenario& scenario, const Job* job) {
    return is_straight(item_of(scenario, job->id));
}

LevelNode* levels_of(ClassNode* hierarchy, std::int32_t class_number) {
    for (ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        if (node->number == class_number) {
            return node->levels;
        }
    }
    return nullptr;
}

Fifo* fifo_at(ClassNode* hierarchy, Place place) {
    for (LevelNode* level = levels_of(hierarchy, place.class_number); level != nullptr;
         level = level->next) {
        if (level->number == place.level) {
            return level->fifo;
        }
    }
    return nullptr;
}

std::int32_t queued_count(const Fifo* fifo) {
    std::int32_t count = 0;
    for_each_queued(fifo, [&count](const Job*) { ++count; });
    return count;
}

Place place_of(const Scenario& scenario, const Job* job) {
    const JobSpec& item = item_of(scenario, job->id);
    if (is_straight(item)) {
        return Place{item.class_number, item.level};
    }
    return Place{job_class(job), job_priority(job)};
}

std::int32_t offer_tick(ClassNode* hierarchy, const Scenario& scenario, std::int32_t number,
                        Tick* tick) {
    const JobSpec& item = item_of(scenario, number);
    // Jobs are plain records from std::malloc, as the library makes its own, so that the driver
    // needs nothing of the C++ runtime either.
    void* memory = std::malloc(sizeof(Job));
    if (memory == nullptr) {
        return -1;
    }
    Job* job = new (memory) Job{number, item.kind};
    tick->number = number;
    tick->offered = job;
    tick->place = place_of(scenario, job);
    const std::int32_t status = is_straight(item) ? fifo_put(fifo_at(hierarchy, tick->place), job)
                                                  : classes_put(hierarchy, job);
    tick->accepted = status == 0;
    tick->refusal = tick->accepted ? Refusal::none : refusal_at(hierarchy, tick->place);
    tick->dispatched = number % scenario.serve_every == 0;
    tick->memory_before = Place{last_class, last_level};
    tick->served = nullptr;
    tick->served_place = Place{0, 0};
    tick->new_turn = false;
    tick->level_rule = LevelRule::none;
    return 0;
}

std::int32_t play_tick(ClassNode* hierarchy, const Scenario& scenario, std::int32_t number,
                       Tick* tick) {
    if (offer_tick(hierarchy, scenario, number, tick) != 0) {
        return -1;
    }
    tick->served = tick->dispatched ? classes_dispatch(hierarchy) : nullptr;
    if (tick->served != nullptr) {
        tick->served_place = place_of(scenario, tick->served);
        tick->new_turn = tick->served_place.class_number != tick->memory_before.class_number;
        tick->level_rule = level_rule_of(tick->memory_before, tick->served_place, tick->new_turn);
    }
    return 0;
}

void finish_tick(Tick* tick) {
    if (!tick->accepted) {
        std::free(tick->offered);  // refused: the hierarchy did not keep it
    }
    tick->offered = nullptr;
    std::free(tick->served);
    tick->served = nullptr;
}

void empty_queues(ClassNode* hierarchy) {
    for (ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        while (Job* job = levels_take(node->levels)) {
            std::free(job);
        }
    }
}

}  // namespace mlq
