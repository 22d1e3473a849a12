/*
 * Takes a hierarchy apart from the top down: the functors free fifos and nodes but leave the jobs
 * to their owner, while release_run also deletes the jobs, which must come from new.
 */
#include "teardown.hpp"

namespace mlq_ref {

void ReleaseFifo::operator()(mlq::Fifo* fifo) const {
    while (mlq::fifo_take(fifo) != nullptr) {
    }
    delete fifo;
}

void ReleaseLevels::operator()(mlq::LevelNode* levels) const {
    while (levels != nullptr) {
        mlq::LevelNode* next = levels->next;
        ReleaseFifo{}(levels->fifo);
        delete levels;
        levels = next;
    }
}

void ReleaseClasses::operator()(mlq::ClassNode* classes) const {
    while (classes != nullptr) {
        mlq::ClassNode* next = classes->next;
        ReleaseLevels{}(classes->levels);
        delete classes;
        classes = next;
    }
}

void release_run(mlq::ClassNode* classes) {
    // The jobs go first, while the levels that lead to them still exist.
    for (const mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        while (const mlq::Job* job = mlq::levels_take(node->levels)) {
            delete job;
        }
    }
    ReleaseClasses{}(classes);
}

}  // namespace mlq_ref
