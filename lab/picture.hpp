#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lab/options.hpp"

namespace mlq {

// The whole text of the file at `path`, in memory from std::malloc (to be freed with
// std::free), or nullptr with errno set when it cannot be read.
char* read_text_file(const char* path);

// What --svg hands gnuplot for `scenario` (write_gnuplot_input's text), in memory from
// std::malloc (to be freed with std::free). Returns write_gnuplot_input's status, -1 also when
// the memory for it ran out.
std::int32_t gnuplot_input(const Scenario& scenario, const char* script, char** input,
                           std::size_t* size, ClassNode** hierarchy);

// Draws the scenario of `options` into the file options.svg_path: gnuplot, found on PATH and
// started with posix_spawnp, reads the run's data and `script` (the text of run.gp) on its
// standard input, and its picture is written under a temporary name beside the file, then
// renamed into place; the SVG's <title> becomes the picture's title. Nothing is left behind when
// it fails or is ended by SIGINT or SIGTERM (the temporary file is removed, then the signal
// takes its course). Returns 0; 2 after one line on `err` when the file's folder cannot take the
// picture or gnuplot is not found; 1 after one line when memory ran out, the picture could not be
// written, or gnuplot failed, whose own messages then follow. The hierarchy played is left in
// `*hierarchy`, as the writers of lab.hpp leave it.
int draw_picture(const LabOptions& options, const char* script, std::FILE* err,
                 ClassNode** hierarchy);

}  // namespace mlq
