#pragma once

// Helpers of the GoogleTest suites (this folder's and the documents'). The plain ones that the
// fuzz target and the benchmarks share with them, the reference model, the readers of a
// hierarchy's contents and its teardown, live in reference/, in namespace mlq_ref.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace mlq_test {

// Sets the dispatcher state, which is process-wide and so must be set by every test that
// depends on it.
void set_dispatcher_state(std::int32_t class_number, std::int32_t level);

// All the bytes of the file at `path`, or "" when it cannot be read.
std::string read_file(const std::string& path);

// All that was written to `file`, from its start.
std::string contents(std::FILE* file);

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
