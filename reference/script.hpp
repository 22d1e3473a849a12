#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mlq_ref {

// One operation on a hierarchy.
enum class OpKind : std::uint8_t {
    classes_put,       // a new job of kind `first`, through classes_put
    fifo_put,          // a new job straight into class `first`, level `second`, through fifo_put
    classes_dispatch,  // classes_dispatch
    levels_take,       // levels_take on the level list of class `first`
};

struct Op {
    OpKind kind;
    std::int32_t first;
    std::int32_t second;
};

// A build, a dispatcher state to start from, and the operations to run on them.
struct Script {
    std::int32_t level_count;
    std::int32_t capacity;
    std::int32_t start_class;
    std::int32_t start_level;
    std::vector<Op> ops;
};

// Decodes a script from arbitrary bytes; every input is a valid script. Four bytes give the
// shape (0 to 5 levels, capacity -1 to 5) and the starting state (class -1 to 5, level -1 to
// 6). Then each byte is one operation, its top three bits the code and its low five the
// argument: codes 0 to 2 put a job of kind -2 to 6 through classes_put; 3 and 4 put one
// straight into class 1 to 4, level 1 to 6 (so that some name no queue); 5 and 6 dispatch;
// 7 takes from class 1 to 4 through levels_take. A missing byte reads as 0, and at most
// `max_ops` operations are read.
Script decode(const std::uint8_t* data, std::size_t size, std::size_t max_ops = 4096);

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

std::string describe(const Op& op);

}  // namespace mlq_ref
