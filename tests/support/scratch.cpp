/*
 * Makes a uniquely named folder with mkdtemp, which fills in the X's in place, and later removes
 * its tree, ignoring errors.
 */
#include <gtest/gtest.h>
#include <cstdlib>

#include <filesystem>
#include <system_error>

#include "tests/support/process.hpp"

namespace mlq_test {

ScratchDir::ScratchDir() {
    std::string name = testing::TempDir() + "mlq_test.XXXXXX";
    if (mkdtemp(name.data()) != nullptr) {
        path_ = name;
    }
}

ScratchDir::~ScratchDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

}  // namespace mlq_test
