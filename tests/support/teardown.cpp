/*
 * Takes a hierarchy apart from the inside out: queues are emptied through the library's own take
 * before they are freed, and a node's successor is read before the node itself goes.
 */
#include "tests/support/teardown.hpp"

#include <cstdlib>

namespace mlq_ref {

void ReleaseFifo::operator()(mlq::Fifo* fifo) const {
    while (mlq::fifo_take(fifo) != nullptr) {
    }
    std::free(fifo);
}

void ReleaseLevels::operator()(mlq::LevelNode* levels) const {
    while (levels != nullptr) {
        mlq::LevelNode* next = levels->next;
        ReleaseFifo{}(levels->fifo);
        std::free(levels);
        levels = next;
    }
}

void ReleaseClasses::operator()(mlq::ClassNode* classes) const {
    while (classes != nullptr) {
        mlq::ClassNode* next = classes->next;
        ReleaseLevels{}(classes->levels);
        std::free(classes);
        classes = next;
    }
}

void release_run(mlq::ClassNode* classes) {
    for (const mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        // Empties the queues first, because ReleaseClasses would drop the remaining job pointers
        // without freeing them.
        while (mlq::Job* job = mlq::levels_take(node->levels)) {
            std::free(job);
        }
    }
    ReleaseClasses{}(classes);
}

}  // namespace mlq_ref
