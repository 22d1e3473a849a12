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

std::int32_t play_tick(ClassNode* hierarchy, const Scenario& scenario, std::int32_t number,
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
    tick->dispatched = number % scenario.serve_every == 0;
    tick->served = tick->dispatched ? classes_dispatch(hierarchy) : nullptr;
    tick->served_place = tick->served == nullptr ? Place{0, 0} : place_of(scenario, tick->served);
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

}  // namespace mlq
