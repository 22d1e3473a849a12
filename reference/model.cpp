/*
 * Jobs enter through put, directly or by way of route, and leave through dispatch or take_first.
 * put gives each stored job a stamp from a running counter, and both ways out erase it; the stamps
 * are read only under Rule::oldest_job. dispatch finds the class, lets choose pick the level
 * without altering any state, and then updates both kinds of memory whatever the rule is.
 */
#include "reference/model.hpp"

#include <algorithm>
#include <cstddef>

namespace mlq_ref {

namespace {

// Turns a 1-based number into a subscript. A 0 would wrap to the largest std::size_t, so callers
// must pass numbers of at least 1.
std::size_t index(std::int32_t number) {
    return static_cast<std::size_t>(number - 1);
}

}  // namespace

Model::Model(std::int32_t level_count, std::int32_t capacity, std::int32_t last_class,
             std::int32_t last_level, Rule rule)
    : level_count_(std::max(level_count, 0)),
      capacity_(capacity),
      last_class_(last_class),
      last_level_(last_level),
      queues_(class_count,
              std::vector<std::deque<const mlq::Job*>>(static_cast<std::size_t>(level_count_))),
      rule_(rule),
      class_memory_(class_count, 1) {}

std::int32_t Model::put(std::int32_t class_number, std::int32_t level, const mlq::Job* job) {
    // Recorded before the checks, so that a refused put still tells where it was aimed.
    last_aim_ = Aim{class_number, level, 0};
    if (class_number < 1 || class_number > class_count || level < 1) {
        last_refusal_ = Refused::no_route;
        return -1;
    }
    if (level > level_count_) {
        last_refusal_ = Refused::no_level;
        return -1;
    }
    auto& queue = queues_[index(class_number)][index(level)];
    last_aim_.held = static_cast<std::int32_t>(queue.size());
    // Tested for equality: capacity 0 refuses the first job, while -1 matches no size and leaves
    // the queue unbounded.
    if (static_cast<std::int64_t>(queue.size()) == capacity_) {
        last_refusal_ = Refused::queue_full;
        return -1;
    }
    queue.push_back(job);
    // The stamp is keyed by the job's address, so a job must not be queued twice at once: the
    // second put would overwrite its stamp, and the first removal would erase it for both entries.
    stored_at_[job] = stores_++;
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
            last_aim_ = Aim{0, 0, 0};
            last_refusal_ = Refused::no_route;
            return -1;
    }
}

Model::Choice Model::choose(std::int32_t c) {
    const auto& levels = queues_[index(c)];
    const auto holds = [&](std::int32_t l) { return !levels[index(l)].empty(); };
    if (rule_ == Rule::lowest_level) {
        std::int32_t l = 1;
        // This loop has no bound of its own; it ends because dispatch calls choose only for a
        // class that holds a job.
        while (!holds(l)) {
            ++l;
        }
        return Choice{c, l, false, 0, false};
    }
    if (rule_ == Rule::oldest_job) {
        std::int32_t oldest = 0;
        for (std::int32_t l = 1; l <= level_count_; ++l) {
            if (holds(l) && (oldest == 0 || stored_at_.at(levels[index(l)].front()) <
                                                stored_at_.at(levels[index(oldest)].front()))) {
                oldest = l;
            }
        }
        return Choice{c, oldest, false, 0, false};
    }
    // Round robin: the first level above the memory that holds a job, else the first that does.
    bool class_changed = false;
    std::int32_t memory = class_memory_[index(c)];
    if (rule_ == Rule::shared_memory) {
        class_changed = last_class_ != c;
        memory = class_changed ? 1 : last_level_;
    }
    // With memory 2 and jobs in levels 1 and 2 only, the first pass finds nothing above 2, so
    // went_round is set and the second pass chooses level 1.
    std::int32_t chosen = 0;
    for (std::int32_t l = 1; l <= level_count_ && chosen == 0; ++l) {
        if (l > memory && holds(l)) {
            chosen = l;
        }
    }
    const bool went_round = chosen == 0;
    for (std::int32_t l = 1; l <= level_count_ && chosen == 0; ++l) {
        if (holds(l)) {
            chosen = l;
        }
    }
    return Choice{c, chosen, class_changed, memory, went_round};
}

const mlq::Job* Model::dispatch() {
    for (std::int32_t c = 1; c <= class_count; ++c) {
        auto& levels = queues_[index(c)];
        auto holds = [](const std::deque<const mlq::Job*>& q) { return !q.empty(); };
        if (std::none_of(levels.begin(), levels.end(), holds)) {
            continue;
        }
        last_choice_ = choose(c);
        const std::int32_t chosen = last_choice_.level;
        // The memories are written only after choose has run, since it compares last_class_ with
        // the class now served to detect a change.
        last_class_ = c;
        last_level_ = chosen;
        class_memory_[index(c)] = chosen;
        const mlq::Job* job = levels[index(chosen)].front();
        levels[index(chosen)].pop_front();
        stored_at_.erase(job);
        return job;
    }
    return nullptr;
}

// Leaves the dispatcher memory as it was, so a later round robin goes on from the last dispatch.
// The class number is not checked and must be 1 to 4.
const mlq::Job* Model::take_first(std::int32_t class_number) {
    for (auto& queue : queues_[index(class_number)]) {
        if (!queue.empty()) {
            const mlq::Job* job = queue.front();
            queue.pop_front();
            stored_at_.erase(job);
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
