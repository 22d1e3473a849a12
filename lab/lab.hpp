#pragma once

// What mlqlab writes of a scenario besides its report: the tick table, the figures of each class,
// and the input from which gnuplot draws the run. Each plays the scenario once, through the
// driver's own tick loop, from the dispatcher state (1, 1) that a fresh process has, so that
// scenarios played one after another in one process do not disturb each other. The hierarchy's
// queues are walked with for_each_queue alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <mlq/tiers.hpp>

#include "sim/scenario.hpp"

namespace mlq {

// The list of jobs of `scenario` as --jobs takes it ("1,2,3", "1:3,0"), at most `limit` bytes;
// when it is longer, it is cut after a whole item and ends in "…", all within `limit`.
std::string job_list_text(const Scenario& scenario, std::size_t limit);

// Each of these builds the hierarchy of `scenario` into `*hierarchy` (nullptr if that failed)
// and plays it; jobs still queued at the end stay there, as in the driver. Each returns 0, or -1
// when memory ran out; what was written then is cut short.

// The tick table, in Markdown: one row a tick with the job offered, where it was sent, whether it
// was accepted, the job served ("job N", "none" when the dispatcher found every queue empty, or
// a dash on a tick that serves nothing), the dispatcher state after the tick as (class, level),
// and the jobs of every non-empty queue after the tick, oldest first, as
// "c2/l1: 17 20; c3/l2: 1 4" (a dash when all are empty).
std::int32_t write_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy);

// The figures of each class, in Markdown: jobs offered, accepted, refused, served and still
// queued at the end, the mean wait of those served (to one decimal, rounded half up), the longest
// wait of those served and the longest wait so far of those still queued, a dash where there is
// none. A wait is counted in ticks: the tick of service less the tick of the offer, or, for a job
// still queued, the last tick less the tick of the offer. Jobs whose kind has no route, if any,
// have a row "no route" of their own.
std::int32_t write_figures(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy);

// The picture's title: the scenario's sizes and its list of jobs, the list cut short when long.
using PictureTitle = std::array<char, 256>;
void picture_title(const Scenario& scenario, PictureTitle& title);

// What gnuplot reads to draw the run: the run's sizes as variables, its data as inline blocks,
// then `script` (the text of run.gp). Returns -1 when the hierarchy or a job could not be
// allocated, and -3 when `out` took not all of it; its own records of the run are held as
// operator new allows. The command line keeps the ticks within the picture's limit.
std::int32_t write_gnuplot_input(const Scenario& scenario, const char* script, std::FILE* out,
                                 ClassNode** hierarchy);

}  // namespace mlq
