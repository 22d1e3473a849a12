#pragma once

// The tables that mlqlab writes of a recorded run: the tick table and the figures of each
// class, in Markdown, CSV or text. Each is a function of the record alone, and allocates all
// it needs before its first byte.

#include <cstdio>
#include <span>

#include "lab/record/run.hpp"
#include "lab/tables/rows.hpp"

namespace mlq {

// The tick table: one row a tick with the job offered, where it was sent ("(class, level)", a
// dash for a kind with no route), whether it was accepted, the job served ("job N", "none" when
// the dispatcher found every queue empty, or a dash on a tick that serves nothing), the
// dispatcher state after the tick as (class, level), the jobs of every non-empty queue after the
// tick, oldest first, as "c2/l1: 17 20; c3/l2: 1 4" (a dash when all are empty), and the tick's
// reason as append_tick_reason says it.
// In CSV each number has a field of its own: tick, job, kind (empty for a job put straight),
// class and level (empty for a kind with no route), offer, served (the job's id, "none", or empty
// on a tick that serves nothing), the served job's class and level (empty when none was), last
// class, last level, the queues (empty when all are), the reason. In text a row's line ends with
// the queues, cut to fit 100 columns, and the reason has lines of its own under it, wrapped
// within them.
int write_table(const Run& run, TableFormat format, std::FILE* out);

// The figures of each class: jobs offered, accepted, refused, served and still queued at the
// end, the mean wait of those served (to one decimal, rounded half up), the longest wait of those
// served and the longest wait so far of those still queued, a dash where there is none. A wait is
// counted in ticks: the tick of service less the tick of the offer, or, for a job still queued,
// the last tick less the tick of the offer. Jobs whose kind has no route, if any, have a row "no
// route" of their own after the classes, and then jobs whose route names a level beyond the level
// count, if any, a row "no such level"; a class's refused jobs are therefore those its full queues
// refused. In CSV a dash is an empty field; in text the heading is on two lines of short words,
// so that the figures fit 80 columns.
int write_figures(const Run& run, TableFormat format, std::FILE* out);

// The same jobs played under each rule of `runs` (two or more, of one scenario), side by side:
// in Markdown and text one row a tick with the job offered and where it was sent, then under
// each rule the offer, the job served and the reason; in CSV one row a tick and rule, a field
// naming the rule before the fields of that rule's own table.
int write_rules_table(std::span<const Run> runs, TableFormat format, std::FILE* out);

// The figures of each rule of `runs`, one block of rows a rule after another, with a first
// column that names the rule; in CSV one row a rule and class (or row of refused jobs).
int write_rules_figures(std::span<const Run> runs, TableFormat format, std::FILE* out);

}  // namespace mlq
