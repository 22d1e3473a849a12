#include <mlq/tiers.hpp>

#include <array>
#include <cstddef>

#include "queue/record.hpp"

namespace mlq {

std::int32_t last_class = 1;
std::int32_t last_level = 1;

namespace {

bool level_holds_job(const LevelNode* level) {
    return level->fifo->head != nullptr;
}

// The first level, in list order, that holds a job and whose number is above `floor`.
LevelNode* first_level_holding_job_above(LevelNode* levels, std::int32_t floor) {
    for (LevelNode* level = levels; level != nullptr; level = level->next) {
        if (level->number > floor && level_holds_job(level)) {
            return level;
        }
    }
    return nullptr;
}

// Level numbers start at 1, so a floor of 0 passes by none of them.
LevelNode* first_level_holding_job(LevelNode* levels) {
    return first_level_holding_job_above(levels, 0);
}

// Frees a level list whose queues are all empty, as it is while a build is still running.
void release_empty_levels(LevelNode* levels) {
    while (levels != nullptr) {
        LevelNode* next = levels->next;
        detail::release_record(levels->fifo);
        detail::release_record(levels);
        levels = next;
    }
}

void release_empty_classes(ClassNode* classes) {
    while (classes != nullptr) {
        ClassNode* next = classes->next;
        release_empty_levels(classes->levels);
        detail::release_record(classes);
        classes = next;
    }
}

// Where a kind sends a job: class, then level. A kind without a route gets (0, 0), which names
// no class and no level.
struct Route {
    std::int32_t class_number;
    std::int32_t level;
};

// The routes of kinds 0, 1, 2 and 3, in that order; every other kind has none.
constexpr std::array<Route, 4> routes{{{2, 2}, {1, 1}, {3, 2}, {2, 1}}};

Route route_of(const Job* job) {
    const std::int32_t kind = job->kind;
    if (kind < 0 || static_cast<std::size_t>(kind) >= routes.size()) {
        return Route{0, 0};
    }
    return routes[static_cast<std::size_t>(kind)];
}

}  // namespace

std::int32_t job_priority(const Job* job) {
    return route_of(job).level;
}

std::int32_t job_class(const Job* job) {
    return route_of(job).class_number;
}

LevelNode* levels_build(std::int32_t level_count, std::int32_t capacity) {
    LevelNode* first_fifo = nullptr;
    LevelNode* tmp = nullptr;
    for (std::int32_t i = 0; i < level_count; ++i) {
        auto* level = detail::make_record<LevelNode>(nullptr, i + 1, nullptr);
        if (level != nullptr) {
            level->fifo = fifo_create(capacity);
        }
        if (level == nullptr || level->fifo == nullptr) {
            detail::release_record(level);
            release_empty_levels(first_fifo);
            return nullptr;
        }
        if (first_fifo == nullptr) {
            first_fifo = level;
        } else {
            tmp->next = level;
        }
        tmp = level;
    }
    return first_fifo;
}

std::int32_t levels_put(LevelNode* levels, Job* job) {
    const std::int32_t priority = job_priority(job);
    for (LevelNode* level = levels; level != nullptr; level = level->next) {
        if (level->number == priority) {
            return fifo_put(level->fifo, job);
        }
    }
    return -1;
}

Job* levels_take(LevelNode* levels) {
    LevelNode* level = first_level_holding_job(levels);
    return level == nullptr ? nullptr : fifo_take(level->fifo);
}

ClassNode* classes_build(std::int32_t level_count, std::int32_t capacity) {
    // levels_build gives nullptr both for no levels and for no memory. With no levels asked
    // for, an empty level list is the expected result; otherwise it means memory ran out.
    const bool levels_asked_for = level_count >= 1;
    ClassNode* first_fifo = nullptr;
    ClassNode* tmp = nullptr;
    for (std::int32_t i = 0; i < class_count; ++i) {
        auto* node = detail::make_record<ClassNode>(nullptr, i + 1, nullptr);
        if (node != nullptr) {
            node->levels = levels_build(level_count, capacity);
        }
        if (node == nullptr || (levels_asked_for && node->levels == nullptr)) {
            detail::release_record(node);
            release_empty_classes(first_fifo);
            return nullptr;
        }
        if (first_fifo == nullptr) {
            first_fifo = node;
        } else {
            tmp->next = node;
        }
        tmp = node;
    }
    return first_fifo;
}

std::int32_t classes_put(ClassNode* classes, Job* job) {
    const std::int32_t number = job_class(job);
    for (ClassNode* node = classes; node != nullptr; node = node->next) {
        if (node->number == number) {
            return levels_put(node->levels, job);
        }
    }
    return -1;
}

Job* classes_dispatch(ClassNode* classes) {
    for (ClassNode* served = classes; served != nullptr; served = served->next) {
        LevelNode* lowest = first_level_holding_job(served->levels);
        if (lowest == nullptr) {
            continue;  // an empty class lets the next one be served
        }
        if (last_class != served->number) {
            last_class = served->number;
            last_level = 1;
        }
        LevelNode* level = first_level_holding_job_above(served->levels, last_level);
        if (level == nullptr) {
            level = lowest;  // the round wraps around
        }
        last_level = level->number;
        return fifo_take(level->fifo);
    }
    return nullptr;
}

}  // namespace mlq
