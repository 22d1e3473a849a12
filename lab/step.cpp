/*
 * Plays a scenario once, keeps what happened, and then draws any recorded tick as lines of text.
 * record_step_run stores one StepTick a tick and, for each queue, the jobs it was given with the
 * tick that took each, so queue_after can find a queue's content at any tick without playing
 * again. step_key and step_digit change the StepView, step_screen builds the lines for its tick,
 * and rule_line and screen_text lay them out. clamp_scroll has to run between a change of scroll
 * or size and the drawing, because the key handling leaves the scroll unbounded.
 */
#include "lab/step.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "lab/lab.hpp"
#include "lab/reason.hpp"

namespace mlq {

namespace {

// Queues lie class by class, with the levels of a class side by side: with 3 levels, class 2 level
// 1 is at (2 - 1) * 3 + 0 = 3. Nothing is checked here, so a place that may be outside the run
// goes through has_queue first.
std::size_t queue_index(const StepRun& run, Place place) {
    return static_cast<std::size_t>(place.class_number - 1) *
               static_cast<std::size_t>(run.level_count) +
           static_cast<std::size_t>(place.level - 1);
}

// A tick's place need not name a real queue: a job without a route has class 0, and a route may
// name a level beyond the run's.
bool has_queue(const StepRun& run, Place place) {
    return place.class_number >= 1 && place.class_number <= class_count && place.level >= 1 &&
           place.level <= run.level_count;
}

// Ticks count from 0, so 100 ticks end at 99, and a run with no ticks gives -1.
std::int32_t last_tick(const StepRun& run) {
    return static_cast<std::int32_t>(run.ticks.size()) - 1;
}

// Joins its parts into one string, by appending: g++ 12 at -O3 warns, wrongly, of overlapping
// copies where a literal is added to a string.
std::string concat(std::initializer_list<std::string_view> parts) {
    // The parts may view temporaries such as the result of number(), which live until the caller's
    // whole expression ends; their characters are copied here before that.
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

// Class number 0 stands for words that belong to no class.
void add(ScreenLine& line, std::string text, Ink ink = Ink::plain, std::int32_t class_number = 0) {
    line.push_back(Span{std::move(text), ink, class_number});
}

// Counts chars, which equals screen columns because the box edges and the rule are single chars
// until screen_text replaces them.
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
    // The label is as wide as "offered " and "served  ", so the reason starts in the same column
    // as the lines above it.
    const std::size_t indent = std::string_view("why     ").size();
    // Leaves at least 20 columns for words even on a narrower screen: width 80 gives 80 - 8 = 72,
    // width 10 gives 28 - 8 = 20, and screen_text later cuts what sticks out.
    const std::size_t room =
        std::max<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), indent + 20) - indent;
    // top_lines has already made the fourth line, index 3; further ones are added as the words
    // need them.
    std::size_t line = 3;
    while (!rest.empty()) {
        if (line == lines.size()) {
            lines.emplace_back();
        }
        add(lines[line], line == 3 ? "why     " : std::string(indent, ' '),
            line == 3 ? Ink::label : Ink::plain);
        std::size_t cut = rest.size();
        if (cut > room) {
            // The search includes index room itself, so a piece of exactly room chars followed by
            // a space stays whole. With room 20, "class 1 empty, so class 2" breaks at the space
            // at 17, and "class 2" starts the next line. A word with no space to break at is cut
            // at room, so each pass takes something off and the loop ends.
            const std::size_t space = rest.rfind(' ', room);
            cut = space == std::string_view::npos || space == 0 ? room : space;
        }
        add(lines[line], std::string(rest.substr(0, cut)));
        rest.remove_prefix(cut);
        // Drops the space at the break, which would otherwise shift the next line by one column.
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        ++line;
    }
}

