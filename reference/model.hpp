#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include <mlq/job.hpp>

namespace mlq_ref {

// The hierarchy restated as plainly as possible, to check the library against: four classes,
// each a row of standard deques, with the dispatch rule written out from its description.
// It keeps its own copy of the dispatcher state.
class Model {
  public:
    // Why the last put or route refused its job.
    enum class Refused : std::uint8_t {
        not_refused,  // it was stored
        queue_full,   // its queue held `capacity` jobs already
        no_route,     // its kind is not in the routing table, or its class does not exist
        no_level,     // its level is beyond the level count
    };

    // How the last dispatch that handed out a job chose it.
    struct Choice {
        std::int32_t class_number;
        std::int32_t level;
        bool class_changed;   // the class differs from the one served before
        std::int32_t memory;  // the level the search started above: 1 after a change of class
        bool went_round;      // no level above `memory` held a job, so the search began again
        // Under the rules without round robin, class_changed and went_round are false and
        // memory is 0.
    };

    // How a dispatch chooses the level within the class it serves.
    enum class Rule : std::uint8_t {
        shared_memory,     // the library's: round robin from the one memory, which goes back to
                           // level 1 whenever the class served changes
        memory_per_class,  // round robin from the level that this class served last
        lowest_level,      // the lowest level that holds a job
        oldest_job,        // the level whose first job was stored earliest
    };

    Model(std::int32_t level_count, std::int32_t capacity, std::int32_t last_class,
          std::int32_t last_level, Rule rule = Rule::shared_memory);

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
    [[nodiscard]] Refused last_refusal() const {
        return last_refusal_;
    }
    // The queue that the last put or route aimed at, (0, 0) for a kind with no route, and the
    // jobs it held then (0 where there is no such queue).
    struct Aim {
        std::int32_t class_number;
        std::int32_t level;
        std::int32_t held;
    };
    [[nodiscard]] const Aim& last_aim() const {
        return last_aim_;
    }
    [[nodiscard]] Rule rule() const {
        return rule_;
    }
    // Meaningful once a dispatch has handed out a job.
    [[nodiscard]] const Choice& last_choice() const {
        return last_choice_;
    }
    // The jobs of one queue, oldest first; class and level are 1-based and must exist.
    [[nodiscard]] const std::deque<const mlq::Job*>& queue(std::int32_t class_number,
                                                           std::int32_t level) const;

  private:
    std::int32_t level_count_;
    std::int32_t capacity_;
    std::int32_t last_class_;
    std::int32_t last_level_;
    Refused last_refusal_ = Refused::not_refused;
    Choice last_choice_{};
    Aim last_aim_{};
    std::vector<std::vector<std::deque<const mlq::Job*>>> queues_;  // [class - 1][level - 1]
    Rule rule_;
    std::vector<std::int32_t> class_memory_;              // Rule::memory_per_class: [class - 1]
    std::map<const mlq::Job*, std::uint64_t> stored_at_;  // the order in which jobs were stored
    std::uint64_t stores_ = 0;

    // The level that the rule chooses in class `c`, which holds a job, and how.
    Choice choose(std::int32_t c);
};

}  // namespace mlq_ref
