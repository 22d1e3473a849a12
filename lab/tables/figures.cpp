#include <array>
#include <string_view>
#include <vector>

#include "lab/record/reason.hpp"
#include "lab/tables/tables.hpp"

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

Figures count(const Run& run) {
    Figures figures{};
    for (ClassFigures& one : figures) {
        one.longest_wait = -1;
        one.longest_queued = -1;
    }
    for (const TickRecord& tick : run.ticks) {
        ClassFigures& offered = figures_of(figures, tick.place, tick.refusal);
        ++offered.offered;
        offered.accepted += tick.accepted ? 1 : 0;
        if (tick.served >= 0) {
            // A job's id is the tick that offered it.
            const std::int32_t wait = tick.number - tick.served;
            ClassFigures& served = figures_of(figures, tick.served_place, Refusal::none);
            ++served.served;
            served.total_wait += wait;
            served.longest_wait = std::max(wait, served.longest_wait);
        }
    }
    const std::int32_t last = last_tick(run);
    for (std::size_t index = 0; index < run.queues.size(); ++index) {
        const Place place = queue_place(index, run.scenario.level_count);
        ClassFigures& queued = figures_of(figures, place, Refusal::none);
        for (const QueuedJob& job : queue_after_tick(run, place, last)) {
            ++queued.queued;
            queued.longest_queued = std::max(last - job.id, queued.longest_queued);
        }
    }
    return figures;
}

constexpr std::size_t column_count = 9;

// The text's heading is on two lines of short words, so that the figures fit 80 columns. Rules
// side by side have a column of their own first.
constexpr std::array<Column, column_count + 1> ruled_columns{{
    {"rule", "", "rule", Align::left},
    {"class", "", "class", Align::left},
    {"jobs offered", "", "jobs", Align::right},
    {"accepted", "", "accepted", Align::right},
    {"refused", "", "refused", Align::right},
    {"served", "", "served", Align::right},
    {"still queued at the end", "still", "queued", Align::right},
    {"mean wait of those served", "mean", "wait", Align::right},
    {"longest wait of those served", "longest", "wait", Align::right},
    {"longest wait so far of those still queued", "longest", "queued", Align::right},
}};

// One row's cells: the rule's name when `rule` is given, the row's name, then its numbers,
// `none` where there is none to give.
void fill_cells(Cells& cells, const Run* rule, const ClassFigures& one, std::size_t row,
                std::string_view none) {
    clear(cells);
    std::string& text = cells.text;
    if (rule != nullptr) {
        text += rule_name(rule->rule);
        end_cell(cells);
    }
    if (row == no_route_row) {
        text += "no route";
    } else if (row == no_such_level_row) {
        text += refusal_word(Refusal::no_such_level);
    } else {
        text += "class ";
        append_number(text, static_cast<std::int64_t>(row));
    }
    end_cell(cells);
    for (const std::int32_t number :
         {one.offered, one.accepted, one.offered - one.accepted, one.served, one.queued}) {
        append_number(text, number);
        end_cell(cells);
    }
    if (one.served == 0) {
        text += none;
    } else {
        // To one decimal, rounded half up, from whole numbers so that no binary fraction can
        // tip a digit.
        const std::int64_t tenths =
            (one.total_wait * 20 + one.served) / (std::int64_t{one.served} * 2);
        append_number(text, tenths / 10);
        text += ".";
        append_number(text, tenths % 10);
    }
    end_cell(cells);
    for (const std::int32_t longest : {one.longest_wait, one.longest_queued}) {
        if (longest < 0) {
            text += none;
        } else {
            append_number(text, longest);
        }
        end_cell(cells);
    }
}

// The rows written, in order: the classes, then each row of refused jobs that has any.
template <class Visit>
void for_each_row(const Figures& figures, Visit&& visit) {
    for (std::size_t row = 1; row <= class_count; ++row) {
        visit(figures[row], row);
    }
    for (const std::size_t row : {no_route_row, no_such_level_row}) {
        if (figures[row].offered > 0) {
            visit(figures[row], row);
        }
    }
}

}  // namespace

namespace {

// The figures of each of `runs`, its rows after the other's, with a column that names the rule
// when `ruled`.
int write_all_figures(std::span<const Run> runs, bool ruled, TableFormat format, std::FILE* out) {
    std::vector<Figures> figures;
    figures.reserve(runs.size());
    for (const Run& run : runs) {
        figures.push_back(count(run));
    }
    const std::span<const Column> columns = ruled
                                                ? std::span<const Column>(ruled_columns)
                                                : std::span<const Column>(ruled_columns).subspan(1);
    Table table = table_of(format, columns);
    Cells cells = cells_with_room(256, columns.size());
    Output output = output_to(out);
    const std::string_view none = none_text(format);
    const auto each_row = [&](auto&& visit) {
        for (std::size_t index = 0; index < runs.size(); ++index) {
            const Run* rule = ruled ? &runs[index] : nullptr;
            for_each_row(figures[index],
                         [&](const ClassFigures& one, std::size_t row) { visit(rule, one, row); });
        }
    };
    if (format == TableFormat::text) {
        each_row([&](const Run* rule, const ClassFigures& one, std::size_t row) {
            fill_cells(cells, rule, one, row, none);
            measure(table, cells);
        });
    }
    write_heading(output, table);
    each_row([&](const Run* rule, const ClassFigures& one, std::size_t row) {
        fill_cells(cells, rule, one, row, none);
        write_row(output, table, cells);
    });
    return flush(output);
}

}  // namespace

int write_figures(const Run& run, TableFormat format, std::FILE* out) {
    return write_all_figures(std::span<const Run>(&run, 1), false, format, out);
}

int write_rules_figures(std::span<const Run> runs, TableFormat format, std::FILE* out) {
    return write_all_figures(runs, true, format, out);
}

}  // namespace mlq
