/*
 * Keeps a linked list in arrival order: a put walks it from head to count and find the end, while
 * a take only unlinks the head.
 */
#include <mlq/fifo.hpp>

#include "queue/record.hpp"

namespace mlq {

Fifo* fifo_create(std::int32_t capacity) {
    return detail::make_record<Fifo>(nullptr, capacity);
}

std::int32_t fifo_put(Fifo* fifo, Job* job) {
    if (fifo == nullptr) {
        return -1;
    }
    // One walk both counts the links and finds the last one.
    std::int32_t length = 0;
    FifoNode* last = nullptr;
    for (FifoNode* node = fifo->head; node != nullptr; node = node->next) {
        last = node;
        ++length;
    }
    // With capacity 2 the third put counts 2 and is refused; capacity 0 refuses every put.
    if (length == fifo->capacity) {
        return -1;
    }
    // Made before the list is touched, so a failure here leaves the queue unchanged.
    auto* added = detail::make_record<FifoNode>(job, nullptr);
    if (added == nullptr) {
        return -1;
    }
    if (last == nullptr) {
        fifo->head = added;
    } else {
        last->next = added;
    }
    return 0;
}

Job* fifo_take(Fifo* fifo) {
    if (fifo == nullptr || fifo->head == nullptr) {
        return nullptr;
    }
    FifoNode* oldest = fifo->head;
    Job* job = oldest->job;
    // Must be read before the link is released; taking the only job leaves head nullptr, the empty
    // queue.
    fifo->head = oldest->next;
    detail::release_record(oldest);
    return job;
}

}  // namespace mlq
