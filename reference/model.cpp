/*
 * Plays puts and dispatches on rows of deques, keeping the dispatcher's memory in last_class_ and
 * last_level_. route turns a kind into a class and level for put; dispatch picks a queue, records
 * how in last_choice_ and moves the memory, which take_first leaves alone. The deques hold bare
 * pointers, and no job is freed here.
 */
#include "reference/model.hpp"

#include <algorithm>
#include <cstddef>

namespace mlq_ref {

namespace {

// Numbers start at 1. A 0 would wrap to a huge index, so the range must be checked before this is
// called.
std::size_t index(std::int32_t number) {
    return static_cast<std::size_t>(number - 1);
}

}  // namespace

// A negative level count becomes 0, since as a size it would be enormous. queues_ is sized from
// level_count_, which must therefore stay declared before it.
Model::Model(std::int32_t level_count, std::int32_t capacity, std::int32_t last_class,
             std::int32_t last_level)
    : level_count_(std::max(level_count, 0)),
      capacity_(capacity),
      last_class_(last_class),
      last_level_(last_level),
      queues_(class_count,
              std::vector<std::deque<const mlq::Job*>>(static_cast<std::size_t>(level_count_))) {}

std::int32_t Model::put(std::int32_t class_number, std::int32_t level, const mlq::Job* job) {
    if (class_number < 1 || class_number > class_count || level < 1) {
        last_refusal_ = Refused::no_route;
        return -1;
    }
    if (level > level_count_) {
        last_refusal_ = Refused::no_level;
        return -1;
    }
    auto& queue = queues_[index(class_number)][index(level)];
    // Compared as signed 64-bit values, so a negative capacity equals no size and the queue never
    // fills; a capacity of 0 refuses every job.
    if (static_cast<std::int64_t>(queue.size()) == capacity_) {
        last_refusal_ = Refused::queue_full;
        return -1;
    }
    queue.push_back(job);
    last_refusal_ = Refused::not_refused;
    return 0;
}

std::int32_t Model::route(const mlq::Job* job) {
    // kind -> (class, level); every other kind has no route.
    switch (job->kind) {
        case 0:
            return put(2, 2, job);
        case 1:
            return put(1, 1, job);
        case 2:
            return put(3, 2, job);
        case 3:
            return put(2, 1, job);
        default:
            last_refusal_ = Refused::no_route;
            return -1;
    }
}

const mlq::Job* Model::dispatch() {
    for (std::int32_t c = 1; c <= class_count; ++c) {
        auto& levels = queues_[index(c)];
        auto holds = [](const std::deque<const mlq::Job*>& q) { return !q.empty(); };
        if (std::none_of(levels.begin(), levels.end(), holds)) {
            continue;
        }
        const bool class_changed = last_class_ != c;
        if (class_changed) {
            last_class_ = c;
            last_level_ = 1;
        }
        // With jobs on levels 1 and 3 and a memory of 1, this search picks 3; the next dispatch
        // finds nothing above 3 and goes round to 1.
        std::int32_t chosen = 0;
        for (std::int32_t l = 1; l <= level_count_ && chosen == 0; ++l) {
            if (l > last_level_ && holds(levels[index(l)])) {
                chosen = l;
            }
        }
        // Must be read before the second search, which sets chosen too. That search cannot fail,
        // because the class is known to hold a job.
        const bool went_round = chosen == 0;
        for (std::int32_t l = 1; l <= level_count_ && chosen == 0; ++l) {
            if (holds(levels[index(l)])) {
                chosen = l;
            }
        }
        // Recorded before last_level_ is overwritten, so that it keeps the level the search
        // started above.
        last_choice_ = Choice{c, chosen, class_changed, last_level_, went_round};
        last_level_ = chosen;
        const mlq::Job* job = levels[index(chosen)].front();
        levels[index(chosen)].pop_front();
        return job;
    }
    return nullptr;
}

const mlq::Job* Model::take_first(std::int32_t class_number) {
    for (auto& queue : queues_[index(class_number)]) {
        if (!queue.empty()) {
            const mlq::Job* job = queue.front();
            queue.pop_front();
            return job;
        }
    }
    return nullptr;
}

const std::deque<const mlq::Job*>& Model::queue(std::int32_t class_number,
                                                std::int32_t level) const {
    return queues_[index(class_number)][index(level)];
}

}  // namespace mlq_ref
