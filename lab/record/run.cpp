/*
 * Plays a scenario once into a Run, then answers what a queue held at a given tick from that
 * record. record_run passes its ticks to one lambda, fed either by the driver's play_scenario or
 * by its own loop of offer, rule_dispatch and finish. The lambda appends accepted jobs to their
 * queue's list and marks them when served, so ids and service ticks both rise along a list. The
 * two queue views rely on that order, since they find their stretch by binary search.
 */
#include "lab/record/run.hpp"

#include <algorithm>
#include <string_view>

namespace mlq {

bool has_queue(Place place, std::int32_t level_count) {
    return place.class_number >= 1 && place.class_number <= class_count && place.level >= 1 &&
           place.level <= level_count;
}

// Levels vary fastest, and both numbers count from 1. With 4 levels, class 2 level 3 is (2 - 1) *
// 4 + (3 - 1) = 6, and queue_place turns 6 back into 6 / 4 + 1 = 2 and 6 % 4 + 1 = 3.
std::size_t queue_index(Place place, std::int32_t level_count) {
    return static_cast<std::size_t>(place.class_number - 1) *
               static_cast<std::size_t>(level_count) +
           static_cast<std::size_t>(place.level - 1);
}

Place queue_place(std::size_t index, std::int32_t level_count) {
    const auto levels = static_cast<std::size_t>(level_count);
    return Place{static_cast<std::int32_t>(index / levels) + 1,
                 static_cast<std::int32_t>(index % levels) + 1};
}

// Gives -1 for a run that recorded no tick.
std::int32_t last_tick(const Run& run) {
    return static_cast<std::int32_t>(run.ticks.size()) - 1;
}

std::int32_t record_run(const Scenario& scenario, Run* run, ClassNode** hierarchy, Rule rule) {
    run->scenario = scenario;
    run->rule = rule;
    run->ticks.clear();
    run->ticks.reserve(static_cast<std::size_t>(scenario.tick_count));
    const std::int32_t levels = scenario.level_count;
    run->queues.assign(static_cast<std::size_t>(class_count) * static_cast<std::size_t>(levels),
                       {});
    // The next job each queue hands out: the oldest not yet taken.
    std::vector<std::size_t> oldest(run->queues.size(), 0);
    // The item of the list that the tick's job is made from, kept in step with the ticks.
    std::int32_t item = 0;
    // Must see each tick once and in order, after its service and before finish_tick: it reads ids
    // through the tick's job pointers and moves `oldest` and `item` on.
    const auto keep = [&](const Tick& tick, Place memory_after, std::int32_t searched_above) {
        std::int32_t fill = 0;
        if (has_queue(tick.place, levels)) {
            const std::size_t index = queue_index(tick.place, levels);
            std::vector<QueuedJob>& queue = run->queues[index];
            // What the queue held at the offer: all it took before, less those taken before.
            fill = static_cast<std::int32_t>(queue.size() - oldest[index]);
            // This comes after `fill` is read and before the service is marked: a job offered to
            // an empty queue can be served in the same tick, and its entry must be there by then.
            if (tick.accepted) {
                queue.push_back(QueuedJob{tick.offered->id, never_taken});
            }
        }
        const bool served = tick.served != nullptr;
        if (served) {
            const std::size_t index = queue_index(tick.served_place, levels);
            // Service takes a queue's head, so the entry to mark is the first not yet taken. With
            // ids 0 and 4 listed and none taken, a service at tick 5 marks job 0 and moves the
            // index to 1, which leaves a fill of 2 - 1 = 1.
            run->queues[index][oldest[index]++].taken = tick.number;
        }
        // The values match TickRecord's fields by position, so the two orders must change
        // together.
        run->ticks.push_back(TickRecord{
            tick.number,
            tick.offered->kind,
            tick.place,
            fill,
            served ? tick.served->id : -1,
            served ? tick.served_place : Place{0, 0},
            tick.memory_before,
            memory_after,
            served ? searched_above : 0,
            scenario.jobs[item].class_number != 0,
            tick.accepted,
            tick.dispatched,
            tick.new_turn,
            tick.refusal,
            tick.level_rule,
            rule,
        });
        // With 3 jobs in the list, ticks 0 to 4 use items 0, 1, 2, 0, 1.
        item = item + 1 == scenario.job_count ? 0 : item + 1;
    };
    if (rule == Rule::reset) {
        return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
            keep(tick, Place{last_class, last_level}, tick.new_turn ? 1 : tick.memory_before.level);
        });
    }
    // The other rules serve by their own memory; the library's dispatcher state is not theirs.
    *hierarchy = classes_build(levels, scenario.capacity);
    if (*hierarchy == nullptr) {
        return -1;
    }
    RuleMemory memory = fresh_memory();
    for (std::int32_t number = 0; number < scenario.tick_count; ++number) {
        Tick tick{};
        if (offer_tick(*hierarchy, scenario, number, &tick) != 0) {
            return -1;
        }
        tick.memory_before = memory.last;
        RuleChoice choice{nullptr, Place{0, 0}, 0, LevelRule::none};
        if (tick.dispatched) {
            choice = rule_dispatch(rule, *hierarchy, memory);
        }
        tick.served = choice.job;
        tick.served_place = choice.place;
        tick.level_rule = choice.level_rule;
        keep(tick, memory.last, choice.memory);
        finish_tick(&tick);
    }
    return 0;
}

