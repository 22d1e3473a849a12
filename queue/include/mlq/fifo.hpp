#pragma once

#include <cstdint>

#include "export.hpp"

namespace mlq {

struct Job;  // carried by reference only; the queue never looks inside

// One link of a queue. Owned by its Fifo; does not own the job.
struct FifoNode {
    Job* job;
    FifoNode* next;  // nullptr for the newest job
};

// A bounded first-in first-out queue of job references. It keeps neither a length nor a tail:
// both are found by walking from head.
struct Fifo {
    FifoNode* head;         // the oldest job's link, nullptr when empty
    std::int32_t capacity;  // a put is refused when the length equals this; a negative
                            // capacity is therefore never reached
};

// Makes an empty queue with the given capacity. Returns nullptr when memory is exhausted.
MLQ_API Fifo* fifo_create(std::int32_t capacity);

// Appends `job` as the newest entry. Returns 0 when it was appended; -1 when the queue is full,
// when `fifo` is nullptr, or when no link could be allocated. On -1 the queue is unchanged and
// the job stays with the caller. `job` must not be nullptr: a null entry could not be told
// apart from an empty queue when it is taken.
MLQ_API std::int32_t fifo_put(Fifo* fifo, Job* job);

// Removes the oldest entry, releases its link and returns its job. Returns nullptr when the
// queue is empty or `fifo` is nullptr.
MLQ_API Job* fifo_take(Fifo* fifo);

}  // namespace mlq
