#pragma once

// Helpers of the GoogleTest suites (the tests' and the documents'). The plain ones that the fuzz
// target and the benchmarks share with them, the readers of a hierarchy's contents, its teardown
// and the recorder, are beside this file, in the library mlq_support.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lab/options.hpp"
#include "lab/record/run.hpp"
#include "lab/step/step.hpp"
#include "lab/tables/rows.hpp"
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

// The text of a line of the terminal view's screen, its inks left out.
std::string text_of(const mlq::ScreenLine& line);

// The record of `scenario` under `rule` as mlqlab makes it, the hierarchy that it played
// released again. Fails the calling test when memory ran out.
mlq::Run recorded(const mlq::Scenario& scenario, mlq::Rule rule = mlq::Rule::reset);

// What `write`, a view of a record that writes to a stream (called as write(run, file)),
// writes of the record of `scenario`.
template <class Writer>
std::string written(Writer write, const mlq::Scenario& scenario) {
    const mlq::Run run = recorded(scenario);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return "";
    }
    write(run, file);
    std::string text = contents(file);
    std::fclose(file);
    return text;
}

// `write`, write_table or write_figures, in `format`, in the form that `written` calls a view.
template <class Writer>
auto in_format(Writer write, mlq::TableFormat format) {
    return [write, format](const mlq::Run& run, std::FILE* out) { write(run, format, out); };
}

// Reads `args` (after the program's name) into `options` in this process, as mlqlab does;
// false after an ADD_FAILURE with what it said when it refused them or said anything.
bool parse_here(const std::vector<std::string>& args, mlq::LabOptions& options);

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
