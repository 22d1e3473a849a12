#pragma once

#include <memory>

#include <mlq/tiers.hpp>

namespace mlq_ref {

// The library has no teardown; tests and the fuzz target free what they built with these, so
// that a leak checker sees only real leaks. They free links, queues and nodes, never the jobs
// still queued, which belong to whoever made them.
struct ReleaseFifo {
    void operator()(mlq::Fifo* fifo) const;
};
struct ReleaseLevels {
    void operator()(mlq::LevelNode* levels) const;
};
struct ReleaseClasses {
    void operator()(mlq::ClassNode* classes) const;
};

using FifoPtr = std::unique_ptr<mlq::Fifo, ReleaseFifo>;
using LevelsPtr = std::unique_ptr<mlq::LevelNode, ReleaseLevels>;
using ClassesPtr = std::unique_ptr<mlq::ClassNode, ReleaseClasses>;

// Frees a hierarchy that a run of the driver filled, the jobs still queued in it included:
// the driver allocates each job on its own and leaves the queued ones to the hierarchy.
void release_run(mlq::ClassNode* classes);

}  // namespace mlq_ref
