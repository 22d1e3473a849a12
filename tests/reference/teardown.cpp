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

}  // namespace mlq_ref
