#pragma once

// The report in Slovak that mlqsim writes of its run and mlqlab of a scenario, and the check that
// a stream took all that was written to it. Nothing here needs the C++ runtime library.

#include <cstdio>

#include <mlq/tiers.hpp>

#include "sim/scenario.hpp"

namespace mlq {

// The report's texts for one tick: its offer line, then, on a serving tick, the served job or
// "Fronta je prazdna".
void print_tick(std::FILE* out, const Tick& tick);

// Plays `scenario` as play_scenario does, into `*hierarchy` (nullptr if the build failed), and
// writes the report to `out`, making sure that all of it was written. Returns 0, or 1 after one
// line on `err`, which begins with `program`, when memory ran out or `out` could not take the
// report. Jobs still queued at the end stay in the hierarchy.
int run_report(const Scenario& scenario, const char* program, std::FILE* out, std::FILE* err,
               ClassNode** hierarchy);

// Whether `out` took everything written to it: flushes it, and on failure writes one line to
// `err` beginning with `program`, saying what could not be written (`what`).
bool all_written(std::FILE* out, std::FILE* err, const char* program, const char* what);

}  // namespace mlq
