#include "lab/step/step.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "lab/record/reason.hpp"

namespace mlq {

namespace {

// Joins its parts into one string, by appending: g++ 12 at -O3 warns, wrongly, of overlapping
// copies where a literal is added to a string.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

std::string place_text(Place place) {
    return concat({"class ", number(place.class_number), ", level ", number(place.level)});
}

void add(ScreenLine& line, std::string text, Ink ink = Ink::plain, std::int32_t class_number = 0) {
    line.push_back(Span{std::move(text), ink, class_number});
}

std::size_t length_of(const ScreenLine& line) {
    std::size_t length = 0;
    for (const Span& span : line) {
        length += span.text.size();
    }
    return length;
}

// The reason, wrapped at its words under its label when it is longer than the screen is wide,
// on as many lines as it needs from the fourth on.
void add_reason(std::string_view rest, int width, std::vector<ScreenLine>& lines) {
    const std::size_t indent = std::string_view("why     ").size();
    const std::size_t room =
        std::max<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), indent + 20) - indent;
    std::size_t line = 3;
    while (!rest.empty()) {
        if (line == lines.size()) {
            lines.emplace_back();
        }
        add(lines[line], line == 3 ? "why     " : std::string(indent, ' '),
            line == 3 ? Ink::label : Ink::plain);
        std::size_t cut = rest.size();
        if (cut > room) {
            const std::size_t space = rest.rfind(' ', room);
            cut = space == std::string_view::npos || space == 0 ? room : space;
        }
        add(lines[line], std::string(rest.substr(0, cut)));
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        ++line;
    }
}

// The tick, the dispatcher's memory after it, what was offered and what was served.
std::vector<ScreenLine> top_lines(const Run& run, const TickRecord& tick, int width) {
    std::vector<ScreenLine> lines(4);
    ScreenLine& head = lines[0];
    add(head, concat({"tick ", number(tick.number)}), Ink::heading);
    add(head, concat({" of 0 to ", number(last_tick(run))}));
    ScreenLine memory;
    add(memory, "memory ", Ink::label);
    add(memory, place_text(tick.memory_after), Ink::memory, tick.memory_after.class_number);
    const std::size_t used = length_of(head) + length_of(memory);
    if (used < static_cast<std::size_t>(width)) {
        add(head, std::string(static_cast<std::size_t>(width) - used, ' '));
    } else {
        add(head, "  ");
    }
    head.insert(head.end(), memory.begin(), memory.end());

    ScreenLine& offered = lines[1];
    add(offered, "offered ", Ink::label);
    add(offered, concat({"job ", number(tick.number)}), Ink::offered, tick.place.class_number);
    if (tick.straight) {
        add(offered, concat({", put straight into ", place_text(tick.place), ": "}));
    } else if (tick.place.class_number == 0) {
        add(offered, concat({", kind ", number(tick.kind), ", which has no route: "}));
    } else {
        add(offered, concat({", kind ", number(tick.kind), ", to ", place_text(tick.place), ": "}));
    }
    if (tick.accepted) {
        add(offered, "accepted");
    } else {
        add(offered, "refused", Ink::alert);
    }

    ScreenLine& served = lines[2];
    add(served, "served  ", Ink::label);
    if (!tick.dispatched) {
        add(served, "nothing: this tick does not dispatch");
    } else if (tick.served < 0) {
        add(served, "nothing: the dispatcher found every queue empty");
    } else {
        add(served, concat({"job ", number(tick.served)}), Ink::heading,
            tick.served_place.class_number);
        add(served, concat({" from ", place_text(tick.served_place)}));
    }

    add_reason(tick_reason(tick), width, lines);
    return lines;
}

// "2/4", or "2" for a queue that never fills, right-aligned in the widest such count.
std::string count_text(const Run& run, std::size_t count, std::size_t width) {
    std::string text = number(static_cast<std::int64_t>(count));
    if (run.scenario.capacity >= 0) {
        text += concat({"/", number(run.scenario.capacity)});
    }
    return concat({std::string(width > text.size() ? width - text.size() : 0, ' '), text});
}