// The tick, the dispatcher's memory after it, what was offered and what was served.
std::vector<ScreenLine> top_lines(const StepRun& run, const StepTick& tick, int width) {
    // Four lines from the start: three filled here and the fourth left for add_reason, which may
    // append more. Their number therefore varies with the tick, and class_rows allows for that.
    std::vector<ScreenLine> lines(4);
    ScreenLine& head = lines[0];
    add(head, concat({"tick ", number(tick.number)}), Ink::heading);
    add(head, concat({" of 0 to ", number(last_tick(run))}));
    // Built apart from the heading because its length has to be known before the gap that pushes
    // it to the right edge. With width 80, "tick 7 of 0 to 99" takes 17 and "memory class 2, level
    // 1" takes 23, so the gap is 40.
    ScreenLine memory;
    add(memory, "memory ", Ink::label);
    add(memory, place_text(tick.memory), Ink::memory, tick.memory.class_number);
    const std::size_t used = length_of(head) + length_of(memory);
    if (used < static_cast<std::size_t>(width)) {
        add(head, std::string(static_cast<std::size_t>(width) - used, ' '));
    } else {
        // Too narrow to align: two spaces keep the parts apart, and the end of the line is cut
        // when drawn.
        add(head, "  ");
    }
    head.insert(head.end(), memory.begin(), memory.end());

    ScreenLine& offered = lines[1];
    add(offered, "offered ", Ink::label);
    // A job's id is the number of the tick that offered it, so the tick's number names the job.
    add(offered, concat({"job ", number(tick.number)}), Ink::offered, tick.place.class_number);
    // Comes before the test for a missing route, since a job put straight into a queue is
    // described by its place and not by its kind.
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
    // A tick that did not dispatch is told apart first; after that, the -1 that record_step_run
    // stores for no served job can only mean that the dispatcher found nothing.
    if (!tick.dispatched) {
        add(served, "nothing: this tick does not dispatch");
    } else if (tick.served < 0) {
        add(served, "nothing: the dispatcher found every queue empty");
    } else {
        add(served, concat({"job ", number(tick.served)}), Ink::heading,
            tick.served_place.class_number);
        add(served, concat({" from ", place_text(tick.served_place)}));
    }

    add_reason(tick.reason, width, lines);
    return lines;
}

// "2/4", or "2" for a queue that never fills, right-aligned in the widest such count.
std::string count_text(const StepRun& run, std::size_t count, std::size_t width) {
    std::string text = number(static_cast<std::int64_t>(count));
    if (run.capacity >= 0) {
        text += concat({"/", number(run.capacity)});
    }
    // The comparison guards an unsigned subtraction: a count wider than the column gets no padding
    // instead of a huge one. In a column of 5, "2/4" becomes "  2/4".
    return concat({std::string(width > text.size() ? width - text.size() : 0, ' '), text});
}

