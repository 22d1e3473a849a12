// docs/ and the README's worked example are made from a recorded run that plays the ticks
// through the library beside the program. This holds the record to the program's report, so
// that the documents tell the run that mlqsim reports.
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/helpers.hpp"
#include "tests/support/run_record.hpp"

namespace {

// The number that follows the first `label` in `line`, as text, or "" when there is none.
std::string number_after(const std::string& line, const std::string& label) {
    const std::size_t at = line.find(label);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t begin = at + label.size();
    const std::size_t end = line.find_first_not_of("0123456789", begin);
    return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// One line for each offer of the report: "job 13 (3, 2) refused", "job 14 (2, 1) accepted,
// served job 8". The report's exact bytes are the program tests' concern; here only the events.
std::vector<std::string> offers_reported(const std::string& report) {
    std::vector<std::string> offers;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            continue;
        }
        std::string text =
            "job " + number_after(line, " VSTUP --> ID ") + " (" + number_after(line, ", Trieda ") +
            ", " + number_after(line, ", Priorita ") + ") " +
            (line.find("Fronta je plna") == std::string::npos ? "accepted" : "refused");
        if (line.find("VYSTUP --> ID ") != std::string::npos) {
            text += ", served job " + number_after(line, "VYSTUP --> ID ");
        } else if (line.find("Fronta je prazdna") != std::string::npos) {
            text += ", served none";
        }
        offers.push_back(text);
    }
    return offers;
}

std::vector<std::string> offers_recorded(const std::vector<mlq_doc::TickRecord>& ticks) {
    std::vector<std::string> offers;
    for (const mlq_doc::TickRecord& tick : ticks) {
        std::string text = "job " + std::to_string(tick.job) + " (" +
                           std::to_string(tick.class_number) + ", " + std::to_string(tick.level) +
                           ") " + (tick.accepted ? "accepted" : "refused");
        if (tick.dispatched) {
            text +=
                tick.served < 0 ? ", served none" : ", served job " + std::to_string(tick.served);
        }
        offers.push_back(text);
    }
    return offers;
}

TEST(RunRecord, TellsTheRunThatTheProgramReports) {
    const std::vector<mlq_doc::TickRecord> ticks = mlq_doc::record_run();
    ASSERT_FALSE(ticks.empty()) << "out of memory";
    EXPECT_EQ(offers_recorded(ticks), offers_reported(mlq_test::expected_report()));
}

}  // namespace
