#pragma once

#include <cstddef>
#include <cstdint>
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

// The operation in words, as a mismatch names it.
std::string describe(const Op& op);

}  // namespace mlq_ref
