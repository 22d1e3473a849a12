#pragma once

// The rules by which a run may serve its jobs. All share the classes' strict order (the lowest
// class that holds a job is served), the queues, their capacity and their refusals; they differ
// only in how the served class's level is chosen. The first is the library's own dispatcher;
// the others are built on the library's public calls, taking the oldest job of the level they
// choose.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/scenario.hpp"

namespace mlq {

enum class Rule : std::uint8_t {
    reset,      // classes_dispatch: one memory of the last class and level served, which goes
                // back to level 1 whenever another class is served
    per_class,  // round robin as above, but each class keeps the level it served last
    lowest,     // the class's lowest level that holds a job, always
    oldest,     // the job of the class that has waited longest, whatever its level
};

// The rules as --rule names them, in the order --help lists them.
constexpr std::array<std::pair<std::string_view, Rule>, 4> rule_names{{
    {"reset", Rule::reset},
    {"per-class", Rule::per_class},
    {"lowest", Rule::lowest},
    {"oldest", Rule::oldest},
}};

// The name of `rule`, as --rule takes it.
std::string_view rule_name(Rule rule);

// The rule named `name`, or none.
std::optional<Rule> rule_named(std::string_view name);

// What a rule other than Rule::reset remembers between dispatches: the class and level served
// last ((1, 1) before any), and for Rule::per_class each class's own last level (1 before any).
struct RuleMemory {
    Place last;
    std::array<std::int32_t, class_count> levels;
};

// The memory of a fresh run.
RuleMemory fresh_memory();

// How a dispatch under a rule other than Rule::reset chose its job.
struct RuleChoice {
    Job* job;              // the job taken out of its queue, or nullptr when every queue is empty
    Place place;           // where it was queued
    std::int32_t memory;   // Rule::per_class: the class's level that the search began above
    LevelRule level_rule;  // Rule::per_class: the step that chose the level; else none
};

// Serves one job of `hierarchy` under `rule` (not Rule::reset), updating `memory`; nothing
// changes when the hierarchy holds no job.
RuleChoice rule_dispatch(Rule rule, ClassNode* hierarchy, RuleMemory& memory);

}  // namespace mlq
