// Writes the data from which gnuplot draws docs/run.svg (see run.gp) into FOLDER: mlqlab's
// picture data for mlqsim's own run, so that a change in the picture can be traced to the
// numbers that moved.
#include <cstdio>

#include "lab/lab.hpp"

namespace {

// Held here so that the hierarchy, and the jobs still queued in it, stay reachable until the
// process ends, as in the programs.
mlq::ClassNode* hierarchy = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: mlq_run_data FOLDER\n", stderr);
        return 2;
    }
    mlq::PictureTitle title{};
    mlq::picture_title(mlq::fixed_run, mlq::fixed_job_text, title);
    const std::int32_t status =
        mlq::write_picture_data(mlq::fixed_run, title.data(), argv[1], &hierarchy);
    if (status != 0) {
        std::fprintf(stderr, "mlq_run_data: %s\n",
                     status == -1 ? "out of memory" : "cannot write the data");
        return 1;
    }
    return 0;
}
