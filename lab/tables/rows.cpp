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

// One line of text: each cell padded to its column's width, names to the left and numbers to
// the right, two spaces apart; nothing after the last.
template <class CellOf>
void put_text_line(Output& output, const Table& table, CellOf&& cell_of) {
    const std::size_t count = table.columns.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view cell = cell_of(i);
        const std::size_t columns = columns_of(cell);
        const std::size_t pad = table.widths[i] > columns ? table.widths[i] - columns : 0;
        if (i > 0) {
            put(output, "  ");
        }
        const bool right = table.columns[i].align == Align::right;
        if (right) {
            put_spaces(output, pad);
        }
        put(output, cell);
        if (!right && i + 1 < count) {
            put_spaces(output, pad);
        }
    }
    put(output, "\n");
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

Table table_of(TableFormat format, std::span<const Column> columns) {
    Table table{format, columns, std::vector<std::size_t>(columns.size(), 0)};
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
        table.widths[i] = std::max(table.widths[i], columns_of(cell_at(cells, i)));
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
