/*
 * Finds queues of a built hierarchy by number and lists the jobs in them. fifo_at walks the list
 * levels_of returns, so an unknown class gives it an empty walk and the same nullptr as an unknown
 * level.
 */
#include "contents.hpp"

namespace mlq_ref {

std::vector<const mlq::Job*> queued(const mlq::Fifo* fifo) {
    std::vector<const mlq::Job*> jobs;
    for (const mlq::FifoNode* node = fifo->head; node != nullptr; node = node->next) {
        jobs.push_back(node->job);
    }
    return jobs;
}

mlq::LevelNode* levels_of(mlq::ClassNode* classes, std::int32_t class_number) {
    for (mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        if (node->number == class_number) {
            return node->levels;
        }
    }
    return nullptr;
}

mlq::Fifo* fifo_at(mlq::ClassNode* classes, std::int32_t class_number, std::int32_t level) {
    for (mlq::LevelNode* at = levels_of(classes, class_number); at != nullptr; at = at->next) {
        if (at->number == level) {
            return at->fifo;
        }
    }
    return nullptr;
}

}  // namespace mlq_ref
