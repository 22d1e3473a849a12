#pragma once

// The record of a run: a scenario played once through the driver's tick loop, kept whole, so
// that every view (the tick table, the figures, the reasons, the picture's data, the terminal
// view) is a function of it and none plays the scenario again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lab/record/rule.hpp"
#include "sim/scenario.hpp"

namespace mlq {

// The tick at which a job still queued at the end is taken: never.
constexpr std::int32_t never_taken = INT32_MAX;

// One job that a queue took. Its id is the tick that offered it, so it is also the tick that
// put it there.
struct QueuedJob {
    std::int32_t id;
    std::int32_t taken;  // the tick that served it, or never_taken
};

// What one tick did, and why. (The flags come last, so that a long run's record packs tightly.)
struct TickRecord {
    std::int32_t number;  // the tick's, which is also the id of the job it offered
    std::int32_t kind;    // of the job offered; -1 for one put straight
    Place place;          // where it was sent; (0, 0) for a kind with no route
    std::int32_t fill;    // the jobs its queue held when it was offered; 0 where the run has no
                          // queue at its place
    std::int32_t served;  // the id of the job served, or -1
    Place served_place;   // where the served job was queued; (0, 0) when none was
    Place memory_before;  // the class and level served last before the tick ((1, 1) before
                          // any): under Rule::reset the dispatcher's (last_class, last_level)
    Place memory_after;   // and after it
    std::int32_t searched_above;  // the level that the search for the served level began above:
                                  // under Rule::reset 1 on a new turn, else memory_before's
                                  // level; under Rule::per_class the class's own last level;
                                  // 0 when nothing was served or the rule keeps no memory
    bool straight;                // whether it was put straight into its queue, rather than routed
    bool accepted;                // whether its queue took it
    bool dispatched;              // whether the tick asked the dispatcher for a job
    bool new_turn;         // whether the served class is another than memory_before's, so that
                           // the memory went back to level 1 before the level was chosen
    Refusal refusal;       // why it was refused; Refusal::none when accepted
    LevelRule level_rule;  // the step that chose served_place.level under a rule of round
                           // robin; LevelRule::none when nothing was served, or under a rule
                           // that keeps no memory
    Rule rule;             // the run's, so that a tick's reason is said from the tick alone
};

// A whole run. Each queue's jobs are kept once, in the order it took them; since a queue is
// first in, first out, what it held at any moment is one stretch of that list, so the memory kept
// grows with the ticks, not with the ticks times the queues.
struct Run {
    Scenario scenario{};                         // what was played; its jobs are the caller's
    Rule rule = Rule::reset;                     // the rule that served its jobs
    std::vector<TickRecord> ticks;               // one a tick, in order
    std::vector<std::vector<QueuedJob>> queues;  // class by class, level by level (queue_index)
};

// Builds the hierarchy of `scenario` into `*hierarchy` (nullptr if that failed), plays it under
// `rule` from the memory (1, 1) that a fresh process has, and keeps every tick in `run`. Jobs
// still queued at the end stay in the hierarchy, as in the driver. Returns 0, or -1 when memory
// ran out (the library could not be had, or a job could not); memory for the record itself runs
// out as operator new fails.
std::int32_t record_run(const Scenario& scenario, Run* run, ClassNode** hierarchy,
                        Rule rule = Rule::reset);

// Whether a run of `level_count` levels has a queue at `place`.
bool has_queue(Place place, std::int32_t level_count);

// The index in Run::queues of the queue at `place`, which has_queue must allow.
std::size_t queue_index(Place place, std::int32_t level_count);

// The place of the queue at `index` of Run::queues.
Place queue_place(std::size_t index, std::int32_t level_count);

// The last tick of `run`.
std::int32_t last_tick(const Run& run);

// The jobs that the queue at `place` held once tick `tick` was over, oldest first; none for a
// place that the run has no queue at.
std::span<const QueuedJob> queue_after_tick(const Run& run, Place place, std::int32_t tick);

// The jobs that it held after the offer of tick `tick`, before that tick's service.
std::span<const QueuedJob> queue_after_offer(const Run& run, Place place, std::int32_t tick);

// The list of jobs of `scenario` as --jobs takes it ("1,2,3", "1:3,0"), at most `limit` bytes;
// when it is longer, it is cut after a whole item and ends in "…", all within `limit`.
std::string job_list_text(const Scenario& scenario, std::size_t limit);

}  // namespace mlq