// One level: its number, its queue as a box of its jobs, oldest first, how full it is, and what
// the tick did there.
ScreenLine level_line(const StepRun& run, const StepTick& tick, Place place, int width) {
    // The queue as it stands after the tick, so a job served on this tick is no longer in the box
    // and shows only in the tag.
    const std::span<const StepJob> jobs = queue_after(run, place, tick.number);
    const std::size_t level_width = number(run.level_count).size();
    const std::string level_number = number(place.level);
    // The widest count the run can show: its most jobs in one queue are its ticks.
    const std::int64_t most = run.capacity >= 0
                                  ? std::min<std::int64_t>(run.capacity, std::ssize(run.ticks))
                                  : std::ssize(run.ticks);
    // Worked out from the whole run, not from this tick, so that the column keeps its width from
    // tick to tick. A capacity of 16 in a run of 100 ticks gives 2 + 1 + 2 = 5, enough for
    // "16/16".
    const std::size_t count_width =
        number(most).size() + (run.capacity >= 0 ? 1 + number(run.capacity).size() : 0);

    ScreenLine line;
    add(line, concat({"  level ", std::string(level_width - level_number.size(), ' '), level_number,
                      " "}));
    add(line, std::string(1, box_left), Ink::box, place.class_number);

    std::string tag;
    Ink tag_ink = Ink::plain;
    // The memory after the tick, as the heading shows it, while the reason's words speak of the
    // memory before it.
    const bool memory =
        tick.memory.class_number == place.class_number && tick.memory.level == place.level;
    if (tick.served >= 0 && tick.served_place.class_number == place.class_number &&
        tick.served_place.level == place.level) {
        tag = concat({"job ", number(tick.served), " served"});
    }
    // When both fall on one level the tags are joined, as in "memory, job 7 served", and the
    // memory's ink wins.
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
    // What surrounds the inside of the box: the text so far with its left edge, 2 for the right
    // edge and the space after it, the count, 1 for the space after that, and the tag.
    const std::size_t fixed = length_of(line) + 2 + count_width + 1 + tag_room;
    // On a narrow screen the box keeps room for a few jobs, and what follows it is cut.
    constexpr std::size_t least_inside = 12;
    // Compared by adding, because width - fixed would wrap round in unsigned arithmetic on a
    // narrow screen. With fixed 38, width 80 gives 42 columns inside, and width 50 or less gives
    // 12.
    const std::size_t inside = static_cast<std::size_t>(width) > fixed + least_inside
                                   ? static_cast<std::size_t>(width) - fixed
                                   : least_inside;

    // The jobs that fit, and how many more there are.
    std::size_t used = 0;
    std::size_t shown = 0;
    for (const StepJob& job : jobs) {
        const std::string id = concat({" ", number(job.id)});
        // The jobs that would stay hidden if this one were the last shown; their " +n" must fit
        // behind it, as the loop may stop at the next job.
        const std::size_t rest = jobs.size() - shown - 1;
        const std::size_t more =
            rest == 0 ? 0 : concat({" +", number(static_cast<std::int64_t>(rest))}).size();
        // The 1 keeps a blank before the right edge. With 12 columns and jobs 10 to 14, the first
        // needs 3 + 3 + 1 = 7 and the second 10, but the third needs 13, so the box reads " 10 11
        // +3".
        if (used + id.size() + more + 1 > inside) {
            break;
        }
        // The job offered on this tick has the tick's number as its id, so it stands out in the
        // queue that took it.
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
    // Fills the box to its full width, so that right edges and counts line up; the comparison
    // keeps the unsigned difference from wrapping.
    add(line, std::string(inside > used ? inside - used : 0, ' '));
    add(line, std::string(1, box_right), Ink::box, place.class_number);
    add(line, concat({" ", count_text(run, jobs.size(), count_width), " "}));
    if (!tag.empty()) {
        add(line, tag, tag_ink, place.class_number);
    }
    return line;
}

// The class's name, a count of its jobs, then a line for each of its levels.
void add_class(const StepRun& run, const StepTick& tick, std::int32_t class_number, int width,
               std::vector<ScreenLine>& lines) {
    // Summed before any level is drawn, because the heading with the total comes above them.
    std::size_t held = 0;
    for (std::int32_t level = 1; level <= run.level_count; ++level) {
        held += queue_after(run, Place{class_number, level}, tick.number).size();
    }
    ScreenLine head;
    add(head, concat({"class ", number(class_number)}), Ink::heading, class_number);
    add(head, held == 0   ? ": empty"
              : held == 1 ? ": 1 job"
                          : concat({": ", number(static_cast<std::int64_t>(held)), " jobs"}));
    lines.push_back(std::move(head));
    for (std::int32_t level = 1; level <= run.level_count; ++level) {
        lines.push_back(level_line(run, tick, Place{class_number, level}, width));
    }
}

ScreenLine key_line(const StepView& view) {
    ScreenLine keys;
    const auto key = [&keys](const char* name, const char* what) {
        // Puts the gap before a key instead of after it, so the line neither starts nor ends with
        // one.
        if (!keys.empty()) {
            add(keys, "  ");
        }
        add(keys, name, Ink::label);
        add(keys, what);
    };
    // A message comes first and does not replace the keys, so it is the last thing a narrow screen
    // would cut.
    if (!view.said.empty()) {
        add(keys, view.said, Ink::alert);
        add(keys, "  ");
    }
    // While a number is being typed, only the keys that act on it are listed, and the underscore
    // stands for the cursor.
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

std::int32_t record_step_run(const Scenario& scenario, StepRun* run, ClassNode** hierarchy) {
    // level_count has to be set before play starts, since queue_index uses it to find each job's
    // queue.
    run->level_count = scenario.level_count;
    run->capacity = scenario.capacity;
    run->ticks.clear();
    run->ticks.reserve(static_cast<std::size_t>(scenario.tick_count));
    // assign replaces what an earlier recording left, giving one empty list for each class and
    // level.
    run->queues.assign(
        static_cast<std::size_t>(class_count) * static_cast<std::size_t>(scenario.level_count), {});
    // The next job each queue hands out: the oldest not yet taken.
    std::vector<std::size_t> oldest(run->queues.size(), 0);
    // play_scenario calls back once a tick, and its result is returned as it is. The callback
    // copies what it needs from the Tick, including the reason as a string of its own, so the
    // record keeps no pointer into the play.
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        StepTick kept{tick.number,
                      tick.offered->kind,
                      put_straight(scenario, tick.offered),
                      tick.place,
                      tick.accepted,
                      tick.dispatched,
                      tick.served == nullptr ? -1 : tick.served->id,
                      tick.served_place,
                      Place{last_class, last_level},
                      reason_text(tick)};
        // The offered job is recorded before the served one, so a job put and taken on the same
        // tick is already in its list when it is marked. A refused job enters no list.
        if (tick.accepted) {
            run->queues[queue_index(*run, tick.place)].push_back(
                StepJob{tick.offered->id, step_never});
        }
        if (tick.served != nullptr) {
            const std::size_t index = queue_index(*run, tick.served_place);
            // Jobs are never removed, only marked with the tick that took them, and the index
            // moves on to the next. This relies on a queue handing out its jobs in the order they
            // were put, so the served job is the one at the index.
            run->queues[index][oldest[index]++].taken = tick.number;
        }
        run->ticks.push_back(std::move(kept));
    });
}

