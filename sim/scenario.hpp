#pragma once

// A scenario of the driver and its one tick loop, building and playing it, shared by mlqsim (its
// fixed run), mlqlab (a scenario given on its command line), the documents and the tests. Nothing
// here needs the C++ runtime library: a program built on it needs the C library alone.

#include <cstdint>

#include <mlq/tiers.hpp>

namespace mlq {

// One item of a scenario's list of jobs: a kind, which job_class and job_priority route, or a
// class and level into whose queue the job is put straight with fifo_put.
struct JobSpec {
    std::int32_t kind;          // the job's kind; -1 (no route) for a job put straight
    std::int32_t class_number;  // 0 for a routed job; else the class it is put into, 1 to 4
    std::int32_t level;         // 0 for a routed job; else the level, 1 to the level count
};

// What a run is made of. Tick t, from 0 to tick_count - 1, offers job t (id t) made from item
// t % job_count of `jobs`; every tick that is a multiple of serve_every then asks the dispatcher
// for one job.
struct Scenario {
    std::int32_t capacity;     // of every level's queue; a negative one is never full
    std::int32_t level_count;  // levels of each of the four classes, 1 or more
    std::int32_t tick_count;   // 1 or more
    std::int32_t serve_every;  // 1 or more
    const JobSpec* jobs;       // job_count items, 1 or more
    std::int32_t job_count;
};

// mlqsim's run: capacity 4, three levels, thirty ticks, a dispatch on every even tick, and the
// kinds 1, 2, 3 in turn.
extern const Scenario fixed_run;

// Whether `job` of `scenario` was made from an item put straight into a queue, rather than one
// routed by its kind. The job's id is the tick that offered it, which names its item.
bool put_straight(const Scenario& scenario, const Job* job);

// A class and a level, as the report and the documents name a queue.
struct Place {
    std::int32_t class_number;
    std::int32_t level;
};

// Where a job of `scenario` goes: the class and level of the item it was made from when it is
// put straight, else job_class(job) and job_priority(job), (0, 0) for a kind with no route.
// The job's id is the tick that offered it, which names its item.
Place place_of(const Scenario& scenario, const Job* job);

// The level list of class `class_number` of `hierarchy`, or nullptr when it has no such class.
LevelNode* levels_of(ClassNode* hierarchy, std::int32_t class_number);

// The queue of `place` in `hierarchy`, or nullptr when it has none there.
Fifo* fifo_at(ClassNode* hierarchy, Place place);

// The one walk of a hierarchy's queues: hands every queue of `hierarchy` to `visit`, in class
// and level order, as visit(Place{class, level}, fifo).
template <class Visit>
void for_each_queue(const ClassNode* hierarchy, Visit&& visit) {
    for (const ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
            visit(Place{node->number, level->number}, static_cast<const Fifo*>(level->fifo));
        }
    }
}

// Why an offered job was refused.
enum class Refusal : std::uint8_t {
    none,           // it was accepted
    full,           // its queue already held as many jobs as its capacity
    no_route,       // its kind names no class and level
    no_such_level,  // its route names a level beyond the scenario's level count
    no_memory,      // its queue had room, but no link could be allocated for it
};

// Which step of the dispatcher's rule chose the level of the served job, within its class and
// from the memory's level L (1 on a new turn): the lowest level above L that holds a job, or,
// when none above L holds one, the lowest level that does.
enum class LevelRule : std::uint8_t {
    none,     // nothing was served
    above,    // the lowest level above L that holds a job
    wrapped,  // none above L holds a job: round to the lowest that does
};

// Hands every job queued in `fifo` to `visit`, oldest first, as visit(job).
template <class Visit>
void for_each_queued(const Fifo* fifo, Visit&& visit) {
    for (const FifoNode* link = fifo->head; link != nullptr; link = link->next) {
        visit(static_cast<const Job*>(link->job));
    }
}

// The number of jobs queued in `fifo`.
std::int32_t queued_count(const Fifo* fifo);

// What one tick did, and why. The jobs belong to the tick until finish_tick releases them.
struct Tick {
    std::int32_t number;
    Job* offered;          // the job made on this tick
    Place place;           // where it was sent
    bool accepted;         // whether its queue took it
    Refusal refusal;       // why it was refused; Refusal::none when accepted
    bool dispatched;       // whether the tick asked the dispatcher for a job
    Place memory_before;   // the dispatcher state (last_class, last_level) before this tick
    Job* served;           // the job handed out, or nullptr
    Place served_place;    // where the served job was queued
    bool new_turn;         // whether the served class is another than memory_before's class,
                           // so that the memory went back to level 1 before the level was chosen
    LevelRule level_rule;  // the step that chose served_place.level; LevelRule::none when
                           // nothing was served
};

// The first half of play_tick: makes the job of tick `number` and offers it, filling `tick` as
// play_tick does but with nothing served, so that a caller may serve by a rule of its own.
// Returns 0, or -1 when the job could not be allocated; then nothing was offered.
std::int32_t offer_tick(ClassNode* hierarchy, const Scenario& scenario, std::int32_t number,
                        Tick* tick);

// Plays tick `number` of `scenario` on `hierarchy`: makes its job, offers it, and dispatches
// when the tick is a serving one, filling `tick` with what happened and why. Returns 0, or -1 when
// the job could not be allocated; then nothing was offered.
std::int32_t play_tick(ClassNode* hierarchy, const Scenario& scenario, std::int32_t number,
                       Tick* tick);

// Releases what the tick leaves with the driver: a refused job, and the served one. An accepted
// job that was not served stays in the hierarchy.
void finish_tick(Tick* tick);

// Takes every job still queued out of `hierarchy` and releases it, so that its queues are empty
// as a fresh build leaves them, for a scenario to be played on it again. The dispatcher state is
// left as it is.
void empty_queues(ClassNode* hierarchy);

// Plays every tick of `scenario` in order, handing each to `watch` (called as watch(tick), with
// the hierarchy as the tick left it) before its jobs are released. Returns 0, or -1 when a job
// could not be allocated; the ticks before it have been watched.
template <class Watch>
std::int32_t play(ClassNode* hierarchy, const Scenario& scenario, Watch&& watch) {
    for (std::int32_t number = 0; number < scenario.tick_count; ++number) {
        Tick tick{};
        if (play_tick(hierarchy, scenario, number, &tick) != 0) {
            return -1;
        }
        watch(static_cast<const Tick&>(tick));
        finish_tick(&tick);
    }
    return 0;
}

// Builds the hierarchy of `scenario` into `*hierarchy` (nullptr if that failed) and plays it
// through the loop above, handing each tick to `watch`, from the dispatcher state (1, 1) that a
// fresh process has, so that scenarios played one after another in one process do not disturb
// each other. Jobs still queued at the end stay in the hierarchy. Returns 0, or -1 when memory
// ran out.
template <class Watch>
std::int32_t play_scenario(const Scenario& scenario, ClassNode** hierarchy, Watch&& watch) {
    *hierarchy = classes_build(scenario.level_count, scenario.capacity);
    if (*hierarchy == nullptr) {
        return -1;
    }
    last_class = 1;
    last_level = 1;
    return play(*hierarchy, scenario, watch);
}

}  // namespace mlq
