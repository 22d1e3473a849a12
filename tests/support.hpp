#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fifo.hpp"
#include "tiers.hpp"

namespace mlq_test {

// The library has no teardown; tests free what they built with these, so that a leak checker
// sees only real leaks. They free links, queues and nodes, never the jobs still queued.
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

// The jobs queued in `fifo`, oldest first, read without changing it.
std::vector<const mlq::Job*> queued(const mlq::Fifo* fifo);

// The queue of level `level` of class `class_number`, or nullptr when there is no such level.
mlq::Fifo* fifo_at(mlq::ClassNode* classes, std::int32_t class_number, std::int32_t level);

// Sets the dispatcher state, which is process-wide and so must be set by every test that
// depends on it.
void set_dispatcher_state(std::int32_t class_number, std::int32_t level);

// Names each row of a parameterised table by its `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace mlq_test
