#pragma once

// Helpers of the GoogleTest suite alone. The plain ones that the fuzz target and the benchmarks
// share with it, the reference model, the readers of a hierarchy's contents and its teardown,
// live in tests/reference/, in namespace mlq_ref.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mlq_test {

// Sets the dispatcher state, which is process-wide and so must be set by every test that
// depends on it.
void set_dispatcher_state(std::int32_t class_number, std::int32_t level);

// All the bytes of the file at `path`, or "" when it cannot be read.
std::string read_file(const std::string& path);

// The run's report exactly as the program must write it.
const std::string& expected_report();

// Names each row of a parameterised table by its `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};

}  // namespace mlq_test
