/*
 * Ties the shared tick loop to fixed_run; run_ticks continues from the current dispatcher state,
 * while run_program starts from (1, 1).
 */
#include "run.hpp"

#include "scenario.hpp"

namespace mlq {

std::int32_t run_ticks(ClassNode* hierarchy, std::FILE* out) {
    return play(hierarchy, fixed_run, [out](const Tick& tick) { print_tick(out, tick); });
}

int run_program(std::FILE* out, std::FILE* err, ClassNode** hierarchy) {
    return run_report(fixed_run, "mlqsim", out, err, hierarchy);
}

}  // namespace mlq
