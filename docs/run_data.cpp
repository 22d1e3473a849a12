// Writes the data from which gnuplot draws docs/run.svg (see run.gp), all of it taken from one
// recorded run of the library: the jobs and what became of them, the serving ticks, and the
// length of every queue that ever holds a job after each tick.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "run_record.hpp"

namespace {

using mlq_ref::JobRecord;
using mlq_ref::TickRecord;

std::string where(std::int32_t class_number, std::int32_t level) {
    return "(" + std::to_string(class_number) + ", " + std::to_string(level) + ")";
}

// One row per job, in the order offered, with the label of its row.
std::string jobs_data(const std::vector<JobRecord>& jobs) {
    std::string text = "# job class \"label\"\n";
    for (const JobRecord& job : jobs) {
        text += std::to_string(job.id) + " " + std::to_string(job.class_number) + " \"job " +
                std::to_string(job.id) + " " + where(job.class_number, job.level) + "\"\n";
    }
    return text;
}

// The jobs served, each a bar from the tick it was offered to the tick it left.
std::string served_data(const std::vector<JobRecord>& jobs) {
    std::string text = "# job class offered served\n";
    for (const JobRecord& job : jobs) {
        if (job.served >= 0) {
            text += std::to_string(job.id) + " " + std::to_string(job.class_number) + " " +
                    std::to_string(job.offered) + " " + std::to_string(job.served) + "\n";
        }
    }
    return text;
}

// The jobs still queued at the end, each a bar from its offer that runs on past the last tick,
// or those refused, each a cross at the tick it was offered: the jobs with that outcome.
enum class Outcome { still_queued, refused };
std::string unserved_data(const std::vector<JobRecord>& jobs, Outcome outcome) {
    std::string text = "# job class offered\n";
    for (const JobRecord& job : jobs) {
        const bool still_queued = job.accepted && job.served < 0;
        if (outcome == Outcome::still_queued ? still_queued : !job.accepted) {
            text += std::to_string(job.id) + " " + std::to_string(job.class_number) + " " +
                    std::to_string(job.offered) + "\n";
        }
    }
    return text;
}

// The ticks that asked the dispatcher for a job.
std::string serving_data(const std::vector<TickRecord>& ticks) {
    std::string text = "# tick\n";
    for (const TickRecord& tick : ticks) {
        if (tick.dispatched) {
            text += std::to_string(tick.tick) + "\n";
        }
    }
    return text;
}

// The queues that hold a job after some tick, in class and level order, without their jobs.
std::vector<mlq_ref::QueueRecord> queues_held(const std::vector<TickRecord>& ticks) {
    std::vector<mlq_ref::QueueRecord> held;
    const std::size_t queue_count = ticks.empty() ? 0 : ticks.front().queues.size();
    for (std::size_t queue = 0; queue < queue_count; ++queue) {
        for (const TickRecord& tick : ticks) {
            if (!tick.queues.at(queue).jobs.empty()) {
                held.push_back(
                    {tick.queues.at(queue).class_number, tick.queues.at(queue).level, {}});
                break;
            }
        }
    }
    return held;
}

// The length of each queue in queues_held after every tick: one block for each, its first row
// the queue's name, the blocks apart by two empty lines as gnuplot's `index` wants them.
std::string queues_data(const std::vector<TickRecord>& ticks) {
    std::string text;
    for (const mlq_ref::QueueRecord& queue : queues_held(ticks)) {
        text += text.empty() ? "" : "\n\n";
        text += "tick \"class " + std::to_string(queue.class_number) + " level " +
                std::to_string(queue.level) + "\"\n";
        for (const TickRecord& tick : ticks) {
            for (const mlq_ref::QueueRecord& now : tick.queues) {
                if (now.class_number == queue.class_number && now.level == queue.level) {
                    text +=
                        std::to_string(tick.tick) + " " + std::to_string(now.jobs.size()) + "\n";
                }
            }
        }
    }
    return text;
}

// The run's sizes, and the class of each queue in queues_data, as gnuplot statements.
std::string constants_data(const std::vector<TickRecord>& ticks) {
    std::string classes;
    for (const mlq_ref::QueueRecord& queue : queues_held(ticks)) {
        classes += (classes.empty() ? "" : " ") + std::to_string(queue.class_number);
    }
    return "# The run's sizes, and the class of each block of queues.dat.\nticks = " +
           std::to_string(ticks.size()) + "\ncapacity = " + std::to_string(mlq_ref::run_capacity) +
           "\nqueue_classes = \"" + classes + "\"\n";
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "mlq_run_data: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() != 2) {
        std::fputs("usage: mlq_run_data FOLDER\n", stderr);
        return 2;
    }
    const std::vector<TickRecord> ticks = mlq_ref::record_run();
    if (ticks.empty()) {
        std::fputs("mlq_run_data: out of memory\n", stderr);
        return 1;
    }
    const std::vector<JobRecord> jobs = mlq_ref::jobs_of(ticks);
    const std::string& folder = args[1];
    const bool written =
        write(folder + "/jobs.dat", jobs_data(jobs)) &&
        write(folder + "/served.dat", served_data(jobs)) &&
        write(folder + "/queued.dat", unserved_data(jobs, Outcome::still_queued)) &&
        write(folder + "/refused.dat", unserved_data(jobs, Outcome::refused)) &&
        write(folder + "/serving.dat", serving_data(ticks)) &&
        write(folder + "/queues.dat", queues_data(ticks)) &&
        write(folder + "/constants.gp", constants_data(ticks));
    return written ? 0 : 1;
}
