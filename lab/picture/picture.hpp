#pragma once

// The picture of a recorded run, or of the same jobs recorded under several rules, a panel
// each: its gnuplot input, and the picture itself drawn by gnuplot into a file.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "lab/record/run.hpp"

namespace mlq {

// The gnuplot script that draws the picture from the run's data (the text of run.gp).
extern const std::string_view run_script;

// The picture's title: `given` when there is one (a scenario file's), else the scenario's sizes
// and every item of its list of jobs that a tick reaches, with the count of those beyond.
std::string picture_title(const Scenario& scenario, std::string_view given = {});

// What gnuplot reads to draw `run`, titled as picture_title says: the run's sizes as variables,
// its data as inline blocks, then run_script. Memory for it runs out as operator new fails.
std::string gnuplot_input(const Run& run, std::string_view title = {});

// The same for the runs of one scenario under several rules (one or more; one draws as above):
// one panel a run, in their order, each headed by its rule, on one axis of ticks, under one key
// and one scale of the queues' lengths. The shared sizes come first, the key's counts summed
// over the runs; then `panels`, and each panel's rule, counts and blocks, their names ending in
// "_1", "_2" and so on.
std::string gnuplot_input(std::span<const Run> runs, std::string_view title = {});

// Draws `run` into the file `path`: gnuplot, found on PATH and started with posix_spawnp with
// its default settings, reads the run's data and run_script on its standard input; once it has
// drawn the whole picture, and only then, `path` is opened for writing (made with the
// permissions the umask leaves of rw-rw-rw-, or truncated with its own; a link, a device or a
// FIFO written through by the system) and the picture written to it. Returns 0; 2 after one line
// on `err` when gnuplot is not found or `path` cannot be opened; 1 after one line when gnuplot
// could not be started or failed (its own messages then follow), or the picture could not be
// written whole. The caller's signal handlers and mask are as they were. Memory for the picture
// runs out as operator new fails. Its title is picture_title's.
int draw_picture(const Run& run, const std::string& path, std::FILE* err,
                 std::string_view title = {});

// Draws the runs of one scenario under several rules into `path`, a panel each, as
// gnuplot_input(runs) says, and as draw_picture(run) does in every other way.
int draw_picture(std::span<const Run> runs, const std::string& path, std::FILE* err,
                 std::string_view title = {});

}  // namespace mlq
