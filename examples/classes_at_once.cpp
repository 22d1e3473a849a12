// Fills several classes at once and then drains the hierarchy, printing the dispatcher's state
// after every step. It shows what the program's own run does not: the round robin over three
// levels of one class, a higher class taking over as soon as it holds a job again, and both
// kinds of refused put.
#include <array>
#include <cstdint>
#include <cstdio>
#include <mlq/tiers.hpp>

namespace {

// The queue of one level of one class. The library routes only by kind, and no kind reaches
// level 3, so the scenario places some jobs there itself.
mlq::Fifo* queue_of(mlq::ClassNode* classes, std::int32_t class_number, std::int32_t level) {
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

const char* outcome(std::int32_t status) {
    return status == 0 ? "accepted" : "refused";
}

void put(mlq::ClassNode* classes, mlq::Job* job) {
    const std::int32_t status = mlq::classes_put(classes, job);
    std::printf("put job %d of kind %d, for class %d level %d: %s\n", job->id, job->kind,
                mlq::job_class(job), mlq::job_priority(job), outcome(status));
}

void place(mlq::ClassNode* classes, mlq::Job* job, std::int32_t class_number, std::int32_t level) {
    const std::int32_t status = mlq::fifo_put(queue_of(classes, class_number, level), job);
    std::printf("place job %d in class %d level %d: %s\n", job->id, class_number, level,
                outcome(status));
}

// Returns whether a job came out.
bool dispatch(mlq::ClassNode* classes) {
    const mlq::Job* job = mlq::classes_dispatch(classes);
    if (job == nullptr) {
        std::printf("dispatch: nothing, state stays (%d, %d)\n", mlq::last_class, mlq::last_level);
        return false;
    }
    // After a dispatch the state names the class and level that the job came from.
    std::printf("dispatch: job %d, state (%d, %d)\n", job->id, mlq::last_class, mlq::last_level);
    return true;
}

}  // namespace

int main() {
    // Four classes of three levels, each queue holding at most two jobs. The library has no
    // teardown: the hierarchy lives as long as the process.
    mlq::ClassNode* classes = mlq::classes_build(3, 2);
    if (classes == nullptr) {
        std::fputs("classes_at_once: out of memory\n", stderr);
        return 1;
    }
    std::printf("state at start: (%d, %d)\n", mlq::last_class, mlq::last_level);

    // The jobs belong to this program; the queues only refer to them.
    std::array<mlq::Job, 11> jobs{{{1, 2},
                                   {2, 3},
                                   {3, 0},
                                   {4, 1},
                                   {5, 1},
                                   {6, 1},
                                   {7, 4},
                                   {8, -1},
                                   {9, -1},
                                   {10, -1},
                                   {11, 1}}};
    put(classes, &jobs[0]);  // class 3 fills first, yet it will be served last
    put(classes, &jobs[1]);
    put(classes, &jobs[2]);
    put(classes, &jobs[3]);
    put(classes, &jobs[4]);
    put(classes, &jobs[5]);  // refused: class 1 level 1 already holds two jobs
    put(classes, &jobs[6]);  // refused: kind 4 has no route
    place(classes, &jobs[7], 1, 2);
    place(classes, &jobs[8], 1, 3);
    place(classes, &jobs[9], 1, 3);

    // Class 1 first, its levels in turn: 2, 3, then round to 1, and so on.
    for (int i = 0; i < 6; ++i) {
        dispatch(classes);
    }
    // Class 2 is being served; a new job for class 1 takes precedence at the next dispatch.
    put(classes, &jobs[10]);
    while (dispatch(classes)) {
    }
    return 0;
}
