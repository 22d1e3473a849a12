/*
 * Backs the test suites with process-wide setup, text capture and in-process runs of the lab's
 * code. Output under test goes to a stdio stream and is read back as a string, so tests compare
 * plain text. Failures here are recorded without stopping the test, so callers still get a value
 * back.
 */
#include "tests/support/helpers.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mlq/tiers.hpp>

#include "tests/support/process.hpp"

namespace mlq_test {

void set_dispatcher_state(std::int32_t class_number, std::int32_t level) {
    mlq::last_class = class_number;
    mlq::last_level = level;
}

std::string read_file(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    std::array<char, 4096> buffer{};
    // A 5000-byte file arrives as 4096 bytes, then 904; the next read returns 0 and ends the loop.
    for (std::size_t got = 0; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
        text.append(buffer.data(), got);
    }
    std::fclose(file);
    return text;
}

std::string contents(std::FILE* file) {
    // After writing, the position is at the end, and C requires a reposition before switching to
    // reading.
    std::rewind(file);
    std::string text;
    // An int keeps the byte 0xFF distinct from EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::string text_of(const mlq::ScreenLine& line) {
    std::string text;
    for (const mlq::Span& span : line) {
        text += span.text;
    }
    return text;
}

mlq::Run recorded(const mlq::Scenario& scenario, mlq::Rule rule) {
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    const std::int32_t status = mlq::record_run(scenario, &run, &hierarchy, rule);
    // Runs before the status check, so a failed recording is torn down too.
    mlq_ref::release_run(hierarchy);
    EXPECT_EQ(status, 0) << "memory ran out while the run was recorded";
    return run;
}

bool parse_here(const std::vector<std::string>& args, mlq::LabOptions& options) {
    std::vector<std::string> words{"mlqlab"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = c_strings(words);
    std::FILE* err = std::tmpfile();
    if (err == nullptr) {
        ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
        return false;
    }
    const bool taken =
        mlq::parse_options(static_cast<int>(words.size()), argv.data(), &options, err);
    // Must precede fclose, which deletes the temporary file.
    const std::string said = contents(err);
    std::fclose(err);
    if (!taken || !said.empty()) {
        ADD_FAILURE() << "refused or said: " << said;
        return false;
    }
    return true;
}

const std::string& expected_report() {
    // Read on the first call only; later calls share the string.
    static const std::string report = read_file(MLQ_EXPECTED_REPORT);
    return report;
}

std::string full_device_problem() {
    struct stat status {};
    // lstat does not follow a link, so a link fails the device check below.
    if (lstat("/dev/full", &status) != 0) {
        return std::string("/dev/full cannot be looked at: ") + std::strerror(errno);
    }
    if (!S_ISCHR(status.st_mode)) {
        return "/dev/full is not a character device here, so a write to it would not fail as "
               "on a full device";
    }
    return "";
}

}  // namespace mlq_test
