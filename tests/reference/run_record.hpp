#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mlq_ref {

// The sizes of mlqsim's run: four classes of this many levels, every level a queue of at most
// this many jobs, played for this many ticks.
constexpr std::int32_t run_level_count = 3;
constexpr std::int32_t run_capacity = 4;
constexpr std::int32_t run_tick_count = 30;

// The jobs of one queue once a tick is over, oldest first.
struct QueueRecord {
    std::int32_t class_number;
    std::int32_t level;
    std::vector<std::int32_t> jobs;  // ids
};

// What one tick of the run did.
struct TickRecord {
    std::int32_t tick;
    std::int32_t job;           // the id of the job offered, which is the tick's number
    std::int32_t kind;          // its kind
    std::int32_t class_number;  // the class and level its kind routes it to
    std::int32_t level;
    bool accepted;            // whether the hierarchy took it
    bool dispatched;          // whether the tick asked the dispatcher for a job
    std::int32_t served;      // the id of the job handed out, or -1 when none was
    std::int32_t last_class;  // the dispatcher state once the tick is over
    std::int32_t last_level;
    std::vector<QueueRecord> queues;  // every queue of the hierarchy, in class and level order
};

// Plays mlqsim's run through the library and records every tick: tick t offers job t of kind
// t % 3 + 1, and every even tick then asks the dispatcher for one job. Sets the dispatcher
// state to (1, 1) first, as a fresh process has it. Returns the ticks in order, or nothing
// when memory ran out.
std::vector<TickRecord> record_run();

// The job that `tick` served as the documents write it: "job 8", "none" when the dispatcher had
// no job to hand out, or a dash on a tick that did not ask for one.
std::string served_text(const TickRecord& tick);

// One job of a recorded run, from its offer to its service.
struct JobRecord {
    std::int32_t id;
    std::int32_t class_number;
    std::int32_t level;
    std::int32_t offered;  // the tick it was offered
    bool accepted;
    std::int32_t served;  // the tick it was served, or -1 when it was refused or is still queued
};

// The jobs offered in `ticks`, in the order they were offered.
std::vector<JobRecord> jobs_of(const std::vector<TickRecord>& ticks);

}  // namespace mlq_ref
