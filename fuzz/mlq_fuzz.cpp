// Fuzz target: decodes a script of operations from the input and runs it on the library and on
// the reference model side by side; any disagreement, crash, leak or undefined behaviour is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "reference/script.hpp"
#include "tests/support/side_by_side.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const mlq_ref::Script script = mlq_ref::decode(data, size);
    if (const auto mismatch = mlq_ref::run_side_by_side(script)) {
        std::fprintf(stderr, "mismatch at step %zu: %s\n", mismatch->step, mismatch->what.c_str());
        std::abort();
    }
    return 0;
}
