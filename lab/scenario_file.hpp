#pragma once

// A scenario kept in a file, so that an exercise can be handed out and kept with its question
// rather than typed again: one "name = value" a line for the options of the command line, and
// two texts of its own, a title and a question. Each setting is handed to the option it names,
// which takes or refuses it as it would on the command line. read_scenario_file, which reads
// the file, is declared with the command line that calls it, in options.hpp.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lab/options.hpp"
#include "lab/tables/rows.hpp"

namespace mlq {

// The most bytes a scenario file holds, and the most characters of its title and question:
// a title fits one line of a terminal, a question a few.
constexpr std::size_t scenario_file_limit = std::size_t{1024} * 1024;
constexpr std::size_t title_limit = 80;
constexpr std::size_t question_limit = 400;

// `text` broken at its spaces into lines of at most `width` characters (UTF-8 counted by the
// character); a word longer than that has a line of its own. No line is empty.
std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width);

// What --table and --figures write above themselves for `question` in `format`: in Markdown a
// paragraph, in text the question wrapped within 80 columns, each followed by an empty line;
// nothing in CSV, which a spreadsheet reads as rows alone, or when there is no question.
std::string question_block(std::string_view question, TableFormat format);

}  // namespace mlq
