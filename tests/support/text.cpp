/*
 * Splits with std::getline, so empty text gives no lines and a final newline adds none.
 */
#include "tests/support/text.hpp"

#include <sstream>

namespace mlq_doc {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace mlq_doc
