#pragma once

#include <cstdint>
#include <vector>

#include <mlq/tiers.hpp>

namespace mlq_ref {

// The jobs queued in `fifo`, oldest first, read without changing it.
std::vector<const mlq::Job*> queued(const mlq::Fifo* fifo);

// The queue of level `level` of class `class_number`, or nullptr when there is no such level.
mlq::Fifo* fifo_at(mlq::ClassNode* classes, std::int32_t class_number, std::int32_t level);

// The level list of class `class_number`, or nullptr when there is no such class.
mlq::LevelNode* levels_of(mlq::ClassNode* classes, std::int32_t class_number);

}  // namespace mlq_ref
