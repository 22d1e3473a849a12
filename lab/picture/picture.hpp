#pragma once

// The picture of a recorded run: its gnuplot input, and the picture itself drawn by gnuplot into
// a file.

#include <cstdio>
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

// Draws `run` into the file `path`: gnuplot, found on PATH and started with posix_spawnp
// with its default settings, reads the run's data and run_script on its standard input, and
// its picture reaches `path` whole or not at all. An existing file that is not a regular one
// (a device, a FIFO, or a link to one) is written through; otherwise the picture is written
// beside the file (beside the file a link names) under a temporary name and renamed into
// place, and an existing file keeps its permissions, a new one gets those the umask leaves.
// SIGINT and SIGTERM wait while that temporary file exists, so that they leave nothing behind.
// Returns 0; 2 after one line on `err` when `path` cannot take a file or gnuplot is not found;
// 1 after one line when the picture could not be written, or gnuplot could not be started or
// failed, whose own messages then follow. The caller's signal handlers and mask are as they
// were. Memory for the picture runs out as operator new fails. Its title is picture_title's.
int draw_picture(const Run& run, const std::string& path, std::FILE* err,
                 std::string_view title = {});

}  // namespace mlq
