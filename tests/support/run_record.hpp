#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/scenario.hpp"

namespace mlq_doc {

// The jobs of one queue once a tick is over, oldest first.
struct QueueRecord {
    std::int32_t class_number;
    std::int32_t level;
    std::vector<std::int32_t> jobs;  // ids
};

// What one tick of a run did.
struct TickRecord {
    std::int32_t tick;
    std::int32_t job;           // the id of the job offered, which is the tick's number
    std::int32_t kind;          // its kind
    std::int32_t class_number;  // the class and level it was sent to
    std::int32_t level;
    bool accepted;            // whether the hierarchy took it
    bool dispatched;          // whether the tick asked the dispatcher for a job
    std::int32_t served;      // the id of the job handed out, or -1 when none was
    std::int32_t last_class;  // the dispatcher state once the tick is over
    std::int32_t last_level;
    std::vector<QueueRecord> queues;  // every queue of the hierarchy, in class and level order
};

// Plays `scenario` through the driver's own loop, as mlqlab does, and records every tick; the
// hierarchy is released again. Returns the ticks in order, or nothing when memory ran out.
std::vector<TickRecord> record(const mlq::Scenario& scenario);

// The job that `tick` served as the tick table writes it: "job 8", "none" when the dispatcher had
// no job to hand out, or a dash on a tick that did not ask for one.
std::string served_text(const TickRecord& tick);

}  // namespace mlq_doc
