#include "lab/step/step.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "lab/record/reason.hpp"
#include "lab/record/rule.hpp"

namespace mlq {

void add(ScreenLine& line, std::string text, Ink ink, std::int32_t class_number) {
    line.push_back(Span{std::move(text), ink, class_number});
}

std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

namespace {

std::string place_text(Place place) {
    return concat(
        {"class ", std::to_string(place.class_number), ", level ", std::to_string(place.level)});
}

std::size_t length_of(const ScreenLine& line) {
    std::size_t length = 0;
    for (const Span& span : line) {
        length += span.text.size();
    }
    return length;
}

// The indent of the "why" area's lines, under its label.
constexpr std::string_view why_label = "why     ";

// The columns that the "why" area's text has on a screen `width` wide.
std::size_t why_room(int width) {
    return std::max<std::size_t>(static_cast<std::size_t>(std::max(width, 0)),
                                 why_label.size() + 20) -
           why_label.size();
}

// The columns between two rules' screens side by side, and a screen's columns there.
constexpr int pair_gap = 3;
int half_of(int width) {
    return (width - pair_gap) / 2;
}

// The width that each rule's screen is laid out in: half of `width` where two rules stand side
// by side, else all of it.
int shown_width(std::size_t rule_count, int width) {
    return rule_count > 1 && width >= step_pair_width ? half_of(width) : width;
}

// "4/4", or "4" for a queue that never fills.
std::string fill_text(const Run& run, std::int64_t count) {
    std::string text = std::to_string(count);
    if (run.scenario.capacity >= 0) {
        text += concat({"/", std::to_string(run.scenario.capacity)});
    }
    return text;
}

// Why the offer of `tick` went as it did: the refusal's word and what made it, or why its queue
// took the job.
std::string offer_reason(const Run& run, const TickRecord& tick) {
    switch (tick.refusal) {
        case Refusal::none:
            return run.scenario.capacity < 0 ? "its queue never fills" : "its queue had room";
        case Refusal::full:
            return concat(
                {refusal_word(tick.refusal), ": it already held ", fill_text(run, tick.fill)});
        case Refusal::no_route:
            return concat({refusal_word(tick.refusal), ": kind ", std::to_string(tick.kind),
                           " goes to no queue"});
        case Refusal::no_such_level:
            return concat({refusal_word(tick.refusal), ": kind ", std::to_string(tick.kind),
                           " goes to level ", std::to_string(tick.place.level),
                           ", and the run has ", std::to_string(run.scenario.level_count),
                           run.scenario.level_count == 1 ? " level" : " levels"});
        case Refusal::no_memory:
            return concat({refusal_word(tick.refusal),
                           ": its queue had room, but no link could be had for the job"});
    }
    return "";
}

// The "why" area's lines: the offer's reason, or the whole tick's once its service is shown.
std::vector<std::string> why_lines(const Run& run, const TickRecord& tick, bool service,
                                   int width) {
    return wrap_words(service ? tick_reason(tick) : offer_reason(run, tick), why_room(width));
}

// The fit that `view` has for `width`, or one worked out now.
StepFit fit_for(const Run& run, const StepView& view, int width) {
    if (view.fit.width == width) {
        return view.fit;
    }
    StepView fitted;
    fit_step(run, width, &fitted);
    return fitted.fit;
}

// The tick, the dispatcher's memory (before the service while only the offer is shown), what
// was offered, what was served, and why, in an area of the fit's height.
std::vector<ScreenLine> top_lines(const Run& run, const TickRecord& tick, bool service, bool whole,
                                  const StepFit& fit, int width) {
    std::vector<ScreenLine> lines(3);
    ScreenLine& head = lines[0];
    add(head, concat({"tick ", std::to_string(tick.number)}), Ink::heading);
    add(head, concat({" of 0 to ", std::to_string(last_tick(run))}));
    if (!whole) {
        add(head, service ? ": its service" : ": its offer", Ink::label);
    }
    const Place memory_place = service ? tick.memory_after : tick.memory_before;
    ScreenLine memory;
    add(memory, "memory ", Ink::label);
    add(memory, place_text(memory_place), Ink::memory, memory_place.class_number);
    const std::size_t used = length_of(head) + length_of(memory);
    if (used < static_cast<std::size_t>(width)) {
        add(head, std::string(static_cast<std::size_t>(width) - used, ' '));
    } else {
        add(head, "  ");
    }
    head.insert(head.end(), memory.begin(), memory.end());

    ScreenLine& offered = lines[1];
    add(offered, "offered ", Ink::label);
    add(offered, concat({"job ", std::to_string(tick.number)}), Ink::offered,
        tick.place.class_number);
    if (tick.straight) {
        add(offered, concat({", put straight into ", place_text(tick.place)}));
    } else if (tick.place.class_number == 0) {
        add(offered, concat({", kind ", std::to_string(tick.kind), ", which has no route"}));
    } else {
        add(offered,
            concat({", kind ", std::to_string(tick.kind), ", to ", place_text(tick.place)}));
    }
    add(offered, ": ");
    if (tick.accepted) {
        add(offered, "accepted");
    } else {
        add(offered, "refused", Ink::alert);
    }
    // What its queue held when the job came, which a refusal for a full queue rests on.
    if (has_queue(tick.place, run.scenario.level_count)) {
        add(offered, concat({" (held ", fill_text(run, tick.fill), ")"}));
    }

    ScreenLine& served = lines[2];
    add(served, "served  ", Ink::label);
    if (!service) {
        add(served, "?", Ink::alert);
        add(served, "  Right shows the service");
    } else if (!tick.dispatched) {
        add(served, "nothing: this tick does not dispatch");
    } else if (tick.served < 0) {
        add(served, "nothing: the dispatcher found every queue empty");
    } else {
        add(served, concat({"job ", std::to_string(tick.served)}), Ink::heading,
            tick.served_place.class_number);
        add(served, concat({" from ", place_text(tick.served_place)}));
    }

    const std::vector<std::string> why = why_lines(run, tick, service, width);
    for (int row = 0; row < std::max(fit.why_rows, static_cast<int>(why.size())); ++row) {
        ScreenLine line;
        add(line, row == 0 ? std::string(why_label) : std::string(why_label.size(), ' '),
            row == 0 ? Ink::label : Ink::plain);
        if (static_cast<std::size_t>(row) < why.size()) {
            add(line, why[static_cast<std::size_t>(row)]);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// What every level line of a run shares, so that the boxes of one run line up on every screen:
// the widest count it can show and the room kept for the widest tag.
struct Columns {
    std::size_t count_width;
    std::size_t tag_room;
    std::size_t held_width;  // of a class's ": 12 jobs"
};

Columns columns_of(const Run& run) {
    // The most jobs that one queue can show are the run's ticks.
    const std::int64_t most =
        run.scenario.capacity >= 0
            ? std::min<std::int64_t>(run.scenario.capacity, std::ssize(run.ticks))
            : std::ssize(run.ticks);
    Columns columns{};
    columns.count_width =
        std::to_string(most).size() +
        (run.scenario.capacity >= 0 ? 1 + std::to_string(run.scenario.capacity).size() : 0);
    const std::size_t digits = std::to_string(std::max<std::int64_t>(0, last_tick(run))).size();
    columns.tag_room = std::max(
        std::string_view("memory, job  served").size() + digits,
        std::string_view("memory, job  refused (held )").size() + digits + columns.count_width);
    columns.held_width =
        std::string_view(":  jobs").size() + std::to_string(most * run.scenario.level_count).size();
    return columns;
}

// "2/4", or "2" for a queue that never fills, right-aligned in the widest such count.
std::string count_text(const Run& run, std::size_t count, std::size_t width) {
    const std::string text = fill_text(run, static_cast<std::int64_t>(count));
    return concat({std::string(width > text.size() ? width - text.size() : 0, ' '), text});
}

bool same_place(Place one, Place other) {
    return one.class_number == other.class_number && one.level == other.level;
}

// The tag after a level's count: the memory's mark, and the job served there, or, while only
// the offer is shown, the job offered there and how full the queue was when it came.
std::string level_tag(const Run& run, const TickRecord& tick, Place place, bool service, Ink* ink) {
    std::string tag;
    if (service) {
        if (tick.served >= 0 && same_place(tick.served_place, place)) {
            tag = concat({"job ", std::to_string(tick.served), " served"});
        }
    } else if (same_place(tick.place, place)) {
        tag = concat({"job ", std::to_string(tick.number), tick.accepted ? " joins" : " refused",
                      " (held ", fill_text(run, tick.fill), ")"});
    }
    const bool memory = same_place(service ? tick.memory_after : tick.memory_before, place);
    *ink = Ink::plain;
    if (memory) {
        tag = tag.empty() ? std::string("memory") : concat({"memory, ", tag});
        *ink = Ink::memory;
    } else if (!tag.empty()) {
        *ink = !service && !tick.accepted ? Ink::alert : Ink::label;
    }
    return tag;
}

// One level: its number, its queue as a box of its jobs, oldest first, how full it is, and what
// the step shown did there.
ScreenLine level_line(const Run& run, const TickRecord& tick, Place place, bool service,
                      const Columns& columns, int width) {
    const std::span<const QueuedJob> jobs = service ? queue_after_tick(run, place, tick.number)
                                                    : queue_after_offer(run, place, tick.number);
    const std::size_t level_width = std::to_string(run.scenario.level_count).size();
    const std::string level_number = std::to_string(place.level);

    ScreenLine line;
    add(line, concat({"  level ", std::string(level_width - level_number.size(), ' '), level_number,
                      " "}));
    add(line, std::string(1, box_left), Ink::box, place.class_number);

    Ink tag_ink = Ink::plain;
    const std::string tag = level_tag(run, tick, place, service, &tag_ink);
    const std::size_t fixed = length_of(line) + 2 + columns.count_width + 1 + columns.tag_room;
    // On a narrow screen the box keeps room for a few jobs, and what follows it is cut.
    constexpr std::size_t least_inside = 12;
    const std::size_t inside = static_cast<std::size_t>(width) > fixed + least_inside
                                   ? static_cast<std::size_t>(width) - fixed
                                   : least_inside;

    // The jobs that fit, and how many more there are.
    std::size_t used = 0;
    std::size_t shown = 0;
    for (const QueuedJob& job : jobs) {
        const std::string id = concat({" ", std::to_string(job.id)});
        const std::size_t rest = jobs.size() - shown - 1;
        const std::size_t more = rest == 0 ? 0 : concat({" +", std::to_string(rest)}).size();
        if (used + id.size() + more + 1 > inside) {
            break;
        }
        add(line, id, job.id == tick.number ? Ink::offered : Ink::plain, place.class_number);
        used += id.size();
        ++shown;
    }
    if (shown < jobs.size()) {
        const std::string more = concat({" +", std::to_string(jobs.size() - shown)});
        add(line, more, Ink::label);
        used += more.size();
    }
    add(line, std::string(inside > used ? inside - used : 0, ' '));
    add(line, std::string(1, box_right), Ink::box, place.class_number);
    add(line, concat({" ", count_text(run, jobs.size(), columns.count_width), " "}));
    if (!tag.empty()) {
        add(line, tag, tag_ink, place.class_number);
    }
    return line;
}

// Each class's jobs served and offers refused so far: up to the tick shown, its service
// counted once it is shown.
struct Totals {
    std::array<std::int64_t, class_count> served{};
    std::array<std::int64_t, class_count> refused{};
};

Totals totals_of(const Run& run, std::int32_t shown, bool service) {
    Totals totals;
    for (std::int32_t number_of = 0; number_of <= shown; ++number_of) {
        const TickRecord& tick = run.ticks[static_cast<std::size_t>(number_of)];
        const std::int32_t offered = tick.place.class_number;
        if (!tick.accepted && offered >= 1 && offered <= class_count) {
            ++totals.refused[static_cast<std::size_t>(offered - 1)];
        }
        const std::int32_t served = tick.served_place.class_number;
        if (tick.served >= 0 && (number_of < shown || service) && served >= 1 &&
            served <= class_count) {
            ++totals.served[static_cast<std::size_t>(served - 1)];
        }
    }
    return totals;
}

// The class's name, a count of its jobs and its totals so far, then a line for each of its
// levels.
void add_class(const Run& run, const TickRecord& tick, std::int32_t class_number, bool service,
               const Columns& columns, const Totals& totals, int width,
               std::vector<ScreenLine>& lines) {
    std::size_t held = 0;
    for (std::int32_t level = 1; level <= run.scenario.level_count; ++level) {
        const Place place{class_number, level};
        held += (service ? queue_after_tick(run, place, tick.number)
                         : queue_after_offer(run, place, tick.number))
                    .size();
    }
    ScreenLine head;
    add(head, concat({"class ", std::to_string(class_number)}), Ink::heading, class_number);
    std::string count = held == 0   ? std::string(": empty")
                        : held == 1 ? std::string(": 1 job")
                                    : concat({": ", std::to_string(held), " jobs"});
    count.resize(std::max(count.size(), columns.held_width), ' ');
    const auto at = static_cast<std::size_t>(class_number - 1);
    add(head, concat({count, "  served ", std::to_string(totals.served[at]), ", refused ",
                      std::to_string(totals.refused[at])}));
    lines.push_back(std::move(head));
    for (std::int32_t level = 1; level <= run.scenario.level_count; ++level) {
        lines.push_back(level_line(run, tick, Place{class_number, level}, service, columns, width));
    }
}

ScreenLine said_line(const StepView& view) {
    ScreenLine said;
    if (!view.said.empty()) {
        add(said, view.said, Ink::alert);
    }
    return said;
}

// The line of keys. With several rules it has the rule's key too, after quitting; as it then
// holds more than 80 columns take, the keys that do not fit `width` whole are left off, from the
// last, rather than one of them cut inside its words.
ScreenLine key_line(const StepView& view, std::size_t rule_count = 1, int width = 0) {
    ScreenLine keys;
    const bool several = rule_count > 1;
    const auto room = static_cast<std::size_t>(std::max(width, 0));
    bool full = false;
    const auto key = [&](const char* name, const char* what) {
        const std::size_t more =
            (keys.empty() ? 0 : 2) + std::string_view(name).size() + std::string_view(what).size();
        full = full || (several && !keys.empty() && length_of(keys) + more > room);
        if (full) {
            return;
        }
        if (!keys.empty()) {
            add(keys, "  ");
        }
        add(keys, name, Ink::label);
        add(keys, what);
    };
    if (!view.typed.empty()) {
        add(keys, "go to tick ", Ink::label);
        add(keys, concat({view.typed, "_"}));
        key("Enter/g", " go");
        key("Backspace", " erase");
        key("Esc", " cancel");
        return keys;
    }
    // Quitting first, so that a narrow screen still shows it.
    key("q", " quit");
    if (several) {
        key(rule_count == 2 ? "r" : "r/R", " rule");
    }
    key("Right/Left", view.whole ? " tick" : " step");
    key("w", view.whole ? " two steps" : " whole ticks");
    key("a", view.all_classes ? " used classes" : " all classes");
    key("Home/End", "");
    key("12g", " tick 12");
    return keys;
}

}  // namespace

std::vector<std::string> wrap_words(std::string_view text, std::size_t room) {
    room = std::max<std::size_t>(room, 1);
    std::vector<std::vector<std::string_view>> lines;
    std::size_t used = 0;
    while (!text.empty()) {
        if (text.front() == ' ') {
            text.remove_prefix(1);
            continue;
        }
        std::string_view word = text.substr(0, std::min(text.find(' '), text.size()));
        // A word longer than a line is cut where the line ends.
        word = word.substr(0, std::min(word.size(), room));
        text.remove_prefix(word.size());
        if (lines.empty() || used + 1 + word.size() > room) {
            lines.emplace_back();
            used = word.size();
        } else {
            used += 1 + word.size();
        }
        lines.back().push_back(word);
    }
    // A last word alone on its line takes the word before it along, where the line before keeps
    // two or more and the two fit.
    if (lines.size() >= 2 && lines.back().size() == 1) {
        std::vector<std::string_view>& before = lines[lines.size() - 2];
        if (before.size() >= 3 && before.back().size() + 1 + lines.back().front().size() <= room) {
            lines.back().insert(lines.back().begin(), before.back());
            before.pop_back();
        }
    }
    std::vector<std::string> wrapped;
    for (const std::vector<std::string_view>& words : lines) {
        std::string line;
        for (const std::string_view word : words) {
            if (!line.empty()) {
                line += ' ';
            }
            line.append(word);
        }
        wrapped.push_back(std::move(line));
    }
    return wrapped;
}

int class_rows(const StepScreen& screen, int height) {
    // The lines above the classes, a rule, the line for a word said, and the line of keys.
    return std::max(0, height - static_cast<int>(screen.top.size()) - 3);
}

void fit_step(const Run& run, int width, StepView* view) {
    fit_step(std::span<const Run>(&run, 1), width, view);
}

void fit_step(std::span<const Run> runs, int width, StepView* view) {
    if (view->fit.width == width) {
        return;
    }
    StepFit fit;
    fit.width = width;
    const std::size_t room = why_room(shown_width(runs.size(), width));
    // A run has few reasons, however long, so each is wrapped once.
    std::vector<std::string> seen;
    const auto fit_reason = [&](const std::string& reason) {
        if (std::find(seen.begin(), seen.end(), reason) != seen.end()) {
            return;
        }
        fit.why_rows = std::max(fit.why_rows, static_cast<int>(wrap_words(reason, room).size()));
        seen.push_back(reason);
    };
    for (const Run& run : runs) {
        for (const TickRecord& tick : run.ticks) {
            fit_reason(tick_reason(tick));
            fit_reason(offer_reason(run, tick));
            const std::int32_t offered = tick.place.class_number;
            if (offered >= 1 && offered <= class_count) {
                fit.reached[static_cast<std::size_t>(offered - 1)] = true;
            }
        }
    }
    view->fit = fit;
}

void step_key(const Run& run, StepKey key, int rows, StepView* view) {
    view->said.clear();
    // A tick is reached at its offer, or whole where ticks are shown whole.
    const auto go = [&](std::int32_t tick) {
        view->tick = tick;
        view->service = view->whole;
    };
    const auto next = [&] {
        view->typed.clear();
        if (!view->whole && !view->service) {
            view->service = true;
        } else if (view->tick < last_tick(run)) {
            go(view->tick + 1);
        } else {
            view->said = "this is the last tick";
        }
    };
    const auto go_typed = [&] {
        // At most five digits are kept, so the number is never beyond the ticks' range.
        const std::int32_t tick = std::stoi(view->typed);
        view->typed.clear();
        if (tick > last_tick(run)) {
            view->said = concat({"no tick ", std::to_string(tick), ": the last is ",
                                 std::to_string(last_tick(run))});
        } else {
            go(tick);
        }
    };
    const int page = std::max(1, rows - 1);
    switch (key) {
        case StepKey::enter:
            if (!view->typed.empty()) {
                go_typed();
            } else {
                next();
            }
            break;
        case StepKey::next:
            next();
            break;
        case StepKey::previous:
            view->typed.clear();
            if (!view->whole && view->service) {
                view->service = false;
            } else if (view->tick > 0) {
                view->tick -= 1;
                view->service = true;
            } else {
                view->said = "this is the first tick";
            }
            break;
        case StepKey::first:
            view->typed.clear();
            go(0);
            break;
        case StepKey::last:
            view->typed.clear();
            view->tick = last_tick(run);
            view->service = true;
            break;
        case StepKey::go:
            if (!view->typed.empty()) {
                go_typed();
            } else {
                view->said = "type a tick's number, then g or Enter";
            }
            break;
        case StepKey::erase:
            if (!view->typed.empty()) {
                view->typed.pop_back();
            }
            break;
        case StepKey::cancel:
            view->typed.clear();
            break;
        case StepKey::line_up:
            view->scroll -= 1;
            break;
        case StepKey::line_down:
            view->scroll += 1;
            break;
        case StepKey::page_up:
            view->scroll -= page;
            break;
        case StepKey::page_down:
            view->scroll += page;
            break;
        case StepKey::whole:
            view->whole = !view->whole;
            // Whole ticks show the tick at hand with its service; two steps go on from there.
            view->service = true;
            break;
        case StepKey::classes:
            view->all_classes = !view->all_classes;
            break;
        case StepKey::next_rule:
        case StepKey::rule_before:
            switch_rule(1, key == StepKey::next_rule, view);
            break;
        case StepKey::quit:
            view->done = true;
            break;
    }
}

void step_key(std::span<const Run> runs, StepKey key, int rows, StepView* view) {
    if (key == StepKey::next_rule || key == StepKey::rule_before) {
        view->said.clear();
        switch_rule(runs.size(), key == StepKey::next_rule, view);
        return;
    }
    step_key(runs[view->rule], key, rows, view);
}

void switch_rule(std::size_t rule_count, bool forward, StepView* view) {
    if (rule_count <= 1) {
        view->said = "no other rule: --rule=reset,per-class plays the jobs under two";
        return;
    }
    view->rule =
        forward ? (view->rule + 1) % rule_count : (view->rule + rule_count - 1) % rule_count;
}

void step_digit(const Run& run, char digit, StepView* view) {
    view->said.clear();
    if (view->typed == "0") {
        view->typed.clear();
    }
    if (view->typed.size() >= std::to_string(last_tick(run)).size()) {
        view->said = concat({"the last tick is ", std::to_string(last_tick(run))});
        return;
    }
    view->typed.push_back(digit);
}

void clamp_scroll(const StepScreen& screen, int height, StepView* view) {
    const int rows = class_rows(screen, height);
    const int lines = static_cast<int>(screen.classes.size());
    view->scroll = std::clamp(view->scroll, 0, std::max(0, lines - rows));
}

namespace {

// A scenario file's title and question, the same on every tick, which head the screen.
std::vector<ScreenLine> texts_of(const StepView& view, int width) {
    std::vector<ScreenLine> texts(view.title.empty() ? 0 : 1, {Span{view.title, Ink::heading, 0}});
    for (std::string_view rest = view.question; !rest.empty();) {
        const auto room = static_cast<std::size_t>(std::max(width, step_min_width));
        const std::size_t space = rest.size() <= room ? rest.size() : rest.rfind(' ', room);
        const std::size_t cut = space == std::string_view::npos || space == 0 ? room : space;
        texts.push_back({Span{std::string(rest.substr(0, cut)), Ink::plain, 0}});
        rest.remove_prefix(std::min(rest.size(), cut + 1));
    }
    return texts;
}

// The lines above the classes, under the title and question: where several rules are shown,
// the line naming the rule, then the tick's.
std::vector<ScreenLine> tick_lines(const Run& run, const StepView& view, const StepFit& fit,
                                   int width, const ScreenLine* rule_shown) {
    const TickRecord& tick = run.ticks[static_cast<std::size_t>(view.tick)];
    std::vector<ScreenLine> lines =
        top_lines(run, tick, view.service || view.whole, view.whole, fit, width);
    if (rule_shown != nullptr) {
        lines.insert(lines.begin(), *rule_shown);
    }
    return lines;
}

// The classes' lines: those the fit says the jobs reach, or every class.
std::vector<ScreenLine> class_lines(const Run& run, const StepView& view, const StepFit& fit,
                                    int width) {
    std::vector<ScreenLine> lines;
    const TickRecord& tick = run.ticks[static_cast<std::size_t>(view.tick)];
    const bool service = view.service || view.whole;
    const Columns columns = columns_of(run);
    const Totals totals = totals_of(run, view.tick, service);
    for (std::int32_t class_number = 1; class_number <= class_count; ++class_number) {
        if (view.all_classes || fit.reached[static_cast<std::size_t>(class_number - 1)]) {
            add_class(run, tick, class_number, service, columns, totals, width, lines);
        }
    }
    if (lines.empty()) {
        ScreenLine none;
        add(none, "no job of this run reaches a queue; ");
        add(none, "a", Ink::label);
        add(none, " shows every class");
        lines.push_back(std::move(none));
    }
    return lines;
}

// The screen of `run` with `fit`, and, where several rules are shown, the line naming the rule
// above the tick and the rule's key among the keys.
StepScreen lay_out(const Run& run, const StepView& view, const StepFit& fit, int width,
                   const ScreenLine* rule_shown, std::size_t rule_count) {
    StepScreen screen;
    screen.top = texts_of(view, width);
    const std::vector<ScreenLine> ticks = tick_lines(run, view, fit, width, rule_shown);
    screen.top.insert(screen.top.end(), ticks.begin(), ticks.end());
    screen.classes = class_lines(run, view, fit, width);
    screen.said = said_line(view);
    screen.keys = key_line(view, rule_count, width);
    return screen;
}

// `line` cut or filled with blanks to `width` columns.
ScreenLine to_width(const ScreenLine& line, std::size_t width) {
    ScreenLine out;
    std::size_t used = 0;
    for (const Span& span : line) {
        if (used == width) {
            break;
        }
        const std::string text = span.text.substr(0, width - used);
        used += text.size();
        out.push_back(Span{text, span.ink, span.class_number});
    }
    if (used < width) {
        add(out, std::string(width - used, ' '));
    }
    return out;
}

// Each line of `left` beside the same line of `right`, with a line between them; the two have as
// many lines, as their fit is one.
std::vector<ScreenLine> beside(const std::vector<ScreenLine>& left,
                               const std::vector<ScreenLine>& right, int half) {
    std::vector<ScreenLine> lines;
    for (std::size_t at = 0; at < std::max(left.size(), right.size()); ++at) {
        ScreenLine line =
            to_width(at < left.size() ? left[at] : ScreenLine{}, static_cast<std::size_t>(half));
        add(line, " ");
        add(line, std::string(1, box_left), Ink::box);
        add(line, " ");
        if (at < right.size()) {
            line.insert(line.end(), right[at].begin(), right[at].end());
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The line that names the rule of runs[shown], and, when `hints`, the rules that r and R show.
ScreenLine named_rule_line(std::span<const Run> runs, std::size_t shown, bool hints) {
    ScreenLine line;
    add(line, "rule ", Ink::label);
    add(line, std::string(rule_name(runs[shown].rule)), Ink::heading);
    add(line, concat({", ", std::to_string(shown + 1), " of ", std::to_string(runs.size())}));
    if (hints && runs.size() > 1) {
        add(line, "  ");
        add(line, "r", Ink::label);
        add(line, concat({" ", rule_name(runs[(shown + 1) % runs.size()].rule)}));
    }
    if (hints && runs.size() > 2) {
        add(line, "  ");
        add(line, "R", Ink::label);
        add(line, concat({" ", rule_name(runs[(shown + runs.size() - 1) % runs.size()].rule)}));
    }
    return line;
}

}  // namespace

StepScreen step_screen(const Run& run, const StepView& view, int width) {
    return lay_out(run, view, fit_for(run, view, width), width, nullptr, 1);
}

ScreenLine shown_rule_line(std::span<const Run> runs, std::size_t shown) {
    return named_rule_line(runs, shown, true);
}

StepScreen step_screen(std::span<const Run> runs, const StepView& view, int width) {
    StepFit fit = view.fit;
    if (fit.width != width) {
        StepView fitted;
        fit_step(runs, width, &fitted);
        fit = fitted.fit;
    }
    if (runs.size() == 1) {
        return lay_out(runs[0], view, fit, width, nullptr, 1);
    }
    if (shown_width(runs.size(), width) == width) {
        const ScreenLine rule_shown = shown_rule_line(runs, view.rule);
        return lay_out(runs[view.rule], view, fit, width, &rule_shown, runs.size());
    }
    // Wide enough for two: the rule shown on the left, the next on the right.
    const int half = half_of(width);
    const std::size_t next = (view.rule + 1) % runs.size();
    const ScreenLine left_rule = named_rule_line(runs, view.rule, false);
    const ScreenLine right_rule = named_rule_line(runs, next, false);
    StepScreen screen;
    screen.top = texts_of(view, width);
    const std::vector<ScreenLine> ticks =
        beside(tick_lines(runs[view.rule], view, fit, half, &left_rule),
               tick_lines(runs[next], view, fit, half, &right_rule), half);
    screen.top.insert(screen.top.end(), ticks.begin(), ticks.end());
    screen.classes = beside(class_lines(runs[view.rule], view, fit, half),
                            class_lines(runs[next], view, fit, half), half);
    screen.said = said_line(view);
    screen.keys = key_line(view, runs.size(), width);
    return screen;
}

ScreenLine rule_line(const StepScreen& screen, const StepView& view, int width, int height) {
    ScreenLine line;
    add(line, std::string(2, rule), Ink::box);
    const int rows = class_rows(screen, height);
    const int lines = static_cast<int>(screen.classes.size());
    if (lines > rows && rows > 0) {
        const int last = std::min(lines, view.scroll + rows);
        const std::string shown =
            concat({" lines ", std::to_string(view.scroll + 1), "-", std::to_string(last), " of ",
                    std::to_string(lines), " "});
        constexpr std::string_view keys = "Up/Down PgUp/PgDn";
        constexpr std::string_view scroll = " scroll ";
        // On a narrow screen the hint drops its last words rather than be cut inside one.
        const auto room = static_cast<std::size_t>(std::max(width, 0));
        add(line, shown, Ink::plain);
        if (length_of(line) + keys.size() + 1 <= room) {
            add(line, std::string(keys), Ink::label);
            add(line, length_of(line) + scroll.size() <= room ? std::string(scroll) : " ",
                Ink::plain);
        }
    }
    const std::size_t used = length_of(line);
    if (used < static_cast<std::size_t>(width)) {
        add(line, std::string(static_cast<std::size_t>(width) - used, rule), Ink::box);
    }
    return line;
}

}  // namespace mlq
