/*
 * Plays the run on a hierarchy built by the library and keeps what happened as plain numbers. Each
 * tick offers a job, on even ticks asks for one back, then copies the ids in every queue, so the
 * records stay usable once the hierarchy and the jobs are gone. jobs_of turns the ticks around
 * into one record per job.
 */
#include "run_record.hpp"

#include <mlq/tiers.hpp>

#include "contents.hpp"
#include "teardown.hpp"

namespace mlq_ref {

namespace {

std::vector<QueueRecord> queues_of(const mlq::ClassNode* classes) {
    std::vector<QueueRecord> queues;
    for (const mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        for (const mlq::LevelNode* at = node->levels; at != nullptr; at = at->next) {
            QueueRecord& queue = queues.emplace_back(QueueRecord{node->number, at->number, {}});
            for (const mlq::Job* job : queued(at->fifo)) {
                queue.jobs.push_back(job->id);
            }
        }
    }
    return queues;
}

}  // namespace

std::vector<TickRecord> record_run() {
    const ClassesPtr classes{mlq::classes_build(run_level_count, run_capacity)};
    if (classes == nullptr) {
        return {};
    }
    mlq::last_class = 1;
    mlq::last_level = 1;
    // The hierarchy holds the jobs by reference, so they stay where they are for the whole run.
    std::vector<mlq::Job> jobs;
    // One job is added per tick, so this reserve keeps the vector from ever growing and moving its
    // elements. With less room, the pointers already queued would dangle.
    jobs.reserve(run_tick_count);
    std::vector<TickRecord> ticks;
    ticks.reserve(run_tick_count);
    for (std::int32_t tick = 0; tick < run_tick_count; ++tick) {
        mlq::Job* job = &jobs.emplace_back(mlq::Job{tick, tick % 3 + 1});
        const bool accepted = mlq::classes_put(classes.get(), job) == 0;
        const bool dispatched = tick % 2 == 0;
        const mlq::Job* served = dispatched ? mlq::classes_dispatch(classes.get()) : nullptr;
        ticks.push_back({tick, job->id, job->kind, mlq::job_class(job), mlq::job_priority(job),
                         accepted, dispatched, served == nullptr ? -1 : served->id, mlq::last_class,
                         mlq::last_level, queues_of(classes.get())});
    }
    return ticks;
}

std::string served_text(const TickRecord& tick) {
    if (!tick.dispatched) {
        return "—";
    }
    return tick.served < 0 ? "none" : "job " + std::to_string(tick.served);
}

std::vector<JobRecord> jobs_of(const std::vector<TickRecord>& ticks) {
    std::vector<JobRecord> jobs;
    for (const TickRecord& tick : ticks) {
        jobs.push_back({tick.job, tick.class_number, tick.level, tick.tick, tick.accepted, -1});
        // The job served may be the one just offered, so it is looked for once that is in.
        if (tick.served < 0) {
            continue;
        }
        // Ids are tick numbers and so unique: at most one record matches. Job 0 can be served on
        // tick 0 itself, which makes its wait 0 and not -1.
        for (JobRecord& job : jobs) {
            if (job.id == tick.served) {
                job.served = tick.tick;
            }
        }
    }
    return jobs;
}

}  // namespace mlq_ref
