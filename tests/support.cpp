/*
 * Writes the given class and level straight into the dispatcher's process-wide variables.
 */
#include "support.hpp"

namespace mlq_test {

void set_dispatcher_state(std::int32_t class_number, std::int32_t level) {
    mlq::last_class = class_number;
    mlq::last_level = level;
}

}  // namespace mlq_test
