#include "lab/tables/rows.hpp"

#include <algorithm>
#include <cerrno>

namespace mlq {

namespace {

// Room enough that a long table is written in few large writes.
constexpr std::size_t output_room = std::size_t{1} << 16U;

std::string_view cell_at(const Cells& cells, std::size_t index) {
    const std::size_t begin = index == 0 ? 0 : cells.ends[index - 1];
    return std::string_view(cells.text).substr(begin, cells.ends[index] - begin);
}

// The columns that `text` takes on a terminal: one for each character, UTF-8's continuation
// bytes taking none.
std::size_t columns_of(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        columns += (static_cast<unsigned char>(c) & 0xC0U) == 0x80U ? 0 : 1;
    }
    return columns;
}

void put_spaces(Output& output, std::size_t count) {
    constexpr std::string_view spaces = "                                ";
    for (; count > spaces.size(); count -= spaces.size()) {
        put(output, spaces);
    }
    put(output, spaces.substr(0, count));
}

// A CSV field: as it is when it needs no quotes, else in double quotes with each quote doubled.
void put_field(Output& output, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        put(output, field);
        return;
    }
    put(output, "\"");
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
         quote = field.find('"')) {
        put(output, field.substr(0, quote + 1));
        put(output, "\"");
        field.remove_prefix(quote + 1);
    }
    put(output, field);
    put(output, "\"");
}

// Cuts `text` to at most `room` columns: whole if it fits, else up to a space with " …" after
// it (or "…" alone where no space leaves room).
std::string_view cut_to(std::string_view text, std::size_t room, bool& cut) {
    cut = columns_of(text) > room;
    if (!cut) {
        return text;
    }
    constexpr std::size_t ellipsis = 2;  // " …"
    std::size_t end = 0;
    for (std::size_t space = text.find(' '); space != std::string_view::npos;
         space = text.find(' ', space + 1)) {
        if (columns_of(text.substr(0, space)) + ellipsis > room) {
            break;
        }
        end = space;
    }
    return text.substr(0, end);
}

// `text` wrapped at its words into lines of at most `room` columns, each after `indent` spaces;
// a word longer than a line has one of its own.
void put_wrapped(Output& output, std::string_view text, std::size_t indent, std::size_t room) {
    while (!text.empty()) {
        std::size_t end = text.size();
        if (columns_of(text) > room) {
            const std::size_t space = text.rfind(' ', room);
            end = space == std::string_view::npos || space == 0 ? text.find(' ') : space;
            end = end == std::string_view::npos ? text.size() : end;
        }
        put_spaces(output, indent);
        put(output, text.substr(0, end));
        put(output, "\n");
        text.remove_prefix(end);
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    }
}

// Cell `i` of a row's line, `used` columns in: padded to its column's width, a name to the left
// and a number to the right, or, as the line's `last`, unpadded and cut to the line's bound.
// Returns the columns it takes.
std::size_t put_text_cell(Output& output, const Table& table, std::size_t i, std::string_view cell,
                          bool last, std::size_t used) {
    bool cut = false;
    if (last && table.line_limit > used) {
        cell = cut_to(cell, table.line_limit - used, cut);
    }
    const std::size_t columns = columns_of(cell);
    const std::size_t pad = table.widths[i] > columns ? table.widths[i] - columns : 0;
    const bool right = table.columns[i].align == Align::right;
    if (right) {
        put_spaces(output, pad);
    }
    put(output, cell);
    if (cut) {
        put(output, cell.empty() ? "…" : " …");
    } else if (!right && !last) {
        put_spaces(output, pad);
    }
    return std::max(columns, table.widths[i]);
}

