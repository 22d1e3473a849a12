#pragma once

// Reading a hierarchy's queues without changing them. Finding a queue or a class is the
// driver's own (mlq::fifo_at and mlq::levels_of in sim/scenario.hpp).

#include <vector>

#include <mlq/fifo.hpp>
#include <mlq/job.hpp>

namespace mlq_ref {

// The jobs queued in `fifo`, oldest first, read without changing it.
std::vector<const mlq::Job*> queued(const mlq::Fifo* fifo);

}  // namespace mlq_ref
