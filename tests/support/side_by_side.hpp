#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lab/record/rule.hpp"
#include "reference/script.hpp"
#include "sim/scenario.hpp"

namespace mlq_ref {

// The first point at which the library and the model disagreed. Step 0 is the build; step n
// is the n-th operation; the step after the last is the final drain.
struct Mismatch {
    std::size_t step;
    std::string what;
};

// What the library gave at one step: a put's status, or the id of the job handed out (-1 for
// none), with the dispatcher state right after it.
struct StepResult {
    std::int32_t outcome;
    std::int32_t last_class;
    std::int32_t last_level;
};

// Tells whether an injected allocation failure has happened yet. Without one, no allocation
// is expected to fail.
using FailureProbe = bool (*)();

// Runs the script on the library and on the model side by side, then drains both with
// dispatches. After every step it compares the status, the job handed out (the same
// pointer), the dispatcher state and every queue's contents, and it checks that each accepted
// job comes out exactly once. An allocation failure reported by `failed` may make the build
// return nullptr, which ends the run, or make the put during which it came refuse its job;
// anywhere else it is a mismatch. When `trace` is given, it receives what the library gave at
// each operation and each dispatch of the drain, the last one included, until the end or the
// first mismatch. Leaves nothing allocated but what it must: nothing.
std::optional<Mismatch> run_side_by_side(const Script& script, FailureProbe failed = nullptr,
                                         std::vector<StepResult>* trace = nullptr);

// Records `scenario` under `rule` as mlqlab does (record_run), and holds the record, tick by
// tick, to the model, following the same rule its own way, fed the same jobs from the
// scenario's own list: the memory before the tick, the fill of
// the offer's queue, the offer's status and the reason of a refusal, every queue after the
// offer, the job served with its class and level, whether the class began a new turn, the level
// the search started above, whether the level was reached by going round, the memory after the
// tick and every queue after it. Step n is tick n; the hierarchy is released again.
std::optional<Mismatch> play_side_by_side(const mlq::Scenario& scenario,
                                          mlq::Rule rule = mlq::Rule::reset);

}  // namespace mlq_ref
