/*
 * Follows the next links from head, collecting job pointers; an empty queue gives an empty vector.
 */
#include "tests/support/contents.hpp"

namespace mlq_ref {

std::vector<const mlq::Job*> queued(const mlq::Fifo* fifo) {
    std::vector<const mlq::Job*> jobs;
    for (const mlq::FifoNode* node = fifo->head; node != nullptr; node = node->next) {
        jobs.push_back(node->job);
    }
    return jobs;
}

}  // namespace mlq_ref
