/*
 * Builds one line of explanation for a tick: first the refusal, if there was one, then what the
 * dispatch did. The class and level are explained only when a job was served. The numbers of the
 * tick come from the facts, while the model supplies just its rule and capacity, so the model may
 * have moved on since.
 */
#include "reference/words.hpp"

#include <array>
#include <sstream>

namespace mlq_ref {

namespace {

// Why the refused job was refused, with what a full queue held.
std::string refusal_words(const Model& model, const TickFacts& facts) {
    std::ostringstream words;
    switch (facts.refusal) {
        case Model::Refused::queue_full:
            words << "queue full: class " << facts.aim.class_number << " level " << facts.aim.level
                  << " held " << facts.aim.held << " of " << model.capacity();
            break;
        case Model::Refused::no_route:
            words << "no route";
            break;
        case Model::Refused::no_level:
            words << "no such level";
            break;
        case Model::Refused::not_refused:
            // Refused, yet the model stored it: only a failed allocation does that.
            words << "no memory";
            break;
    }
    // Something always follows a refusal, because reason_words adds the outcome of the dispatch in
    // each of its branches.
    words << "; ";
    return words.str();
}

// Classes are served in strict order, so every class before the served one was empty.
std::string class_words(std::int32_t served) {
    static const std::array<const char*, 4> words{"class 1 has jobs", "class 1 empty, so class 2",
                                                  "classes 1 and 2 empty, so class 3",
                                                  "classes 1 to 3 empty, so class 4"};
    // `served` must be 1 to 4; class 3, for example, picks words[2].
    return words[static_cast<std::size_t>(served - 1)];
}

std::string level_words(const Model& model, const TickFacts& facts) {
    const Model::Choice& choice = facts.choice;
    std::ostringstream words;
    const Model::Rule rule = model.rule();
    if (rule == Model::Rule::lowest_level) {
        words << "level " << choice.level << ", the lowest with a job";
        return words.str();
    }
    if (rule == Model::Rule::oldest_job) {
        words << "level " << choice.level << ", which holds the oldest job of the class";
        return words.str();
    }
    // Only Rule::shared_memory sets class_changed, so a model with a memory per class goes on to
    // the wording below.
    if (choice.class_changed) {
        words << "new turn, memory back at level 1, ";
        if (choice.went_round) {
            // The memory is 1 after a change of class, so going round means that no level from 2
            // up held a job.
            words << "and level 1 is the only one with a job";
        } else {
            words << "so level " << choice.level << ", the lowest above it with a job";
        }
        return words.str();
    }
    if (rule == Model::Rule::memory_per_class) {
        words << "memory of class " << choice.class_number << " at level " << choice.memory;
    } else {
        words << "memory at level " << choice.memory;
    }
    if (!choice.went_round) {
        // Having gone round, the chosen level is at most the memory. From memory 3, a job in level
        // 1 gives "round to level 1"; if level 3 alone holds jobs, the same level is served
        // "again".
        words << ", so level " << choice.level << ", the lowest above it with a job";
    } else if (choice.level < choice.memory) {
        words << ", nothing above it, so round to level " << choice.level;
    } else {
        words << ", nothing above it, so level " << choice.level << " again";
    }
    return words.str();
}

}  // namespace

// The refusal and the dispatch are independent: a tick can refuse its offer and still serve a job
// queued earlier, and then both are told.
std::string reason_words(const Model& model, const TickFacts& facts) {
    std::string words = facts.refused ? refusal_words(model, facts) : "";
    if (!facts.dispatched) {
        return words + "no dispatch on this tick";
    }
    // A dispatch that finds nothing changes no memory, so the values from before it still hold
    // afterwards. The two rules without round robin use no memory, and nothing is added for them.
    if (!facts.served) {
        words += "every queue empty";
        if (model.rule() == Model::Rule::shared_memory) {
            words += ", memory stays at class " + std::to_string(facts.last_class) + " level " +
                     std::to_string(facts.last_level);
        } else if (model.rule() == Model::Rule::memory_per_class) {
            words += ", each class's memory stays";
        }
        return words;
    }
    return words + class_words(facts.choice.class_number) + "; " + level_words(model, facts);
}

}  // namespace mlq_ref
