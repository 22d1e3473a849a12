#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "contents.hpp"
#include "teardown.hpp"

namespace mlq_test {

using mlq_ref::ClassesPtr;
using mlq_ref::fifo_at;
using mlq_ref::FifoPtr;
using mlq_ref::LevelsPtr;
using mlq_ref::queued;
using mlq_ref::release_run;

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
