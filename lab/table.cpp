#include <array>
#include <cstring>
#include <string_view>

#include "lab/lab.hpp"
#include "lab/reason.hpp"

namespace mlq {

namespace {

// " 17 20 23": the ids of the jobs from `link` on. A long run's table holds tens of millions of
// them, so they are put together by hand, a buffer at a time, rather than by printf one by one.
void print_ids(std::FILE* out, const FifoNode* link) {
    std::array<char, 4096> buffer{};
    std::size_t used = 0;
    constexpr std::size_t widest = 11;  // " 2147483647"
    for (; link != nullptr; link = link->next) {
        if (used + widest > buffer.size()) {
            std::fwrite(buffer.data(), 1, used, out);
            used = 0;
        }
        std::array<char, widest> digits{};
        std::size_t count = 0;
        // Ids are ticks, so never negative.
        for (auto id = static_cast<std::uint32_t>(link->job->id); count == 0 || id != 0; id /= 10) {
            digits[count++] = static_cast<char>('0' + id % 10);
        }
        buffer[used++] = ' ';
        while (count > 0) {
            buffer[used++] = digits[--count];
        }
    }
    std::fwrite(buffer.data(), 1, used, out);
}

// "c2/l1: 17 20; c3/l2: 1 4", the non-empty queues in class and level order; `none` when every
// queue is empty. The text has no comma, quote or line end, so CSV needs it unquoted.
void print_queues(std::FILE* out, const ClassNode* hierarchy, const char* none) {
    bool any = false;
    for_each_queue(hierarchy, [&](Place place, const Fifo* fifo) {
        if (fifo->head == nullptr) {
            return;
        }
        std::fprintf(out, "%sc%d/l%d:", any ? "; " : "", place.class_number, place.level);
        print_ids(out, fifo->head);
        any = true;
    });
    if (!any) {
        std::fputs(none, out);
    }
}

// One cell as the Markdown and the text show it.
using Cell = Line<48>;

// The cells of a row before its queues and its reason, in the order of the Markdown's columns.
constexpr std::size_t cell_count = 6;
using Cells = std::array<Cell, cell_count>;

void fill_cells(const Scenario& scenario, const Tick& tick, Cells& cells) {
    cells[0] << tick.number;
    cells[1] << "job " << tick.offered->id;
    if (put_straight(scenario, tick.offered)) {
        cells[1] << ", put straight";
    } else {
        cells[1] << ", kind " << tick.offered->kind;
    }
    cells[2] << "(" << tick.place.class_number << ", " << tick.place.level << ")";
    cells[3] << (tick.accepted ? "accepted" : "refused");
    if (tick.served != nullptr) {
        cells[4] << "job " << tick.served->id;
    } else {
        cells[4] << (tick.dispatched ? "none" : "—");
    }
    cells[5] << "(" << last_class << ", " << last_level << ")";
}

void write(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

constexpr std::string_view markdown_heading =
    "| tick | job offered | its class and level | offer | served | state after | queued after "
    "the tick | reason |\n|---|---|---|---|---|---|---|---|\n";

void write_markdown_row(std::FILE* out, const Scenario& scenario, const Tick& tick,
                        const ClassNode* hierarchy) {
    Cells cells;
    fill_cells(scenario, tick, cells);
    Line<cell_count*(sizeof(Cell) + 3) + 2> row;
    for (const Cell& cell : cells) {
        row << "| " << cell.text() << " ";
    }
    row << "| ";
    write(out, row.text());
    print_queues(out, hierarchy, "—");
    ReasonText reason;
    reason << " | ";
    append_reason(tick, reason);
    reason << " |\n";
    write(out, reason.text());
}

// A CSV field: as it is when it needs no quotes, else in double quotes with each quote doubled.
void print_field(std::FILE* out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        std::fwrite(field.data(), 1, field.size(), out);
        return;
    }
    std::fputc('"', out);
    for (const char c : field) {
        if (c == '"') {
            std::fputc('"', out);
        }
        std::fputc(c, out);
    }
    std::fputc('"', out);
}

constexpr std::string_view csv_heading =
    "tick,job,kind,class,level,offer,served,last class,last level,queued after the tick,"
    "reason\r\n";

void write_csv_row(std::FILE* out, const Scenario& scenario, const Tick& tick,
                   const ClassNode* hierarchy) {
    std::fprintf(out, "%d,%d,", tick.number, tick.offered->id);
    if (!put_straight(scenario, tick.offered)) {
        std::fprintf(out, "%d", tick.offered->kind);
    }
    std::fprintf(out, ",%d,%d,%s,", tick.place.class_number, tick.place.level,
                 tick.accepted ? "accepted" : "refused");
    if (tick.served != nullptr) {
        std::fprintf(out, "%d", tick.served->id);
    } else if (tick.dispatched) {
        std::fputs("none", out);
    }
    std::fprintf(out, ",%d,%d,", last_class, last_level);
    print_queues(out, hierarchy, "");
    std::fputc(',', out);
    ReasonText reason;
    print_field(out, tick_reason(tick, reason));
    std::fputs("\r\n", out);
}

// The columns of the text table: the Markdown's cells, the reason, then the queues.
constexpr std::array<const char*, cell_count + 2> text_heading{
    "tick",   "job offered", "class, level", "offer",
    "served", "state after", "reason",       "queued after the tick"};
using Widths = std::array<std::size_t, cell_count + 1>;

// The columns that `text` takes on a terminal: one for each character, UTF-8's continuation
// bytes taking none.
std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
    }
    return columns;
}

