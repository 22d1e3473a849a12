#pragma once

// One writer of rows, which the tick table and the figures share: rows of cells laid out as a
// Markdown table, as RFC 4180 CSV, or as plain text in columns aligned by spaces. Everything
// it needs is had before the first byte is written, so that writing allocates nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mlq {

// The forms in which rows are written.
enum class TableFormat : std::uint8_t {
    markdown,  // a Markdown table, the default
    csv,       // RFC 4180: one header row, CRLF line ends, fields quoted where they need it
    text,      // plain text in columns aligned by spaces, two apart
};

enum class Align : std::uint8_t { left, right };

// A column: its heading in Markdown and CSV, its heading in text on one line or two (the second
// may be empty), how its cells are aligned in Markdown and text, and whether text writes its
// cell on a line of its own under the row's, indented to the second column and wrapped at its
// words, rather than in line.
struct Column {
    std::string_view heading;
    std::string_view text_heading;
    std::string_view text_heading_below;
    Align align;
    bool text_under = false;
};

// Where the rows go: a buffer of fixed room, had at the start and emptied into `out` whenever it
// fills.
struct Output {
    std::FILE* out;
    std::string buffer;
    int error;  // the errno value of the first write that failed, or 0
};

// An Output for `out` with its room had.
Output output_to(std::FILE* out);

// Appends `text`.
void put(Output& output, std::string_view text);

// Empties the buffer into the stream and flushes it. Returns the errno value of the first write
// that failed, or 0.
int flush(Output& output);

// One row's cells, laid end to end in one string that is had once and reused for every row.
struct Cells {
    std::string text;
    std::vector<std::size_t> ends;  // where each cell ends in `text`
};

// Cells with room for `bytes` of text and `count` cells, so that filling them allocates nothing.
Cells cells_with_room(std::size_t bytes, std::size_t count);

// Forgets the cells, keeping their room.
void clear(Cells& cells);

// Ends the cell whose text has been appended to cells.text since the last one ended.
void end_cell(Cells& cells);

// A table being written: its form, its columns and, for text, each column's width (the widest of
// its heading and its cells, in the columns a terminal gives them) and the most columns a line
// may take (0 for no bound): the last column of a row's line is cut to fit, ending in "…", and a
// cell under the row is wrapped within it.
struct Table {
    TableFormat format;
    std::span<const Column> columns;
    std::vector<std::size_t> widths;
    std::size_t line_limit;
};

// A table of `columns` in `format`, its widths those of its headings, its lines within
// `line_limit` columns in text (0 for no bound).
Table table_of(TableFormat format, std::span<const Column> columns, std::size_t line_limit = 0);

// What a cell holds where there is nothing to give: "—" in Markdown and text, empty in CSV.
std::string_view none_text(TableFormat format);

// Widens the text's columns to `cells` (a row written later). The cells of the columns under the
// row are not measured, nor those left out at the end: a last column aligned to the left is
// never padded, so its cells need not be made.
void measure(Table& table, const Cells& cells);

// Writes the heading: Markdown's with its line of alignments, CSV's one row, text's one line or
// two.
void write_heading(Output& output, const Table& table);

// Writes one row of cells, one for each column.
void write_row(Output& output, const Table& table, const Cells& cells);

}  // namespace mlq
