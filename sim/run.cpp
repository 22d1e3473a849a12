#include "run.hpp"

#include <cerrno>
#include <cstring>
#include <new>

namespace mlq {

namespace {

constexpr std::int32_t tick_count = 30;
constexpr std::int32_t level_count = 3;
constexpr std::int32_t level_capacity = 4;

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

void print_offer(std::FILE* out, const Job* job, std::int32_t status) {
    std::fprintf(out, status == 0 ? accepted_format : refused_format, job->id, job_priority(job),
                 job_class(job));
}
// NOLINTEND(cppcoreguidelines-pro-bounds-array-to-pointer-decay)
// NOLINTEND(cppcoreguidelines-avoid-c-arrays, modernize-avoid-c-arrays)

void print_service(std::FILE* out, const Job* job) {
    if (job == nullptr) {
        std::fputs("Fronta je prazdna\n\n", out);
    } else {
        std::fprintf(out, "VYSTUP --> ID %d, Priorita %d, Trieda %d\n", job->id, job_priority(job),
                     job_class(job));
    }
}

}  // namespace

std::int32_t run_ticks(ClassNode* hierarchy, std::FILE* out) {
    for (std::int32_t tick = 0; tick < tick_count; ++tick) {
        auto* job = new (std::nothrow) Job{tick, tick % 3 + 1};
        if (job == nullptr) {
            return -1;
        }
        const std::int32_t status = classes_put(hierarchy, job);
        print_offer(out, job, status);
        if (status != 0) {
            delete job;  // refused: the hierarchy did not keep it
        }
        if (tick % 2 == 0) {
            Job* served = classes_dispatch(hierarchy);
            print_service(out, served);
            delete served;
        }
    }
    return 0;
}

int run_program(std::FILE* out, std::FILE* err, ClassNode** hierarchy) {
    *hierarchy = classes_build(level_count, level_capacity);
    if (*hierarchy == nullptr || run_ticks(*hierarchy, out) != 0) {
        std::fputs("mlqsim: out of memory\n", err);
        return 1;
    }
    // Output is buffered, so a failed write may show only here. The last offer line has no
    // newline, so nothing else would push it out before the program waits for its reader.
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        // An earlier failed write leaves only the error flag, and no reason, behind.
        if (errno != 0) {
            std::fprintf(err, "mlqsim: cannot write the report: %s\n", std::strerror(errno));
        } else {
            std::fputs("mlqsim: cannot write the report\n", err);
        }
        return 1;
    }
    return 0;
}

}  // namespace mlq
