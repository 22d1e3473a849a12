#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <string_view>
#include <utility>

#include "lab/picture/picture.hpp"
#include "lab/record/colours.hpp"
#include "lab/record/reason.hpp"

namespace mlq {

namespace {

// "%d" and friends for a text built whole in memory.
void add(std::string& text, std::int64_t number) {
    text += std::to_string(number);
}

// A number added to a list of them apart by spaces.
void add_item(std::string& list, std::int32_t number) {
    if (!list.empty()) {
        list += ' ';
    }
    add(list, number);
}

// "name = number\n".
void add_variable(std::string& text, std::string_view name, std::int64_t number) {
    text.append(name).append(" = ");
    add(text, number);
    text += '\n';
}

// "name = \"words\"\n", a quote or backslash of the words escaped as gnuplot reads them, so
// that a title of the user's keeps its own.
void add_words(std::string& text, std::string_view name, std::string_view words) {
    text.append(name).append(" = \"");
    for (const char c : words) {
        text.append(c == '"' || c == '\\' ? "\\" : "").append(1, c);
    }
    text.append("\"\n");
}

// The label of job `tick`'s row, its quotes left out: "job 3 (2, 1)", "job 4 (no route)", or,
// for a route to a level that the run does not have, "job 5 (2, 2: no such level)".
std::string label_of(const TickRecord& tick) {
    std::string label = "job ";
    add(label, tick.number);
    if (tick.place.class_number == 0) {
        label += " (no route)";
        return label;
    }
    label += " (";
    add(label, tick.place.class_number);
    label += ", ";
    add(label, tick.place.level);
    if (tick.refusal == Refusal::no_such_level) {
        label.append(": ").append(refusal_word(Refusal::no_such_level));
    }
    label += ')';
    return label;
}

// What became of the jobs, a block for each fate, and how many each holds. Every row is
// "job class level offered [served | refusal]", the refusal as the number of its Refusal: 1 (queue
// full), 2 (no route), 3 (no such level), 4 (no memory).
struct Fates {
    std::int32_t served;
    std::int32_t queued;
    std::int32_t refused;
    std::array<std::int32_t, 5> refusals;  // by Refusal
    std::int32_t serving_ticks;            // dispatches that handed out a job
    std::int32_t idle_ticks;               // dispatches that found every queue empty
    std::size_t label_chars;               // of the longest label
};

// The tick that served each job, or -1: a job's id is the tick that offered it.
std::vector<std::int32_t> service_ticks(const Run& run) {
    std::vector<std::int32_t> served(run.ticks.size(), -1);
    for (const TickRecord& tick : run.ticks) {
        if (tick.served >= 0) {
            served[static_cast<std::size_t>(tick.served)] = tick.number;
        }
    }
    return served;
}

Fates count_fates(const Run& run, const std::vector<std::int32_t>& served) {
    Fates fates{};
    for (const TickRecord& tick : run.ticks) {
        const bool was_served = served[static_cast<std::size_t>(tick.number)] >= 0;
        fates.served += was_served ? 1 : 0;
        fates.queued += !was_served && tick.accepted ? 1 : 0;
        fates.refused += tick.accepted ? 0 : 1;
        ++fates.refusals[static_cast<std::size_t>(tick.refusal)];
        fates.serving_ticks += tick.dispatched && tick.served >= 0 ? 1 : 0;
        fates.idle_ticks += tick.dispatched && tick.served < 0 ? 1 : 0;
        fates.label_chars = std::max(fates.label_chars, label_of(tick).size());
    }
    return fates;
}

// Each job's row: the same under every rule, for the jobs and their offers are.
void add_jobs(std::string& text, const Run& run) {
    text += "$jobs << EOD\n";
    for (const TickRecord& tick : run.ticks) {
        add(text, tick.number);
        text += ' ';
        add(text, tick.place.class_number);
        text += ' ';
        add(text, tick.place.level);
        text.append(" \"").append(label_of(tick)).append("\"\n");
    }
    text += "EOD\n";
}

// "$name" and the panel's suffix, then " << EOD\n": the head of one of a panel's blocks.
void open_block(std::string& text, std::string_view name, std::string_view suffix) {
    text.append("$").append(name).append(suffix).append(" << EOD\n");
}

// The blocks of what became of the jobs under `run`, each named with `suffix`.
void add_fates(std::string& text, const Run& run, const std::vector<std::int32_t>& served,
               std::string_view suffix) {
    // A job that has not left yet is still queued; one refused was never queued.
    constexpr std::array<const char*, 3> names{"served", "queued", "refused"};
    for (std::size_t fate = 0; fate < names.size(); ++fate) {
        open_block(text, names[fate], suffix);
        for (const TickRecord& tick : run.ticks) {
            const std::int32_t service = served[static_cast<std::size_t>(tick.number)];
            const std::size_t its = service >= 0 ? 0 : (tick.accepted ? 1 : 2);
            if (its != fate) {
                continue;
            }
            add(text, tick.number);
            for (const std::int32_t number :
                 {tick.place.class_number, tick.place.level, tick.number}) {
                text += ' ';
                add(text, number);
            }
            if (fate == 0) {
                text += ' ';
                add(text, service);
            } else if (fate == 2) {
                text += ' ';
                add(text, static_cast<std::int32_t>(tick.refusal));
            }
            text += '\n';
        }
        text += "EOD\n";
    }
}

// The dispatches, apart by what they found: a job to serve, or every queue empty; the blocks
// named with `suffix`.
void add_dispatches(std::string& text, const Run& run, std::string_view suffix) {
    for (const bool served : {true, false}) {
        open_block(text, served ? "serving" : "idle", suffix);
        for (const TickRecord& tick : run.ticks) {
            if (tick.dispatched && (tick.served >= 0) == served) {
                add(text, tick.number);
                text += '\n';
            }
        }
        text += "EOD\n";
    }
}

bool held_a_job(const Run& run, std::size_t index) {
    const Place place = queue_place(index, run.scenario.level_count);
    return std::ranges::any_of(run.ticks, [&](const TickRecord& tick) {
        return !queue_after_tick(run, place, tick.number).empty();
    });
}

// The queues that hold a job after some tick under some rule of `runs`, in class and level
// order: each has a strip, the same in every panel, so that the panels' strips line up.
std::vector<std::size_t> shown_queues(std::span<const Run> runs) {
    std::vector<std::size_t> shown;
    for (std::size_t index = 0; index < runs.front().queues.size(); ++index) {
        if (std::ranges::any_of(runs, [&](const Run& run) { return held_a_job(run, index); })) {
            shown.push_back(index);
        }
    }
    return shown;
}

// The length of each queue of `shown` after every tick of `run`, a block named with `suffix`,
// the queues apart by two empty lines as gnuplot's `index` wants them.
void add_queue_lengths(std::string& text, const Run& run, const std::vector<std::size_t>& shown,
                       std::string_view suffix) {
    open_block(text, "queues", suffix);
    for (const std::size_t index : shown) {
        const Place place = queue_place(index, run.scenario.level_count);
        text += index == shown.front() ? "# class " : "\n\n# class ";
        add(text, place.class_number);
        text += " level ";
        add(text, place.level);
        text += '\n';
        for (const TickRecord& tick : run.ticks) {
            add(text, tick.number);
            text += ' ';
            add(text, std::ssize(queue_after_tick(run, place, tick.number)));
            text += '\n';
        }
    }
    text += "EOD\n";
}

// How many queues have a strip, and their classes and levels in the order of their blocks:
// queue_count, queue_classes and queue_levels.
void add_queue_names(std::string& text, const std::vector<std::size_t>& shown,
                     std::int32_t level_count) {
    std::string classes;
    std::string levels;
    for (const std::size_t index : shown) {
        const Place place = queue_place(index, level_count);
        add_item(classes, place.class_number);
        add_item(levels, place.level);
    }
    add_variable(text, "queue_count", std::ssize(shown));
    add_words(text, "queue_classes", classes);
    add_words(text, "queue_levels", levels);
}

// The queues that the jobs were sent to, in class and level order, for the key: used_classes
// and used_levels. A level beyond the scenario's, which a kind's route may name, is not one of
// them: its jobs were refused for it. Every rule sends the same jobs to the same queues.
void add_used(std::string& text, const Run& run) {
    std::vector<bool> used(run.queues.size(), false);
    for (const TickRecord& tick : run.ticks) {
        if (has_queue(tick.place, run.scenario.level_count)) {
            used[queue_index(tick.place, run.scenario.level_count)] = true;
        }
    }
    std::string classes;
    std::string levels;
    for (std::size_t index = 0; index < used.size(); ++index) {
        if (used[index]) {
            const Place place = queue_place(index, run.scenario.level_count);
            add_item(classes, place.class_number);
            add_item(levels, place.level);
        }
    }
    add_words(text, "used_classes", classes);
    add_words(text, "used_levels", levels);
}

// The most jobs any queue held after a tick.
std::int64_t longest_queue(const Run& run) {
    std::int64_t longest = 0;
    for (std::size_t index = 0; index < run.queues.size(); ++index) {
        const Place place = queue_place(index, run.scenario.level_count);
        for (const TickRecord& tick : run.ticks) {
            longest = std::max<std::int64_t>(longest,
                                             std::ssize(queue_after_tick(run, place, tick.number)));
        }
    }
    return longest;
}

// The counts of `fates`, each variable's name ending in `suffix`.
void add_counts(std::string& text, const Fates& fates, std::string_view suffix) {
    const auto refusals = [&fates](Refusal refusal) {
        return fates.refusals[static_cast<std::size_t>(refusal)];
    };
    for (const auto& [name, count] :
         {std::pair{"served_count", fates.served}, std::pair{"queued_count", fates.queued},
          std::pair{"refused_count", fates.refused},
          std::pair{"full_count", refusals(Refusal::full)},
          std::pair{"no_route_count", refusals(Refusal::no_route)},
          std::pair{"no_level_count", refusals(Refusal::no_such_level)},
          std::pair{"serving_count", fates.serving_ticks},
          std::pair{"idle_count", fates.idle_ticks}}) {
        add_variable(text, std::string(name).append(suffix), count);
    }
}

// The fates of every run together, for the key: what some panel shows.
Fates all_fates(const std::vector<Fates>& each) {
    Fates all{};
    for (const Fates& fates : each) {
        all.served += fates.served;
        all.queued += fates.queued;
        all.refused += fates.refused;
        for (std::size_t refusal = 0; refusal < all.refusals.size(); ++refusal) {
            all.refusals[refusal] += fates.refusals[refusal];
        }
        all.serving_ticks += fates.serving_ticks;
        all.idle_ticks += fates.idle_ticks;
        all.label_chars = std::max(all.label_chars, fates.label_chars);
    }
    return all;
}

}  // namespace

std::string picture_title(const Scenario& scenario, std::string_view given) {
    if (!given.empty()) {
        return std::string(given);
    }
    // Every item that a tick reaches, so that the title names the whole run; the items beyond
    // are only counted.
    Scenario reached = scenario;
    reached.job_count = std::min(scenario.job_count, scenario.tick_count);
    const std::int32_t unreached = scenario.job_count - reached.job_count;
    std::string title = "capacity ";
    // "3 levels", "1 tick".
    const auto counted = [&title](std::int32_t count, std::string_view word) {
        add(title, count);
        title.append(" ").append(word).append(count == 1 ? "" : "s");
    };
    add(title, scenario.capacity);
    title += ", ";
    counted(scenario.level_count, "level");
    title += ", ";
    counted(scenario.tick_count, "tick");
    title += ", a dispatch every ";
    counted(scenario.serve_every, "tick");
    title += ", jobs ";
    title += job_list_text(reached, std::string::npos);
    if (unreached > 0) {
        title += " and ";
        counted(unreached, "item");
        title += " that no tick reaches";
    }
    return title;
}

std::string gnuplot_input(std::span<const Run> runs, std::string_view title) {
    assert(!runs.empty());
    const Run& first = runs.front();
    std::vector<std::vector<std::int32_t>> served;
    std::vector<Fates> fates;
    std::int64_t longest = 0;
    for (const Run& run : runs) {
        assert(run.ticks.size() == first.ticks.size());
        served.push_back(service_ticks(run));
        fates.push_back(count_fates(run, served.back()));
        longest = std::max(longest, longest_queue(run));
    }
    const Fates all = all_fates(fates);
    const bool panelled = runs.size() > 1;
    std::string text =
        panelled
            ? "# The picture of the same jobs under several rules of mlqlab, a panel each: "
              "their sizes and data, then the script run.gp.\n"
            : "# The picture of a run of mlqlab: its sizes and data, then the script run.gp.\n";
    add_variable(text, "ticks", first.scenario.tick_count);
    add_variable(text, "levels", first.scenario.level_count);
    add_variable(text, "capacity", first.scenario.capacity);
    add_variable(text, "longest", longest);
    add_words(text, "title", picture_title(first.scenario, title));
    add_variable(text, "label_chars", static_cast<std::int64_t>(all.label_chars));
    add_counts(text, all, "");
    // The refusals' words, as the table and the figures say them, for the key.
    for (const auto& [name, refusal] :
         {std::pair{"full_word", Refusal::full}, std::pair{"no_route_word", Refusal::no_route},
          std::pair{"no_level_word", Refusal::no_such_level}}) {
        add_words(text, name, refusal_word(refusal));
    }
    // The classes' tones, four a class, and the colour of a refusal that no class owns: the
    // table that --step draws with too.
    text += "array tones[";
    add(text, static_cast<std::int64_t>(class_colours.size() * class_colours[0].tones.size()));
    text += "] = [";
    std::array<char, 16> hex{};
    for (const ClassColours& colours : class_colours) {
        for (const Rgb tone : colours.tones) {
            std::snprintf(hex.data(), hex.size(), "0x%06X", static_cast<unsigned>(tone));
            text.append(text.back() == '[' ? "" : ", ").append(hex.data());
        }
    }
    std::snprintf(hex.data(), hex.size(), "0x%06X", static_cast<unsigned>(refusal_colour));
    text.append("]\nrefusal_tone = ").append(hex.data()).append("\n");
    add_used(text, first);
    add_jobs(text, first);
    const std::vector<std::size_t> shown = shown_queues(runs);
    if (panelled) {
        // A panel for each rule, in the order given: its rule, its counts and its blocks, each
        // name ending in "_" and the panel's number.
        add_variable(text, "panels", std::ssize(runs));
    }
    for (std::size_t index = 0; index < runs.size(); ++index) {
        std::string suffix;
        if (panelled) {
            suffix += '_';
            add(suffix, static_cast<std::int64_t>(index + 1));
            add_words(text, "rule" + suffix, rule_name(runs[index].rule));
            add_counts(text, fates[index], suffix);
        }
        add_fates(text, runs[index], served[index], suffix);
        add_dispatches(text, runs[index], suffix);
        add_queue_lengths(text, runs[index], shown, suffix);
    }
    add_queue_names(text, shown, first.scenario.level_count);
    text += run_script;
    return text;
}

std::string gnuplot_input(const Run& run, std::string_view title) {
    return gnuplot_input(std::span<const Run>(&run, 1), title);
}

}  // namespace mlq