// With entries (id 0, taken 2), (id 1, taken 5) and (id 4, never taken), tick 3 drops job 0 as
// served and stops before job 4 as not yet offered, leaving job 1. The span points into `run`, so
// it is good only while those lists stay unchanged.
std::span<const QueuedJob> queue_after_tick(const Run& run, Place place, std::int32_t tick) {
    if (!has_queue(place, run.scenario.level_count)) {
        return {};
    }
    const std::vector<QueuedJob>& jobs = run.queues[queue_index(place, run.scenario.level_count)];
    // Both the ticks that put the jobs and those that took them rise along the list.
    const auto begin = std::partition_point(
        jobs.begin(), jobs.end(), [tick](const QueuedJob& job) { return job.taken <= tick; });
    const auto end = std::partition_point(begin, jobs.end(),
                                          [tick](const QueuedJob& job) { return job.id <= tick; });
    return {begin, end};
}

// For the same entries, tick 2 gives jobs 0 and 1 here, but only job 1 in queue_after_tick.
std::span<const QueuedJob> queue_after_offer(const Run& run, Place place, std::int32_t tick) {
    if (!has_queue(place, run.scenario.level_count)) {
        return {};
    }
    const std::vector<QueuedJob>& jobs = run.queues[queue_index(place, run.scenario.level_count)];
    // The job that this tick's service takes is still there.
    const auto begin = std::partition_point(
        jobs.begin(), jobs.end(), [tick](const QueuedJob& job) { return job.taken < tick; });
    const auto end = std::partition_point(begin, jobs.end(),
                                          [tick](const QueuedJob& job) { return job.id <= tick; });
    return {begin, end};
}

std::string job_list_text(const Scenario& scenario, std::size_t limit) {
    std::vector<std::string> items;
    std::size_t whole = 0;
    for (std::int32_t index = 0; index < scenario.job_count; ++index) {
        const JobSpec& item = scenario.jobs[index];
        std::string& text = items.emplace_back(index == 0 ? "" : ",");
        if (item.class_number != 0) {
            text.append(std::to_string(item.class_number)).append(":");
            text.append(std::to_string(item.level));
        } else {
            text.append(std::to_string(item.kind));
        }
        whole += text.size();
    }
    // Cut only when it does not fit whole, after the last item that leaves room for "…".
    const std::string_view ellipsis = "…";
    std::string text;
    for (const std::string& item : items) {
        // The ellipsis is 3 bytes long. For "1,2,3,4" and a limit of 6, "1,2" leaves just enough
        // room, while ",3" would need 3 + 2 + 3 = 8, so the result is "1,2…".
        if (whole > limit && text.size() + item.size() + ellipsis.size() > limit) {
            // Only an empty text can lack the room here, when `limit` is smaller than the
            // ellipsis; the result is then empty.
            return text.size() + ellipsis.size() <= limit ? text + std::string(ellipsis) : text;
        }
        text += item;
    }
    return text;
}

}  // namespace mlq