// Gives the jobs in a queue once the tick is over, oldest first. The span points into run.queues,
// so it is valid only while the run is left unchanged. A place without a queue gives an empty
// span.
std::span<const StepJob> queue_after(const StepRun& run, Place place, std::int32_t tick) {
    if (!has_queue(run, place)) {
        return {};
    }
    // The jobs wanted lie together, after those already taken and before those not yet put, so two
    // binary searches find them. With job 1 taken at tick 3, job 2 taken at 5 and job 4 never
    // taken, tick 3 skips job 1 and stops before job 4, leaving job 2.
    const std::vector<StepJob>& jobs = run.queues[queue_index(run, place)];
    // Both the ticks that put the jobs and those that took them rise along the list.
    const auto begin = std::partition_point(
        jobs.begin(), jobs.end(), [tick](const StepJob& job) { return job.taken <= tick; });
    // Can start at begin, because a job already taken by this tick was also put by then.
    const auto end = std::partition_point(begin, jobs.end(),
                                          [tick](const StepJob& job) { return job.id <= tick; });
    return {begin, end};
}

// With height 24 and 4 lines on top, 24 - 4 - 2 = 18 rows are left. A reason that wraps takes rows
// from the classes, and a screen too low for them gives 0.
int class_rows(const StepScreen& screen, int height) {
    // The lines above the classes, a rule, and the line of keys.
    return std::max(0, height - static_cast<int>(screen.top.size()) - 2);
}

