#include "sim/report.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace mlq {

namespace {

// The two offer formats are padded with spaces to the same length, so that a served text that
// follows starts in the same column whether the offer was accepted or refused (for numbers of
// as many digits): the refusal's " --> Fronta je plna" takes 19 of the accepted line's 34.
// The padding stays inside the formats, where it costs nothing to print, and the formats are
// arrays, since only for a literal or an array made from one are printf's arguments checked.
// NOLINTBEGIN(cppcoreguidelines-avoid-c-arrays, modernize-avoid-c-arrays)
// NOLINTBEGIN(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
constexpr std::size_t accepted_padding = 34;
constexpr std::size_t refused_padding = 15;
constexpr char accepted_format[] =
    "\n VSTUP --> ID %d, Priorita %d, Trieda %d"
    "                                  ";
constexpr char refused_format[] =
    "\n VSTUP --> ID %d, Priorita %d, Trieda %d --> Fronta je plna"
    "               ";

// The number of spaces that end `text`.
template <std::size_t size>
constexpr std::size_t trailing_spaces(const char (&text)[size]) {
    std::size_t count = 0;
    while (count + 1 < size && text[size - 2 - count] == ' ') {
        ++count;
    }
    return count;
}
static_assert(trailing_spaces(accepted_format) == accepted_padding);
static_assert(trailing_spaces(refused_format) == refused_padding);
static_assert(sizeof accepted_format == sizeof refused_format);

// The report names the level (Priorita) before the class (Trieda).
void print_offer(std::FILE* out, const Tick& tick) {
    std::fprintf(out, tick.accepted ? accepted_format : refused_format, tick.offered->id,
                 tick.place.level, tick.place.class_number);
}
// NOLINTEND(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
// NOLINTEND(cppcoreguidelines-avoid-c-arrays, modernize-avoid-c-arrays)

void print_service(std::FILE* out, const Tick& tick) {
    if (tick.served == nullptr) {
        std::fputs("Fronta je prazdna\n\n", out);
    } else {
        std::fprintf(out, "VYSTUP --> ID %d, Priorita %d, Trieda %d\n", tick.served->id,
                     tick.served_place.level, tick.served_place.class_number);
    }
}

}  // namespace

void print_tick(std::FILE* out, const Tick& tick) {
    print_offer(out, tick);
    if (tick.dispatched) {
        print_service(out, tick);
    }
}

bool all_written(std::FILE* out, std::FILE* err, const char* program, const char* what) {
    // Output is buffered, so a failed write may show only here.
    errno = 0;
    if (std::fflush(out) == 0 && std::ferror(out) == 0) {
        return true;
    }
    // An earlier failed write leaves only the error flag, and no reason, behind.
    if (errno != 0) {
        std::fprintf(err, "%s: cannot write %s: %s\n", program, what, std::strerror(errno));
    } else {
        std::fprintf(err, "%s: cannot write %s\n", program, what);
    }
    return false;
}

int run_report(const Scenario& scenario, const char* program, std::FILE* out, std::FILE* err,
               ClassNode** hierarchy) {
    if (play_scenario(scenario, hierarchy, [out](const Tick& tick) { print_tick(out, tick); }) !=
        0) {
        std::fprintf(err, "%s: out of memory\n", program);
        return 1;
    }
    // The last offer line has no newline, so nothing else would push it out before the program
    // waits for its reader.
    return all_written(out, err, program, "the report") ? 0 : 1;
}

}  // namespace mlq
