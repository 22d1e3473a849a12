#pragma once

#include <cstdint>

namespace mlq {

// One unit of work. The queues hold it by reference and never copy, change or release it;
// whoever makes a Job owns it.
struct Job {
    std::int32_t id;    // sequence number, shown in reports
    std::int32_t kind;  // kind code; job_class and job_priority derive the route from it
};

}  // namespace mlq
