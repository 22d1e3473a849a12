#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include <mlq/job.hpp>

namespace mlq_ref {

// The hierarchy restated as plainly as possible, to check the library against: four classes,
// each a row of standard deques, with the dispatch rule written out from its description.
// It keeps its own copy of the dispatcher state.
class Model {
  public:
    Model(std::int32_t level_count, std::int32_t capacity, std::int32_t last_class,
          std::int32_t last_level);

    static constexpr std::int32_t class_count = 4;

    // Stores `job` in the queue of the given class and level: 0, or -1 when there is no such
    // queue or it already holds `capacity` jobs.
    std::int32_t put(std::int32_t class_number, std::int32_t level, const mlq::Job* job);
    // Stores `job` where its kind sends it, as classes_put does.
    std::int32_t route(const mlq::Job* job);
    // The job that leaves next, or nullptr.
    const mlq::Job* dispatch();
    // The oldest job of the first non-empty level of one class, or nullptr.
    const mlq::Job* take_first(std::int32_t class_number);

    [[nodiscard]] std::int32_t level_count() const {
        return level_count_;
    }
    [[nodiscard]] std::int32_t capacity() const {
        return capacity_;
    }
    [[nodiscard]] std::int32_t last_class() const {
        return last_class_;
    }
    [[nodiscard]] std::int32_t last_level() const {
        return last_level_;
    }
    // The jobs of one queue, oldest first; class and level are 1-based and must exist.
    [[nodiscard]] const std::deque<const mlq::Job*>& queue(std::int32_t class_number,
                                                           std::int32_t level) const;

  private:
    std::int32_t level_count_;
    std::int32_t capacity_;
    std::int32_t last_class_;
    std::int32_t last_level_;
    std::vector<std::vector<std::deque<const mlq::Job*>>> queues_;  // [class - 1][level - 1]
};

}  // namespace mlq_ref