// One level: its number, its queue as a box of its jobs, oldest first, how full it is, and what
// the tick did there.
ScreenLine level_line(const Run& run, const TickRecord& tick, Place place, int width) {
    const std::span<const QueuedJob> jobs = queue_after_tick(run, place, tick.number);
    const std::size_t level_width = number(run.scenario.level_count).size();
    const std::string level_number = number(place.level);
    // The widest count the run can show: its most jobs in one queue are its ticks.
    const std::int64_t most =
        run.scenario.capacity >= 0
            ? std::min<std::int64_t>(run.scenario.capacity, std::ssize(run.ticks))
            : std::ssize(run.ticks);
    const std::size_t count_width =
        number(most).size() +
        (run.scenario.capacity >= 0 ? 1 + number(run.scenario.capacity).size() : 0);

    ScreenLine line;
    add(line, concat({"  level ", std::string(level_width - level_number.size(), ' '), level_number,
                      " "}));
    add(line, std::string(1, box_left), Ink::box, place.class_number);

    std::string tag;
    Ink tag_ink = Ink::plain;
    const bool memory = tick.memory_after.class_number == place.class_number &&
                        tick.memory_after.level == place.level;
    if (tick.served >= 0 && tick.served_place.class_number == place.class_number &&
        tick.served_place.level == place.level) {
        tag = concat({"job ", number(tick.served), " served"});
    }
    if (memory) {
        tag = tag.empty() ? std::string("memory") : concat({"memory, ", tag});
        tag_ink = Ink::memory;
    } else if (!tag.empty()) {
        tag_ink = Ink::label;
    }
    // Room kept on the right for the widest tag, "memory, job 9999 served", so that the boxes
    // of one screen line up.
    const std::size_t tag_room = std::string_view("memory, job  served").size() +
                                 number(std::max<std::int64_t>(0, last_tick(run))).size();
    const std::size_t fixed = length_of(line) + 2 + count_width + 1 + tag_room;
    // On a narrow screen the box keeps room for a few jobs, and what follows it is cut.
    constexpr std::size_t least_inside = 12;
    const std::size_t inside = static_cast<std::size_t>(width) > fixed + least_inside
                                   ? static_cast<std::size_t>(width) - fixed
                                   : least_inside;

    // The jobs that fit, and how many more there are.
    std::size_t used = 0;
    std::size_t shown = 0;
    for (const QueuedJob& job : jobs) {
        const std::string id = concat({" ", number(job.id)});
        const std::size_t rest = jobs.size() - shown - 1;
        const std::size_t more =
            rest == 0 ? 0 : concat({" +", number(static_cast<std::int64_t>(rest))}).size();
        if (used + id.size() + more + 1 > inside) {
            break;
        }
        add(line, id, job.id == tick.number ? Ink::offered : Ink::plain, place.class_number);
        used += id.size();
        ++shown;
    }
    if (shown < jobs.size()) {
        const std::string more =
            concat({" +", number(static_cast<std::int64_t>(jobs.size() - shown))});
        add(line, more, Ink::label);
        used += more.size();
    }
    add(line, std::string(inside > used ? inside - used : 0, ' '));
    add(line, std::string(1, box_right), Ink::box, place.class_number);
    add(line, concat({" ", count_text(run, jobs.size(), count_width), " "}));
    if (!tag.empty()) {
        add(line, tag, tag_ink, place.class_number);
    }
    return line;
}

// The class's name, a count of its jobs, then a line for each of its levels.
void add_class(const Run& run, const TickRecord& tick, std::int32_t class_number, int width,
               std::vector<ScreenLine>& lines) {
    std::size_t held = 0;
    for (std::int32_t level = 1; level <= run.scenario.level_count; ++level) {
        held += queue_after_tick(run, Place{class_number, level}, tick.number).size();
    }
    ScreenLine head;
    add(head, concat({"class ", number(class_number)}), Ink::heading, class_number);
    add(head, held == 0   ? ": empty"
              : held == 1 ? ": 1 job"
                          : concat({": ", number(static_cast<std::int64_t>(held)), " jobs"}));
    lines.push_back(std::move(head));
    for (std::int32_t level = 1; level <= run.scenario.level_count; ++level) {
        lines.push_back(level_line(run, tick, Place{class_number, level}, width));
    }
}

ScreenLine key_line(const StepView& view) {
    ScreenLine keys;
    const auto key = [&keys](const char* name, const char* what) {
        if (!keys.empty()) {
            add(keys, "  ");
        }
        add(keys, name, Ink::label);
        add(keys, what);
    };
    if (!view.said.empty()) {
        add(keys, view.said, Ink::alert);
        add(keys, "  ");
    }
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
    key("Right/Space/Enter", " next");
    key("Left", " back");
    key("Home/End", " first/last");
    key("12g", " tick 12");
    return keys;
}

}  // namespace

