#include <array>
#include <cinttypes>
#include <string_view>

#include "lab/lab.hpp"
#include "lab/reason.hpp"

namespace mlq {

namespace {

// What one class got, or the jobs that no class took in.
struct ClassFigures {
    std::int32_t offered;
    std::int32_t accepted;
    std::int32_t served;
    std::int32_t queued;
    std::int64_t total_wait;
    std::int32_t longest_wait;    // -1 while none was served
    std::int32_t longest_queued;  // -1 while none is queued
};

// The rows: classes 1 to 4 at their numbers, the jobs whose kind has no route at 0, and those
// whose route names a level beyond the level count after the classes.
constexpr std::size_t no_route_row = 0;
constexpr std::size_t no_such_level_row = class_count + 1;
using Figures = std::array<ClassFigures, class_count + 2>;

// The row that counts a job sent to `place`, refused for `refusal` or taken in.
ClassFigures& figures_of(Figures& figures, Place place, Refusal refusal) {
    if (refusal == Refusal::no_such_level) {
        return figures[no_such_level_row];
    }
    const bool routed = place.class_number >= 1 && place.class_number <= class_count;
    return figures[routed ? static_cast<std::size_t>(place.class_number) : no_route_row];
}

std::int32_t longer(std::int32_t wait, std::int32_t longest) {
    return wait > longest ? wait : longest;
}

void count_tick(Figures& figures, const Tick& tick) {
    ClassFigures& offered = figures_of(figures, tick.place, tick.refusal);
    ++offered.offered;
    offered.accepted += tick.accepted ? 1 : 0;
    if (tick.served != nullptr) {
        // A job's id is the tick that offered it.
        const std::int32_t wait = tick.number - tick.served->id;
        ClassFigures& served = figures_of(figures, tick.served_place, Refusal::none);
        ++served.served;
        served.total_wait += wait;
        served.longest_wait = longer(wait, served.longest_wait);
    }
}

void count_still_queued(Figures& figures, const ClassNode* hierarchy, std::int32_t last_tick) {
    for_each_queue(hierarchy, [&](Place place, const Fifo* fifo) {
        ClassFigures& queued = figures_of(figures, place, Refusal::none);
        for (const FifoNode* link = fifo->head; link != nullptr; link = link->next) {
            ++queued.queued;
            queued.longest_queued = longer(last_tick - link->job->id, queued.longest_queued);
        }
    });
}

// One row's cells: its name, then its numbers, `none` where there is none to give.
constexpr std::size_t cell_count = 9;
using Cell = std::array<char, 48>;
using Cells = std::array<Cell, cell_count>;

void fill_cells(const ClassFigures& one, std::size_t row, const char* none, Cells& cells) {
    if (row == no_route_row) {
        std::snprintf(cells[0].data(), cells[0].size(), "%s", "no route");
    } else if (row == no_such_level_row) {
        std::snprintf(cells[0].data(), cells[0].size(), "%s",
                      refusal_word(Refusal::no_such_level).data());
    } else {
        std::snprintf(cells[0].data(), cells[0].size(), "class %d", static_cast<int>(row));
    }
    const std::array<std::int32_t, 5> counts{one.offered, one.accepted, one.offered - one.accepted,
                                             one.served, one.queued};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::snprintf(cells[i + 1].data(), cells[i + 1].size(), "%d", counts[i]);
    }
    if (one.served == 0) {
        std::snprintf(cells[6].data(), cells[6].size(), "%s", none);
    } else {
        // To one decimal, rounded half up, from whole numbers so that no binary fraction can
        // tip a digit.
        const std::int64_t tenths =
            (one.total_wait * 20 + one.served) / (std::int64_t{one.served} * 2);
        std::snprintf(cells[6].data(), cells[6].size(), "%" PRId64 ".%" PRId64, tenths / 10,
                      tenths % 10);
    }
    const std::array<std::int32_t, 2> longest{one.longest_wait, one.longest_queued};
    for (std::size_t i = 0; i < longest.size(); ++i) {
        if (longest[i] < 0) {
            std::snprintf(cells[i + 7].data(), cells[i + 7].size(), "%s", none);
        } else {
            std::snprintf(cells[i + 7].data(), cells[i + 7].size(), "%d", longest[i]);
        }
    }
}

// The rows written, in order: the classes, then each row of refused jobs that has any.
template <class Write>
void for_each_row(const Figures& figures, Write&& write) {
    for (std::size_t row = 1; row <= class_count; ++row) {
        write(figures[row], row);
    }
    for (const std::size_t row : {no_route_row, no_such_level_row}) {
        if (figures[row].offered > 0) {
            write(figures[row], row);
        }
    }
}

// How a form writes a row of cells: `open`, the cells apart by `between`, then `close`; `none`
// where there is nothing to measure.
struct RowForm {
    const char* heading;
    const char* none;
    const char* open;
    const char* between;
    const char* close;
};

constexpr RowForm markdown_form{
    "| class | jobs offered | accepted | refused | served | still queued at the end | mean wait "
    "of those served | longest wait of those served | longest wait so far of those still queued "
    "|\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
    "—", "| ", " | ", " |\n"};

// No CSV field has a comma, a quote or a line end, so none is quoted.
constexpr RowForm csv_form{
    "class,jobs offered,accepted,refused,served,still queued at the end,mean wait of those "
    "served,longest wait of those served,longest wait so far of those still queued\r\n",
    "", "", ",", "\r\n"};

void write_rows(std::FILE* out, const Figures& figures, const RowForm& form) {
    std::fputs(form.heading, out);
    for_each_row(figures, [&](const ClassFigures& one, std::size_t row) {
        Cells cells;
        fill_cells(one, row, form.none, cells);
        std::fputs(form.open, out);
        for (std::size_t i = 0; i < cell_count; ++i) {
            std::fprintf(out, "%s%s", i == 0 ? "" : form.between, cells[i].data());
        }
        std::fputs(form.close, out);
    });
}

// The text's heading, on two lines so that the figures fit 100 columns.
constexpr std::array<std::array<std::string_view, cell_count>, 2> text_heading{{
    {"class", "jobs", "", "refused,", "", "still", "mean wait", "longest wait", "longest wait"},
    {"", "offered", "accepted", "queue full", "served", "queued", "of served", "of served",
     "of queued"},
}};

std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
    }
    return columns;
}

