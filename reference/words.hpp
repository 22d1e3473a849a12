#pragma once

#include <cstdint>
#include <string>

#include "reference/model.hpp"

namespace mlq_ref {

// What the model knows of one tick of a run: the offer it was given, and, when the tick asked
// for a job, what the dispatch found.
struct TickFacts {
    bool refused;
    Model::Refused refusal;
    Model::Aim aim;  // where the offer went, and what its queue held then
    bool dispatched;
    bool served;
    Model::Choice choice;     // when served
    std::int32_t last_class;  // the memory before the dispatch
    std::int32_t last_level;
};

// The reason of the tick in the words the tick table gives it, made from the rules as the
// model states them, for `model`'s rule and capacity.
std::string reason_words(const Model& model, const TickFacts& facts);

}  // namespace mlq_ref
