/*
 * Turns the outcome of one tick into words, written into a ReasonText that the caller owns.
 * tick_reason clears that buffer and hands over to append_reason, which puts a refusal first and
 * then lets say_service choose between no dispatch, nothing served, and the class and level that
 * were served. service_reason takes the same path without the refusal. The views these two return
 * point into the buffer, so they hold only until it is next changed.
 */
#include "lab/reason.hpp"

namespace mlq {

namespace {

// Why this class: classes are served in strict order, so every class before it was empty.
void say_class(ReasonText& words, std::int32_t class_number) {
    switch (class_number) {
        case 1:
            words << "class 1 has jobs";
            break;
        case 2:
            words << "class 1 empty, so class 2";
            break;
        case 3:
            words << "classes 1 and 2 empty, so class 3";
            break;
        default:
            words << "classes 1 to " << class_number - 1 << " empty, so class " << class_number;
            break;
    }
}

// Why this level: the memory's level, then the step of the rule that chose.
void say_level(ReasonText& words, const Tick& tick) {
    const std::int32_t level = tick.served_place.level;
    if (tick.new_turn) {
        words << "new turn, memory back at level 1, ";
        // On a new turn the search starts above level 1, so wrapping round can only end at level 1
        // itself.
        if (tick.level_rule == LevelRule::wrapped) {
            words << "and level 1 is the only one with a job";
        } else {
            words << "so level " << level << ", the lowest above it with a job";
        }
        return;
    }
    // The memory from before the tick is what the rule started from: with memory 3 and served
    // level 1, the words are "memory at level 3, no job above it, so round to level 1".
    words << "memory at level " << tick.memory_before.level;
    if (tick.level_rule == LevelRule::wrapped) {
        words << ", no job above it, so round to level " << level;
    } else {
        words << ", so level " << level << ", the lowest above it with a job";
    }
}

void say_service(ReasonText& words, const Tick& tick) {
    // Tested before served, so that a tick without a dispatch is not reported as empty queues.
    if (!tick.dispatched) {
        words << "no dispatch on this tick";
    } else if (tick.served == nullptr) {
        words << "every queue empty";
    } else {
        say_class(words, tick.served_place.class_number);
        words << "; ";
        say_level(words, tick);
    }
}

}  // namespace

std::string_view refusal_word(Refusal refusal) {
    switch (refusal) {
        case Refusal::full:
            return "queue full";
        case Refusal::no_route:
            return "no route";
        case Refusal::no_such_level:
            return "no such level";
        case Refusal::no_memory:
            return "no memory";
        case Refusal::none:
            break;
    }
    // A Refusal without a case of its own also ends here and gives an empty view.
    return {};
}

std::string_view service_reason(const Tick& tick, ReasonText& text) {
    text.clear();
    say_service(text, tick);
    return text.text();
}

void append_reason(const Tick& tick, ReasonText& text) {
    if (tick.refusal != Refusal::none) {
        text << refusal_word(tick.refusal) << "; ";
    }
    say_service(text, tick);
}

std::string_view tick_reason(const Tick& tick, ReasonText& text) {
    text.clear();
    append_reason(tick, text);
    return text.text();
}

}  // namespace mlq