// One row in text: the cells in line, two spaces apart, nothing after the last; then each cell
// under the row on lines of its own, under the second column, wrapped within the line's bound.
template <class CellOf>
void put_text_line(Output& output, const Table& table, CellOf&& cell_of) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        last = table.columns[i].text_under ? last : i;
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i <= last; ++i) {
        if (table.columns[i].text_under) {
            continue;
        }
        if (i > 0) {
            put(output, "  ");
            used += 2;
        }
        used += put_text_cell(output, table, i, cell_of(i), i == last, used);
    }
    put(output, "\n");
    const std::size_t indent = table.widths.empty() ? 0 : table.widths[0] + 2;
    const std::size_t room =
        table.line_limit > indent + 20 ? table.line_limit - indent : std::string_view::npos;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].text_under) {
            put_wrapped(output, cell_of(i), indent, room);
        }
    }
}

template <class CellOf>
void put_line(Output& output, const Table& table, CellOf&& cell_of) {
    switch (table.format) {
        case TableFormat::csv:
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                if (i > 0) {
                    put(output, ",");
                }
                put_field(output, cell_of(i));
            }
            put(output, "\r\n");
            return;
        case TableFormat::text:
            put_text_line(output, table, cell_of);
            return;
        case TableFormat::markdown:
            break;
    }
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        put(output, i == 0 ? "| " : " | ");
        put(output, cell_of(i));
    }
    put(output, " |\n");
}

// Writes `text` to the stream, keeping the reason of the first failure: a stream keeps only its
// error flag, and what it says of a later write may be nothing.
void write_out(Output& output, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), output.out) != text.size() && output.error == 0) {
        output.error = errno != 0 ? errno : EIO;
    }
}

}  // namespace

Output output_to(std::FILE* out) {
    Output output{out, {}, 0};
    output.buffer.reserve(output_room);
    return output;
}

void put(Output& output, std::string_view text) {
    if (output.buffer.size() + text.size() > output.buffer.capacity()) {
        flush(output);
        if (text.size() > output.buffer.capacity()) {
            write_out(output, text);
            return;
        }
    }
    output.buffer.append(text);
}

int flush(Output& output) {
    write_out(output, output.buffer);
    output.buffer.clear();
    if (std::fflush(output.out) != 0 && output.error == 0) {
        output.error = errno != 0 ? errno : EIO;
    }
    return output.error;
}

Cells cells_with_room(std::size_t bytes, std::size_t count) {
    Cells cells;
    cells.text.reserve(bytes);
    cells.ends.reserve(count);
    return cells;
}

void clear(Cells& cells) {
    cells.text.clear();
    cells.ends.clear();
}

void end_cell(Cells& cells) {
    cells.ends.push_back(cells.text.size());
}

Table table_of(TableFormat format, std::span<const Column> columns, std::size_t line_limit) {
    Table table{format, columns, std::vector<std::size_t>(columns.size(), 0), line_limit};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        table.widths[i] = std::max(columns_of(columns[i].text_heading),
                                   columns_of(columns[i].text_heading_below));
    }
    return table;
}

std::string_view none_text(TableFormat format) {
    return format == TableFormat::csv ? "" : "—";
}

void measure(Table& table, const Cells& cells) {
    const std::size_t measured = std::min(cells.ends.size(), table.columns.size());
    for (std::size_t i = 0; i < measured; ++i) {
        if (!table.columns[i].text_under) {
            table.widths[i] = std::max(table.widths[i], columns_of(cell_at(cells, i)));
        }
    }
}

void write_heading(Output& output, const Table& table) {
    const auto columns = table.columns;
    if (table.format != TableFormat::text) {
        put_line(output, table, [&](std::size_t i) { return columns[i].heading; });
        if (table.format == TableFormat::markdown) {
            for (const Column& column : columns) {
                put(output, column.align == Align::right ? "|---:" : "|---");
            }
            put(output, "|\n");
        }
        return;
    }
    put_line(output, table, [&](std::size_t i) { return columns[i].text_heading; });
    bool below = false;
    for (const Column& column : columns) {
        below = below || !column.text_heading_below.empty();
    }
    if (below) {
        put_line(output, table, [&](std::size_t i) { return columns[i].text_heading_below; });
    }
}

void write_row(Output& output, const Table& table, const Cells& cells) {
    put_line(output, table, [&](std::size_t i) { return cell_at(cells, i); });
}

}  // namespace mlq