void widen(std::size_t& width, std::string_view text) {
    const std::size_t columns = columns_of(text);
    width = columns > width ? columns : width;
}

void print_padded(std::FILE* out, std::string_view text, std::size_t width) {
    std::fwrite(text.data(), 1, text.size(), out);
    for (std::size_t pad = columns_of(text); pad < width + 2; ++pad) {
        std::fputc(' ', out);
    }
}

void measure_text_row(const Scenario& scenario, const Tick& tick, Widths& widths) {
    Cells cells;
    fill_cells(scenario, tick, cells);
    for (std::size_t i = 0; i < cell_count; ++i) {
        widen(widths[i], cells[i].text());
    }
    ReasonText reason;
    widen(widths[cell_count], tick_reason(tick, reason));
}

void write_text_row(std::FILE* out, const Scenario& scenario, const Tick& tick,
                    const ClassNode* hierarchy, const Widths& widths) {
    Cells cells;
    fill_cells(scenario, tick, cells);
    for (std::size_t i = 0; i < cell_count; ++i) {
        print_padded(out, cells[i].text(), widths[i]);
    }
    ReasonText reason;
    print_padded(out, tick_reason(tick, reason), widths[cell_count]);
    print_queues(out, hierarchy, "—");
    std::fputc('\n', out);
}

std::int32_t write_text_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    Widths widths{};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        widen(widths[i], text_heading[i]);
    }
    if (play_scenario(scenario, hierarchy,
                      [&](const Tick& tick) { measure_text_row(scenario, tick, widths); }) != 0) {
        return -1;
    }
    for (std::size_t i = 0; i < widths.size(); ++i) {
        print_padded(out, text_heading[i], widths[i]);
    }
    std::fprintf(out, "%s\n", text_heading.back());
    // Played again on the same hierarchy, emptied and from the same fresh dispatcher state, it
    // goes exactly as it went.
    empty_queues(*hierarchy);
    last_class = 1;
    last_level = 1;
    return play(*hierarchy, scenario,
                [&](const Tick& tick) { write_text_row(out, scenario, tick, *hierarchy, widths); });
}

}  // namespace

std::int32_t write_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy,
                         TableFormat format) {
    switch (format) {
        case TableFormat::text:
            return write_text_table(scenario, out, hierarchy);
        case TableFormat::csv:
            write(out, csv_heading);
            return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
                write_csv_row(out, scenario, tick, *hierarchy);
            });
        case TableFormat::markdown:
            break;
    }
    write(out, markdown_heading);
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        write_markdown_row(out, scenario, tick, *hierarchy);
    });
}

}  // namespace mlq