int class_rows(const StepScreen& screen, int height) {
    // The lines above the classes, a rule, and the line of keys.
    return std::max(0, height - static_cast<int>(screen.top.size()) - 2);
}

void step_key(const Run& run, StepKey key, int rows, StepView* view) {
    view->said.clear();
    const auto go = [&](std::int32_t tick, const char* refusal) {
        if (tick < 0 || tick > last_tick(run)) {
            view->said = refusal;
        } else {
            view->tick = tick;
        }
    };
    const auto go_typed = [&] {
        // At most five digits are kept, so the number is never beyond the ticks' range.
        const std::int32_t tick = std::stoi(view->typed);
        view->typed.clear();
        if (tick > last_tick(run)) {
            view->said =
                concat({"no tick ", number(tick), ": the last is ", number(last_tick(run))});
        } else {
            view->tick = tick;
        }
    };
    const int page = std::max(1, rows - 1);
    switch (key) {
        case StepKey::enter:
            if (!view->typed.empty()) {
                go_typed();
            } else {
                go(view->tick + 1, "this is the last tick");
            }
            break;
        case StepKey::next:
            view->typed.clear();
            go(view->tick + 1, "this is the last tick");
            break;
        case StepKey::previous:
            view->typed.clear();
            go(view->tick - 1, "this is the first tick");
            break;
        case StepKey::first:
            view->typed.clear();
            view->tick = 0;
            break;
        case StepKey::last:
            view->typed.clear();
            view->tick = last_tick(run);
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
        case StepKey::quit:
            view->done = true;
            break;
    }
}

void step_digit(const Run& run, char digit, StepView* view) {
    view->said.clear();
    if (view->typed == "0") {
        view->typed.clear();
    }
    if (view->typed.size() >= number(last_tick(run)).size()) {
        view->said = concat({"the last tick is ", number(last_tick(run))});
        return;
    }
    view->typed.push_back(digit);
}

void clamp_scroll(const StepScreen& screen, int height, StepView* view) {
    const int rows = class_rows(screen, height);
    const int lines = static_cast<int>(screen.classes.size());
    view->scroll = std::clamp(view->scroll, 0, std::max(0, lines - rows));
}

StepScreen step_screen(const Run& run, const StepView& view, int width) {
    StepScreen screen;
    const TickRecord& tick = run.ticks[static_cast<std::size_t>(view.tick)];
    screen.top = top_lines(run, tick, width);
    // A scenario file's title and question, the same on every tick, head the screen.
    std::vector<ScreenLine> texts(view.title.empty() ? 0 : 1, {Span{view.title, Ink::heading, 0}});
    for (std::string_view rest = view.question; !rest.empty();) {
        const auto room = static_cast<std::size_t>(std::max(width, step_min_width));
        const std::size_t space = rest.size() <= room ? rest.size() : rest.rfind(' ', room);
        const std::size_t cut = space == std::string_view::npos || space == 0 ? room : space;
        texts.push_back({Span{std::string(rest.substr(0, cut)), Ink::plain, 0}});
        rest.remove_prefix(std::min(rest.size(), cut + 1));
    }
    screen.top.insert(screen.top.begin(), texts.begin(), texts.end());
    for (std::int32_t class_number = 1; class_number <= class_count; ++class_number) {
        add_class(run, tick, class_number, width, screen.classes);
    }
    screen.keys = key_line(view);
    return screen;
}

ScreenLine rule_line(const StepScreen& screen, const StepView& view, int width, int height) {
    ScreenLine line;
    add(line, std::string(2, rule), Ink::box);
    const int rows = class_rows(screen, height);
    const int lines = static_cast<int>(screen.classes.size());
    if (lines > rows && rows > 0) {
        const int last = std::min(lines, view.scroll + rows);
        add(line,
            concat({" lines ", number(view.scroll + 1), "-", number(last), " of ", number(lines),
                    " "}),
            Ink::plain);
        add(line, "Up/Down PgUp/PgDn", Ink::label);
        add(line, " scroll ", Ink::plain);
    }
    const std::size_t used = length_of(line);
    if (used < static_cast<std::size_t>(width)) {
        add(line, std::string(static_cast<std::size_t>(width) - used, rule), Ink::box);
    }
    return line;
}

}  // namespace mlq
