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

// Why this level under round robin whose memory is each class's own.
void say_own_level(std::string& words, const TickRecord& tick) {
    const std::int32_t level = tick.served_place.level;
    words += "memory of class ";
    append_number(words, tick.served_place.class_number);
    words += " at level ";
    append_number(words, tick.searched_above);
    if (tick.level_rule == LevelRule::wrapped) {
        words += ", no job above it, so round to level ";
        append_number(words, level);
    } else {
        words += ", so level ";
        append_number(words, level);
        words += ", the lowest above it with a job";
    }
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
    if (tick.level_rule == LevelRule::wrapped) {
        words += ", no job above it, so round to level ";
        append_number(words, level);
    } else {
        words += ", so level ";
        append_number(words, level);
        words += ", the lowest above it with a job";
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
        text += "every queue empty";
    } else {
        say_class(text, tick.served_place.class_number);
        text += "; ";
        say_level(text, tick);
    }
}

void append_tick_reason(const TickRecord& tick, std::string& text) {
    if (tick.refusal != Refusal::none) {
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
