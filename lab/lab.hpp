#pragma once

// What mlqlab writes of a scenario besides its report: the tick table, the figures of each class,
// and the input from which gnuplot draws the run. Each plays the scenario through the driver's
// own tick loop (once; the text table twice), from the dispatcher state (1, 1) that a fresh
// process has, so that scenarios played one after another in one process do not disturb each
// other. Like the driver, nothing here needs the C++ runtime library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <mlq/tiers.hpp>

#include "sim/scenario.hpp"

namespace mlq {

// The classes of every hierarchy, numbered 1 to 4.
constexpr std::int32_t class_count = 4;

// The most jobs, one a tick, that the picture draws, one row each.
constexpr std::int32_t picture_job_limit = 200;

// Writes the list of jobs of `scenario` as --jobs takes it ("1,2,3", "1:3,0"), at most `room`
// bytes with its terminating zero; when it is longer, it is cut after a whole item and ends in
// "…". Returns the length written.
std::size_t job_list_text(const Scenario& scenario, char* text, std::size_t room);

// The forms in which the tick table and the figures are written.
enum class TableFormat : std::uint8_t {
    markdown,  // a Markdown table, the default
    csv,       // RFC 4180: one header row, CRLF line ends, fields quoted where they need it
    text,      // plain text in columns aligned by spaces
};

// Each of these builds the hierarchy of `scenario` into `*hierarchy` (nullptr if that failed)
// and plays it; jobs still queued at the end stay there, as in the driver. Each returns 0, or -1
// when memory ran out; what was written then is cut short.

// The tick table: one row a tick with the job offered, where it was sent, whether it was
// accepted, the job served ("job N", "none" when the dispatcher found every queue empty, or a
// dash on a tick that serves nothing), the dispatcher state after the tick as (class, level),
// the jobs of every non-empty queue after the tick, oldest first, as "c2/l1: 17 20; c3/l2: 1 4"
// (a dash when all are empty), and the tick's reason as tick_reason says it.
// In CSV each number has a field of its own: tick, job, kind (empty for a job put straight),
// class, level, offer, served (the job's id, "none", or empty on a tick that serves nothing),
// last class, last level, the queues (empty when all are), the reason. In text the queues come
// last, after the reason, since theirs is the one column with no bound on its width; the
// scenario is played twice, once to measure the columns.
std::int32_t write_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy,
                         TableFormat format = TableFormat::markdown);

// The figures of each class: jobs offered, accepted, refused, served and still
// queued at the end, the mean wait of those served (to one decimal, rounded half up), the longest
// wait of those served and the longest wait so far of those still queued, a dash where there is
// none. A wait is counted in ticks: the tick of service less the tick of the offer, or, for a job
// still queued, the last tick less the tick of the offer. Jobs whose kind has no route, if any,
// have a row "no route" of their own after the classes, and then jobs whose route names a level
// beyond the level count, if any, a row "no such level"; a class's refused jobs are therefore
// those its full queues refused. In CSV a dash is an empty field; in text the heading is on two
// lines, so that the figures fit 100 columns.
std::int32_t write_figures(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy,
                           TableFormat format = TableFormat::markdown);

// The picture's title: the scenario's sizes and its list of jobs, the list cut short when long.
using PictureTitle = std::array<char, 256>;
void picture_title(const Scenario& scenario, PictureTitle& title);

// What gnuplot reads to draw the run: the run's sizes as variables, its data as inline blocks,
// then `script` (the text of run.gp). Returns -2, writing nothing, when the scenario has more
// ticks than picture_job_limit, -1 when memory ran out, and -3 when `out` took not all of it.
std::int32_t write_gnuplot_input(const Scenario& scenario, const char* script, std::FILE* out,
                                 ClassNode** hierarchy);

}  // namespace mlq
