#pragma once

#include <string>
#include <vector>

namespace mlq_doc {

// The lines of `text`, without their newlines; a last line without one is a line too.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace mlq_doc
