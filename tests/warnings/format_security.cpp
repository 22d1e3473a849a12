// A format that is not a literal: -Wformat=2 reports it (-Wformat-security), -Wall's -Wformat
// does not.
#include <cstdio>

void snippet(const char* text) {
    std::printf(text);
}
