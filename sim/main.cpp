#include <cstdio>

#include "sim/report.hpp"
#include "sim/scenario.hpp"

namespace {

// Held here so that the hierarchy, and the jobs still queued in it, stay reachable until the
// process ends; it is never torn down.
mlq::ClassNode* hierarchy = nullptr;

}  // namespace

int main() {
    const int status = mlq::run_report(mlq::fixed_run, "mlqsim", stdout, stderr, &hierarchy);
    if (status == 0) {
        // Wait for one character; end of input or an input error ends the wait just the same.
        (void)std::getchar();
    }
    return status;
}
