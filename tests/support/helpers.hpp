#pragma once

// Helpers of the GoogleTest suites (the tests' and the documents'). The plain ones that the fuzz
// target and the benchmarks share with them, the readers of a hierarchy's contents, its teardown
// and the recorder, are beside this file, in the library mlq_support.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/scenario.hpp"
#include "tests/support/teardown.hpp"

namespace mlq_test {

// Sets the dispatcher state, which is process-wide and so must be set by every test that
// depends on it.
void set_dispatcher_state(std::int32_t class_number, std::int32_t level);

// Why /dev/full cannot stand for a full device here (it is missing, or not a character device,
// as a file or a link in a testbed may be, which a write would then fill or replace), or ""
// when it can: writing to it fails with ENOSPC.
std::string full_device_problem();

// All the bytes of the file at `path`, or "" when it cannot be read.
std::string read_file(const std::string& path);

// All that was written to `file`, from its start.
std::string contents(std::FILE* file);

// What `write`, one of mlqlab's writers (or a function of their form), writes for `scenario`,
// the hierarchy that it played released again; "" when it failed.
template <class Writer>
std::string written(Writer write, const mlq::Scenario& scenario) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return "";
    }
    mlq::ClassNode* hierarchy = nullptr;
    const auto status = write(scenario, file, &hierarchy);
    mlq_ref::release_run(hierarchy);
    std::string text = status == 0 ? contents(file) : "";
    std::fclose(file);
    return text;
}

// `write`, one of mlqlab's writers that take their form last, in `format`, in the form that
// `written` calls a writer.
template <class Writer, class Format>
auto in_format(Writer write, Format format) {
    return
        [write, format](const mlq::Scenario& scenario, std::FILE* out, mlq::ClassNode** hierarchy) {
            return write(scenario, out, hierarchy, format);
        };
}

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
