#pragma once

#include <cstdint>

#include "export.hpp"
#include "fifo.hpp"
#include "job.hpp"

namespace mlq {

// The classes of every hierarchy, numbered 1 to class_count: classes_build makes this many.
constexpr std::int32_t class_count = 4;

// One priority level of a class: a queue of its own and its 1-based position in the list.
struct LevelNode {
    Fifo* fifo;           // owned
    std::int32_t number;  // the n-th level carries number n
    LevelNode* next;      // nullptr for the last level
};

// One class: its own list of priority levels and its 1-based position in the class list.
// A hierarchy is referred to by its first class.
struct ClassNode {
    LevelNode* levels;    // owned; nullptr when the class was built with no levels
    std::int32_t number;  // the n-th class carries number n
    ClassNode* next;      // nullptr for the last class
};

// The dispatcher's memory, shared by every hierarchy in the process: the number of the class
// served last and of the level served last within it. Both start at 1, change only when
// classes_dispatch hands out a job, and are never reset.
extern MLQ_API std::int32_t last_class;
extern MLQ_API std::int32_t last_level;

// The routing tables. By kind, class then level: 0 -> class 2, level 2; 1 -> class 1, level 1;
// 2 -> class 3, level 2; 3 -> class 2, level 1. Every other kind, 4 and negative ones
// included, gives 0, which names no class and no level.
// `job` must not be nullptr.
MLQ_API std::int32_t job_priority(const Job* job);
MLQ_API std::int32_t job_class(const Job* job);

// Makes a list of `level_count` levels numbered 1 to `level_count`, each an empty queue of
// the given capacity, and returns its first level. Returns nullptr, an empty list, when
// `level_count` is below 1, and also when memory runs out; nothing is left allocated then.
MLQ_API LevelNode* levels_build(std::int32_t level_count, std::int32_t capacity);

// Appends `job` to the queue of the level whose number is job_priority(job). Returns 0 when
// it was stored, -1 when there is no such level, its queue is full, or memory ran out. `job`
// must not be nullptr.
MLQ_API std::int32_t levels_put(LevelNode* levels, Job* job);

// Takes the oldest job of the first level, in list order, that holds one. Returns nullptr when
// every level is empty or the list is empty.
MLQ_API Job* levels_take(LevelNode* levels);

// Makes four classes numbered 1 to 4, whatever the arguments, each with a level list of its
// own made as levels_build(level_count, capacity) makes one. Returns the first class, or
// nullptr when memory runs out; nothing is left allocated then. With `level_count` below 1
// every class has an empty level list and refuses every put. There is no teardown.
MLQ_API ClassNode* classes_build(std::int32_t level_count, std::int32_t capacity);

// Routes `job` to class job_class(job) and, within it, to level job_priority(job). Returns 0
// when it was stored, -1 when it has no route, its queue is full, or memory ran out. The two
// refusals are not told apart. `job` must not be nullptr.
MLQ_API std::int32_t classes_put(ClassNode* classes, Job* job);

// Removes and returns the next job to leave. The first class, in list order, that holds a job
// is served; the others wait. Within it the levels are served round robin in rising number:
// after level L comes the lowest non-empty level above L, or else the lowest non-empty level.
// A change of class starts the round again from level 1, so that level 1 is served first only
// when it is the class's only non-empty level. Within a level the oldest job leaves first.
// Updates last_class and last_level to the job's class and level. Returns nullptr and changes
// nothing when the hierarchy holds no job.
MLQ_API Job* classes_dispatch(ClassNode* classes);

}  // namespace mlq
