#pragma once

// The facts of a run that the documents state in their sentences, each worked out from the run
// as the recorder sees it (which plays a scenario through mlqlab's own loop), from the report in
// tests/expected_report.txt, from what mlqlab writes, or from mlqlab's limits.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mlq_doc {

// A mark that cannot be made; its message says why.
struct BadMark : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the facts are read from: the source tree and the built programs.
struct Sources {
    std::string root;
    std::string mlqlab;
    std::string mlqsim;
};

// What `program` writes on standard output, run with `args` after its name, standard input
// /dev/null, in a fixed environment and without a shell. Throws BadMark unless it exits 0.
std::string output_of(const std::string& program, const std::vector<std::string>& args);

// The fact that `key` names: "NAME NUMBERS... OPTIONS...", where the numbers say which class,
// level, job or count, and the options, mlqlab's without their leading "--" ("capacity=2"),
// give the scenario, mlqsim's run by default. Throws BadMark for a fact that cannot be made.
std::string fact(const Sources& sources, std::string_view key);

// The words of the report and what each stands for, as a Markdown table: each word as the
// report of a scenario that shows it writes it, beside its meaning.
std::string report_words(const Sources& sources);

// The words of `text`, split at spaces.
std::vector<std::string> words_of(std::string_view text);

}  // namespace mlq_doc
