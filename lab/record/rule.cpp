#include "lab/record/rule.hpp"

#include <algorithm>

namespace mlq {

namespace {

bool level_holds_job(const LevelNode* level) {
    return level->fifo != nullptr && level->fifo->head != nullptr;
}

bool class_holds_job(const ClassNode* node) {
    for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
        if (level_holds_job(level)) {
            return true;
        }
    }
    return false;
}

// The lowest level that holds a job, or nullptr.
LevelNode* lowest_level(LevelNode* levels) {
    LevelNode* level = levels;
    while (level != nullptr && !level_holds_job(level)) {
        level = level->next;
    }
    return level;
}

// The lowest level above `memory` that holds a job, or, when none above it does, the lowest
// that does; `level_rule` says which.
LevelNode* round_robin(LevelNode* levels, std::int32_t memory, LevelRule& level_rule) {
    for (LevelNode* level = levels; level != nullptr; level = level->next) {
        if (level->number > memory && level_holds_job(level)) {
            level_rule = LevelRule::above;
            return level;
        }
    }
    level_rule = LevelRule::wrapped;
    return lowest_level(levels);
}

// The level whose oldest job has waited longest. A job's id is the tick that offered it, so
// the one that came first has the lowest.
LevelNode* oldest_level(LevelNode* levels) {
    LevelNode* oldest = nullptr;
    for (LevelNode* level = levels; level != nullptr; level = level->next) {
        if (level_holds_job(level) &&
            (oldest == nullptr || level->fifo->head->job->id < oldest->fifo->head->job->id)) {
            oldest = level;
        }
    }
    return oldest;
}

}  // namespace

std::string_view rule_name(Rule rule) {
    const auto* found = std::find_if(rule_names.begin(), rule_names.end(),
                                     [rule](const auto& entry) { return entry.second == rule; });
    return found->first;
}

std::optional<Rule> rule_named(std::string_view name) {
    for (const auto& [each, rule] : rule_names) {
        if (each == name) {
            return rule;
        }
    }
    return std::nullopt;
}

RuleMemory fresh_memory() {
    RuleMemory memory{Place{1, 1}, {}};
    memory.levels.fill(1);
    return memory;
}

RuleChoice rule_dispatch(Rule rule, ClassNode* hierarchy, RuleMemory& memory) {
    RuleChoice choice{nullptr, Place{0, 0}, 0, LevelRule::none};
    ClassNode* served = hierarchy;
    while (served != nullptr && !class_holds_job(served)) {
        served = served->next;
    }
    if (served == nullptr) {
        return choice;
    }
    LevelNode* level = nullptr;
    std::int32_t& own = memory.levels[static_cast<std::size_t>(served->number - 1)];
    switch (rule) {
        case Rule::per_class:
            choice.memory = own;
            level = round_robin(served->levels, own, choice.level_rule);
            break;
        case Rule::oldest:
            level = oldest_level(served->levels);
            break;
        case Rule::lowest:
        case Rule::reset:
            level = lowest_level(served->levels);
            break;
    }
    if (level == nullptr) {
        return choice;  // a class that holds a job has a level that does
    }
    choice.place = Place{served->number, level->number};
    choice.job = fifo_take(level->fifo);
    own = level->number;
    memory.last = choice.place;
    return choice;
}

}  // namespace mlq