void step_key(const StepRun& run, StepKey key, int rows, StepView* view) {
    // A message lasts until the next key or digit.
    view->said.clear();
    // Moves one tick at a time for its callers; beyond either end the view stays where it is and
    // says why.
    const auto go = [&](std::int32_t tick, const char* refusal) {
        if (tick < 0 || tick > last_tick(run)) {
            view->said = refusal;
        } else {
            view->tick = tick;
        }
    };
    // Needs a typed number, as std::stoi throws on an empty string; both callers test for one.
    // Digits cannot make a negative number, so only the upper end is checked. The typed digits are
    // dropped even when no such tick exists.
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
    // One line less than the rows shown, so that a line of the old page stays in view: 18 rows
    // move by 17. With 0 or 1 rows it still moves by 1.
    const int page = std::max(1, rows - 1);
    switch (key) {
        case StepKey::enter:
            // Enter finishes a number that has been started, and otherwise steps forward as next
            // does.
            if (!view->typed.empty()) {
                go_typed();
            } else {
                go(view->tick + 1, "this is the last tick");
            }
            break;
        case StepKey::next:
            // Stepping drops a half-typed number, so it cannot join digits typed later.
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
            // May leave the range here, because the number of lines is not known; clamp_scroll
            // brings it back.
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

// Takes a char from '0' to '9', since go_typed later reads the text as a number.
void step_digit(const StepRun& run, char digit, StepView* view) {
    view->said.clear();
    // A lone zero gives way to the next digit, so 0 then 7 is "7". This comes before the length
    // test, or a run whose last tick is 9 would refuse the 7.
    if (view->typed == "0") {
        view->typed.clear();
    }
    // Allows as many digits as the last tick has: with last tick 50, a third digit is refused and
    // the two typed stay. 75 can still be typed, and go_typed turns it down.
    if (view->typed.size() >= number(last_tick(run)).size()) {
        view->said = concat({"the last tick is ", number(last_tick(run))});
        return;
    }
    view->typed.push_back(digit);
}

// With 20 lines and 8 rows the scroll stays within 0 to 12, so the last page is full. The inner
// max keeps the upper bound from falling below 0 when all the lines fit, as std::clamp needs.
void clamp_scroll(const StepScreen& screen, int height, StepView* view) {
    const int rows = class_rows(screen, height);
    const int lines = static_cast<int>(screen.classes.size());
    view->scroll = std::clamp(view->scroll, 0, std::max(0, lines - rows));
}

StepScreen step_screen(const StepRun& run, const StepView& view, int width) {
    StepScreen screen;
    // The index is not checked: view.tick has to lie from 0 to the last tick, so a run without
    // ticks cannot be drawn.
    const StepTick& tick = run.ticks[static_cast<std::size_t>(view.tick)];
    screen.top = top_lines(run, tick, width);
    for (std::int32_t class_number = 1; class_number <= class_count; ++class_number) {
        // All the classes are built whatever the scroll; screen_text picks the rows that show.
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

// Gives plain rows without inks, each cut at width columns. There are height rows in all, unless
// the top lines, the rule and the keys alone need more.
std::vector<std::string> screen_text(const StepScreen& screen, const StepView& view, int width,
                                     int height) {
    std::vector<std::string> text;
    const auto put = [&](const ScreenLine& line) {
        std::string row;
        std::size_t columns = 0;
        for (const Span& span : line) {
            for (const char byte : span.text) {
                // Leaves only this span; columns stays at width, so each later span stops at its
                // first char.
                if (columns == static_cast<std::size_t>(width)) {
                    break;
                }
                row += byte == box_left || byte == box_right ? "\u2502"
                       : byte == rule                        ? "\u2500"
                                                             : std::string(1, byte);
                ++columns;
            }
        }
        text.push_back(std::move(row));
    };
    for (const ScreenLine& line : screen.top) {
        put(line);
    }
    put(rule_line(screen, view, width, height));
    const int rows = class_rows(screen, height);
    for (int row = 0; row < rows; ++row) {
        // A negative scroll would turn into a huge index here and show blank rows, so the scroll
        // has to be clamped first.
        const auto at = static_cast<std::size_t>(view.scroll) + static_cast<std::size_t>(row);
        // Blank rows fill up below the last class, which keeps the line of keys at the bottom.
        put(at < screen.classes.size() ? screen.classes[at] : ScreenLine{});
    }
    put(screen.keys);
    return text;
}

}  // namespace mlq
