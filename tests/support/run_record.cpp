/*
 * Replays a scenario and copies, in the callback run for each tick, the ids and queue contents
 * into plain records that outlast the hierarchy.
 */
#include "tests/support/run_record.hpp"

#include "sim/scenario.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/teardown.hpp"

namespace mlq_doc {

namespace {

std::vector<QueueRecord> queues_of(const mlq::ClassNode* classes) {
    std::vector<QueueRecord> queues;
    mlq::for_each_queue(classes, [&](mlq::Place place, const mlq::Fifo* fifo) {
        QueueRecord& queue = queues.emplace_back(QueueRecord{place.class_number, place.level, {}});
        for (const mlq::Job* job : mlq_ref::queued(fifo)) {
            queue.jobs.push_back(job->id);
        }
    });
    return queues;
}

}  // namespace

std::vector<TickRecord> record(const mlq::Scenario& scenario) {
    std::vector<TickRecord> ticks;
    mlq::ClassNode* hierarchy = nullptr;
    // The lambda captures hierarchy by reference, so each tick reads its current value, not the
    // null it holds here.
    const std::int32_t status =
        mlq::play_scenario(scenario, &hierarchy, [&](const mlq::Tick& tick) {
            ticks.push_back({tick.number, tick.offered->id, tick.offered->kind,
                             tick.place.class_number, tick.place.level, tick.accepted,
                             tick.dispatched, tick.served == nullptr ? -1 : tick.served->id,
                             mlq::last_class, mlq::last_level, queues_of(hierarchy)});
        });
    // Released before the status is looked at, so a failed run gives its records back too.
    mlq_ref::release_run(hierarchy);
    if (status != 0) {
        ticks.clear();
    }
    return ticks;
}

std::string served_text(const TickRecord& tick) {
    // Tested first, because served is -1 whenever no job was handed out, asked for or not; an id
    // of 0 still counts as a job.
    if (!tick.dispatched) {
        return "—";
    }
    return tick.served < 0 ? "none" : "job " + std::to_string(tick.served);
}

}  // namespace mlq_doc
