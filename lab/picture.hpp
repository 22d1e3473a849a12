#pragma once

#include "lab/options.hpp"

namespace mlq {

// Whether gnuplot can be found on PATH.
bool gnuplot_found();

// Draws the scenario of `options` into the file options.svg_path with gnuplot and `script` (the
// installed run.gp), from data written into a temporary folder that is removed again. Returns
// 0; 1 after one line on `err` when memory ran out, the data or the picture could not be
// written, or gnuplot failed. The hierarchy played is left in `*hierarchy`, as the writers of
// lab.hpp leave it.
int draw_picture(const LabOptions& options, const char* script, std::FILE* err,
                 ClassNode** hierarchy);

}  // namespace mlq
