#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "lab/record/reason.hpp"
#include "lab/tables/tables.hpp"

namespace mlq {

namespace {

constexpr std::array<Column, 8> markdown_columns{{
    {"tick", "", "", Align::left},
    {"job offered", "", "", Align::left},
    {"its class and level", "", "", Align::left},
    {"offer", "", "", Align::left},
    {"served", "", "", Align::left},
    {"state after", "", "", Align::left},
    {"queued after the tick", "", "", Align::left},
    {"reason", "", "", Align::left},
}};

// In text the queues come last on the row's line, cut to the line's bound, and the reason has
// lines of its own under it, so that the table fits a terminal of 100 columns.
constexpr std::size_t text_line_limit = 100;
constexpr std::array<Column, 8> text_columns{{
    {"", "tick", "", Align::left},
    {"", "job offered", "", Align::left},
    {"", "class, level", "", Align::left},
    {"", "offer", "", Align::left},
    {"", "served", "", Align::left},
    {"", "state after", "", Align::left},
    {"", "queued after", "", Align::left},
    {"", "reason", "", Align::left, true},
}};

constexpr std::array<Column, 13> csv_columns{{
    {"tick", "", "", Align::left},
    {"job", "", "", Align::left},
    {"kind", "", "", Align::left},
    {"class", "", "", Align::left},
    {"level", "", "", Align::left},
    {"offer", "", "", Align::left},
    {"served", "", "", Align::left},
    {"served class", "", "", Align::left},
    {"served level", "", "", Align::left},
    {"last class", "", "", Align::left},
    {"last level", "", "", Align::left},
    {"queued after the tick", "", "", Align::left},
    {"reason", "", "", Align::left},
}};

std::span<const Column> columns_of(TableFormat format) {
    switch (format) {
        case TableFormat::csv:
            return csv_columns;
        case TableFormat::text:
            return text_columns;
        case TableFormat::markdown:
            break;
    }
    return markdown_columns;
}

// "(2, 1)"; `none` for a kind with no route, which has no place.
void append_place(std::string& text, Place place, std::string_view none) {
    if (place.class_number == 0) {
        text += none;
        return;
    }
    text += "(";
    append_number(text, place.class_number);
    text += ", ";
    append_number(text, place.level);
    text += ")";
}

// "c2/l1: 17 20; c3/l2: 1 4", the non-empty queues after `tick` in class and level order;
// `none` when every queue is empty. The text has no comma, quote or line end, so CSV needs it
// unquoted.
void append_queues(std::string& text, const Run& run, std::int32_t tick, std::string_view none) {
    bool any = false;
    for (std::size_t index = 0; index < run.queues.size(); ++index) {
        const Place place = queue_place(index, run.scenario.level_count);
        const std::span<const QueuedJob> jobs = queue_after_tick(run, place, tick);
        if (jobs.empty()) {
            continue;
        }
        text += any ? "; c" : "c";
        append_number(text, place.class_number);
        text += "/l";
        append_number(text, place.level);
        text += ":";
        // A long run's table holds tens of millions of ids, so they are written straight into
        // room made for the widest of them, " 2147483647", which the cells have.
        constexpr std::size_t widest = 11;
        const std::size_t at = text.size();
        text.resize(at + widest * jobs.size());
        char* next = text.data() + at;
        for (const QueuedJob& job : jobs) {
            *next++ = ' ';
            next = std::to_chars(next, next + widest - 1, job.id).ptr;
        }
        text.resize(static_cast<std::size_t>(next - text.data()));
        any = true;
    }
    if (!any) {
        text += none;
    }
}

// The cells of the tick, the job offered and where it was sent, which every rule shares.
void fill_offered(Cells& cells, const TickRecord& tick) {
    std::string& text = cells.text;
    append_number(text, tick.number);
    end_cell(cells);
    text += "job ";
    append_number(text, tick.number);
    if (tick.straight) {
        text += ", put straight";
    } else {
        text += ", kind ";
        append_number(text, tick.kind);
    }
    end_cell(cells);
    append_place(text, tick.place, "—");
    end_cell(cells);
}

// "job 4", "none" when the dispatcher found every queue empty, or "—" on a tick that does not
// dispatch.
void append_served(std::string& text, const TickRecord& tick) {
    if (tick.served >= 0) {
        text += "job ";
        append_number(text, tick.served);
    } else {
        text += tick.dispatched ? "none" : "—";
    }
}

void fill_csv(Cells& cells, const Run& run, const TickRecord& tick) {
    std::string& text = cells.text;
    const auto number_cell = [&](std::int32_t number, bool given = true) {
        if (given) {
            append_number(text, number);
        }
        end_cell(cells);
    };
    const bool routed = tick.place.class_number != 0;
    const bool served = tick.served >= 0;
    number_cell(tick.number);
    number_cell(tick.number);
    number_cell(tick.kind, !tick.straight);
    number_cell(tick.place.class_number, routed);
    number_cell(tick.place.level, routed);
    text += tick.accepted ? "accepted" : "refused";
    end_cell(cells);
    if (served) {
        append_number(text, tick.served);
    } else if (tick.dispatched) {
        text += "none";
    }
    end_cell(cells);
    number_cell(tick.served_place.class_number, served);
    number_cell(tick.served_place.level, served);
    number_cell(tick.memory_after.class_number);
    number_cell(tick.memory_after.level);
    append_queues(text, run, tick.number, "");
    end_cell(cells);
    append_tick_reason(tick, text);
    end_cell(cells);
}

// The Markdown's and the text's cells; the queues and the reason, which are not measured, only
// `with_queues`.
void fill_cells(Cells& cells, const Run& run, const TickRecord& tick, TableFormat format,
                bool with_queues) {
    clear(cells);
    if (format == TableFormat::csv) {
        fill_csv(cells, run, tick);
        return;
    }
    std::string& text = cells.text;
    fill_offered(cells, tick);
    text += tick.accepted ? "accepted" : "refused";
    end_cell(cells);
    append_served(text, tick);
    end_cell(cells);
    append_place(text, tick.memory_after, "—");
    end_cell(cells);
    if (!with_queues) {
        return;
    }
    append_queues(text, run, tick.number, "—");
    end_cell(cells);
    append_tick_reason(tick, text);
    end_cell(cells);
}

}  // namespace

int write_table(const Run& run, TableFormat format, std::FILE* out) {
    Table table =
        table_of(format, columns_of(format), format == TableFormat::text ? text_line_limit : 0);
    // Room for the longest row: every job of the run in its queues, each with its space and
    // digits, every queue's name, and the other cells and the reason.
    const std::size_t ticks = run.ticks.size();
    Cells cells = cells_with_room(12 * ticks + 16 * run.queues.size() + 512, table.columns.size());
    Output output = output_to(out);
    if (format == TableFormat::text) {
        for (const TickRecord& tick : run.ticks) {
            fill_cells(cells, run, tick, format, false);
            measure(table, cells);
        }
    }
    write_heading(output, table);
    for (const TickRecord& tick : run.ticks) {
        fill_cells(cells, run, tick, format, true);
        write_row(output, table, cells);
    }
    return flush(output);
}

namespace {

// The columns of rules side by side: in Markdown and text those that every rule shares, then the
// offer, the job served and the reason under each rule; in CSV a column that names the rule
// before the columns of one rule's table, one row a tick and rule. The names are kept in
// `names`, to which the columns point.
std::vector<Column> side_by_side_columns(std::span<const Run> runs, TableFormat format,
                                         std::vector<std::string>& names) {
    std::vector<Column> columns;
    if (format == TableFormat::csv) {
        columns.push_back({"rule", "", "", Align::left});
        columns.insert(columns.end(), csv_columns.begin(), csv_columns.end());
        return columns;
    }
    const std::span<const Column> single = columns_of(format);
    columns.insert(columns.end(), single.begin(), single.begin() + 3);
    if (format == TableFormat::text) {
        // In text, so that four rules fit 100 columns, each rule has one column, the rule's
        // name over "served", which says "refused; " first when the offer was refused; then
        // each rule's reason has lines of its own under the row, in the order of the rules.
        names.reserve(runs.size());
        for (const Run& run : runs) {
            columns.push_back({"", rule_name(run.rule), "served", Align::left});
        }
        for (const Run& run : runs) {
            std::string& name = names.emplace_back("reason, ");
            name += rule_name(run.rule);
            columns.push_back({"", name, "", Align::left, true});
        }
        return columns;
    }
    names.reserve(3 * runs.size());
    for (const Run& run : runs) {
        for (const std::string_view what : {"offer", "served", "reason"}) {
            std::string& name = names.emplace_back(what);
            name += ", ";
            name += rule_name(run.rule);
            columns.push_back({name, "", "", Align::left});
        }
    }
    return columns;
}

void fill_side_by_side(Cells& cells, std::span<const Run> runs, std::size_t index,
                       TableFormat format) {
    clear(cells);
    fill_offered(cells, runs[0].ticks[index]);
    std::string& text = cells.text;
    if (format == TableFormat::text) {
        for (const Run& run : runs) {
            const TickRecord& tick = run.ticks[index];
            text += tick.accepted ? "" : "refused; ";
            append_served(text, tick);
            end_cell(cells);
        }
        for (const Run& run : runs) {
            append_tick_reason(run.ticks[index], text);
            end_cell(cells);
        }
        return;
    }
    for (const Run& run : runs) {
        const TickRecord& tick = run.ticks[index];
        text += tick.accepted ? "accepted" : "refused";
        end_cell(cells);
        append_served(text, tick);
        end_cell(cells);
        append_tick_reason(tick, text);
        end_cell(cells);
    }
}

}  // namespace

int write_rules_table(std::span<const Run> runs, TableFormat format, std::FILE* out) {
    std::vector<std::string> names;
    const std::vector<Column> columns = side_by_side_columns(runs, format, names);
    Table table = table_of(format, columns, format == TableFormat::text ? text_line_limit : 0);
    const std::size_t ticks = runs[0].ticks.size();
    std::size_t queues = 0;
    for (const Run& run : runs) {
        queues = std::max(queues, run.queues.size());
    }
    // Room for the longest row: a whole row of one rule's CSV, or every rule's reason.
    Cells cells =
        cells_with_room(12 * ticks + 16 * queues + 512 * (runs.size() + 1), table.columns.size());
    Output output = output_to(out);
    if (format == TableFormat::csv) {
        write_heading(output, table);
        for (std::size_t index = 0; index < ticks; ++index) {
            for (const Run& run : runs) {
                clear(cells);
                cells.text += rule_name(run.rule);
                end_cell(cells);
                fill_csv(cells, run, run.ticks[index]);
                write_row(output, table, cells);
            }
        }
        return flush(output);
    }
    if (format == TableFormat::text) {
        for (std::size_t index = 0; index < ticks; ++index) {
            fill_side_by_side(cells, runs, index, format);
            measure(table, cells);
        }
    }
    write_heading(output, table);
    for (std::size_t index = 0; index < ticks; ++index) {
        fill_side_by_side(cells, runs, index, format);
        write_row(output, table, cells);
    }
    return flush(output);
}

}  // namespace mlq