// Each cell padded to its column's width: the names to the left, the numbers to the right,
// two spaces apart; nothing after the last.
void print_text_row(std::FILE* out, const std::array<std::string_view, cell_count>& cells,
                    const std::array<std::size_t, cell_count>& widths) {
    for (std::size_t i = 0; i < cell_count; ++i) {
        const std::size_t pad = widths[i] - columns_of(cells[i]);
        if (i > 0) {
            std::fprintf(out, "  %*s", static_cast<int>(pad), "");
        }
        std::fwrite(cells[i].data(), 1, cells[i].size(), out);
        if (i == 0) {
            std::fprintf(out, "%*s", static_cast<int>(pad), "");
        }
    }
    std::fputc('\n', out);
}

void write_text(std::FILE* out, const Figures& figures) {
    std::array<std::size_t, cell_count> widths{};
    const auto widen = [&](std::size_t i, std::string_view text) {
        const std::size_t columns = columns_of(text);
        widths[i] = columns > widths[i] ? columns : widths[i];
    };
    for (const auto& line : text_heading) {
        for (std::size_t i = 0; i < cell_count; ++i) {
            widen(i, line[i]);
        }
    }
    for_each_row(figures, [&](const ClassFigures& one, std::size_t row) {
        Cells cells;
        fill_cells(one, row, "—", cells);
        for (std::size_t i = 0; i < cell_count; ++i) {
            widen(i, cells[i].data());
        }
    });
    for (const auto& line : text_heading) {
        print_text_row(out, line, widths);
    }
    for_each_row(figures, [&](const ClassFigures& one, std::size_t row) {
        Cells cells;
        fill_cells(one, row, "—", cells);
        std::array<std::string_view, cell_count> views;
        for (std::size_t i = 0; i < cell_count; ++i) {
            views[i] = cells[i].data();
        }
        print_text_row(out, views, widths);
    });
}

}  // namespace

std::int32_t write_figures(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy,
                           TableFormat format) {
    Figures figures{};
    for (ClassFigures& one : figures) {
        one.longest_wait = -1;
        one.longest_queued = -1;
    }
    const std::int32_t status =
        play_scenario(scenario, hierarchy, [&](const Tick& tick) { count_tick(figures, tick); });
    if (status != 0) {
        return status;
    }
    count_still_queued(figures, *hierarchy, scenario.tick_count - 1);
    switch (format) {
        case TableFormat::csv:
            write_rows(out, figures, csv_form);
            break;
        case TableFormat::text:
            write_text(out, figures);
            break;
        case TableFormat::markdown:
            write_rows(out, figures, markdown_form);
            break;
    }
    return 0;
}

}  // namespace mlq
