#pragma once

// The picture of a run: its gnuplot input, and the picture itself drawn by gnuplot into a file.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "sim/scenario.hpp"

namespace mlq {

// The gnuplot script that draws the picture from the run's data (the text of run.gp).
extern const std::string_view run_script;

// What gnuplot is handed for `scenario`: write_gnuplot_input's text with run_script, into
// `input`. Returns 0, or -1 when memory ran out (when the text could not be held, as operator
// new fails: std::bad_alloc unless a new handler ends the program first).
std::int32_t gnuplot_input(const Scenario& scenario, std::string& input, ClassNode** hierarchy);

// Draws `scenario` into the file `path`: gnuplot, found on PATH and started with posix_spawnp
// with its default settings, reads the run's data and run_script on its standard input; once
// it has drawn the whole picture, and only then, `path` is opened for writing (made with the
// permissions the umask leaves of rw-rw-rw-, or truncated with its own; a link, a device or a
// FIFO written through by the system) and the picture written to it. Returns 0; 2 after one line
// on `err` when gnuplot is not found or `path` cannot be opened; 1 after one line when memory
// ran out, gnuplot could not be started or failed (its own messages then follow), or the
// picture could not be written whole. The caller's signal handlers and mask are as they were.
// The hierarchy played is left in `*hierarchy`, as the writers of lab.hpp leave it. Memory for
// the picture runs out as operator new fails.
int draw_picture(const Scenario& scenario, const std::string& path, std::FILE* err,
                 ClassNode** hierarchy);

}  // namespace mlq
