#pragma once

#include <cstdint>
#include <cstdio>

#include <mlq/tiers.hpp>

namespace mlq {

// Drives mlqsim's thirty ticks on `hierarchy` and writes their report to `out`. Tick t offers a
// new job with id t and kind t % 3 + 1; every even tick also asks the dispatcher for a job. Each
// job is released once it has been reported: a refused one after its offer line, a served one
// after its served line. Jobs still queued at the end stay in the hierarchy. Returns 0, or -1
// when a Job could not be allocated; the report stops there.
std::int32_t run_ticks(ClassNode* hierarchy, std::FILE* out);

// The whole program but its final wait. Builds the hierarchy of four classes with three levels
// of capacity four into `*hierarchy` (nullptr if that failed), writes the report to `out` and
// makes sure that all of it was written. Returns the exit status: 0, or 1 after one line on
// `err` when memory ran out or `out` could not take the report. Nothing else goes to `err`.
int run_program(std::FILE* out, std::FILE* err, ClassNode** hierarchy);

}  // namespace mlq
