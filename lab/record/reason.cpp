#include "lab/record/reason.hpp"

#include <array>
#include <charconv>

namespace mlq {

namespace {

// Why this class: classes are served in strict order, so every class before it was empty.
void say_class(std::string& words, std::int32_t class_number) {
    switch (class_number) {
        case 1:
            words += "class 1 has jobs";
            break;
        case 2:
            words += "class 1 empty, so class 2";
            break;
        case 3:
            words += "classes 1 and 2 empty, so class 3";
            break;
        default:
            words += "classes 1 to ";
            append_number(words, class_number - 1);
            words += " empty, so class ";
            append_number(words, class_number);
            break;
    }
}

// The step of round robin from the memory's level `memory` to the served one: the lowest above
// it with a job, or, with nothing above it (no job, or no level), round to the lowest with a
// job, which may be the memory's own level again.
void say_from_memory(std::string& words, const TickRecord& tick, std::int32_t memory) {
    const std::int32_t level = tick.served_place.level;
    if (tick.level_rule != LevelRule::wrapped) {
        words += ", so level ";
        append_number(words, level);
        words += ", the lowest above it with a job";
    } else if (level == memory) {
        words += ", nothing above it, so level ";
        append_number(words, level);
        words += " again";
    } else {
        words += ", nothing above it, so round to level ";
        append_number(words, level);
    }
}

// Why this level under round robin whose memory is each class's own.
void say_own_level(std::string& words, const TickRecord& tick) {
    words += "memory of class ";
    append_number(words, tick.served_place.class_number);
    words += " at level ";
    append_number(words, tick.searched_above);
    say_from_memory(words, tick, tick.searched_above);
}

// Why this level: the memory's level, then the step of the rule that chose.
void say_level(std::string& words, const TickRecord& tick) {
    const std::int32_t level = tick.served_place.level;
    switch (tick.rule) {
        case Rule::per_class:
            say_own_level(words, tick);
            return;
        case Rule::lowest:
            words += "level ";
            append_number(words, level);
            words += ", the lowest with a job";
            return;
        case Rule::oldest:
            words += "level ";
            append_number(words, level);
            words += ", which holds the oldest job of the class";
            return;
        case Rule::reset:
            break;
    }
    if (tick.new_turn) {
        words += "new turn, memory back at level 1, ";
        if (tick.level_rule == LevelRule::wrapped) {
            words += "and level 1 is the only one with a job";
        } else {
            words += "so level ";
            append_number(words, level);
            words += ", the lowest above it with a job";
        }
        return;
    }
    words += "memory at level ";
    append_number(words, tick.memory_before.level);
    say_from_memory(words, tick, tick.memory_before.level);
}

// A dispatch that found every queue empty, and what then becomes of the memory.
void say_nothing_served(std::string& words, const TickRecord& tick) {
    words += "every queue empty";
    switch (tick.rule) {
        case Rule::reset:
            words += ", memory stays at class ";
            append_number(words, tick.memory_before.class_number);
            words += " level ";
            append_number(words, tick.memory_before.level);
            break;
        case Rule::per_class:
            words += ", each class's memory stays";
            break;
        case Rule::lowest:
        case Rule::oldest:
            break;
    }
}

}  // namespace

void append_number(std::string& text, std::int64_t number) {
    std::array<char, 20> digits{};  // "-9223372036854775808"
    const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    text.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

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
    return {};
}

void append_service_reason(const TickRecord& tick, std::string& text) {
    if (!tick.dispatched) {
        text += "no dispatch on this tick";
    } else if (tick.served < 0) {
        say_nothing_served(text, tick);
    } else {
        say_class(text, tick.served_place.class_number);
        text += "; ";
        say_level(text, tick);
    }
}

void append_tick_reason(const TickRecord& tick, std::string& text) {
    if (tick.refusal == Refusal::full) {
        // The queue was full at the offer: it held as many as its capacity.
        text += refusal_word(tick.refusal);
        text += ": class ";
        append_number(text, tick.place.class_number);
        text += " level ";
        append_number(text, tick.place.level);
        text += " held ";
        append_number(text, tick.fill);
        text += " of ";
        append_number(text, tick.fill);
        text += "; ";
    } else if (tick.refusal != Refusal::none) {
        text += refusal_word(tick.refusal);
        text += "; ";
    }
    append_service_reason(tick, text);
}

std::string tick_reason(const TickRecord& tick) {
    std::string text;
    append_tick_reason(tick, text);
    return text;
}

std::string service_reason(const TickRecord& tick) {
    std::string text;
    append_service_reason(tick, text);
    return text;
}

}  // namespace mlq
