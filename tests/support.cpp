#include "support.hpp"

namespace mlq_test {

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

std::vector<const mlq::Job*> queued(const mlq::Fifo* fifo) {
    std::vector<const mlq::Job*> jobs;
    for (const mlq::FifoNode* node = fifo->head; node != nullptr; node = node->next) {
        jobs.push_back(node->job);
    }
    return jobs;
}

mlq::Fifo* fifo_at(mlq::ClassNode* classes, std::int32_t class_number, std::int32_t level) {
    for (mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        if (node->number != class_number) {
            continue;
        }
        for (mlq::LevelNode* at = node->levels; at != nullptr; at = at->next) {
            if (at->number == level) {
                return at->fifo;
            }
        }
    }
    return nullptr;
}

void set_dispatcher_state(std::int32_t class_number, std::int32_t level) {
    mlq::last_class = class_number;
    mlq::last_level = level;
}

}  // namespace mlq_test
