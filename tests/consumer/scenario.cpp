#include "scenario.hpp"

#include <cstdint>
#include <cstdio>
#include <mlq/tiers.hpp>

#if __cplusplus != 201103L
#error "the consumer must be compiled as C++11: mlq asks its users for no newer standard"
#endif

int consumer_scenario() {
    mlq::last_class = 1;
    mlq::last_level = 1;
    mlq::ClassNode* classes = mlq::classes_build(2, 2);
    if (classes == nullptr) {
        std::puts("classes_build gave nullptr");
        return 1;
    }
    // Kinds 3, 1, 0, 2, 3, 3, 7: class 2 level 1, class 1 level 1, class 2 level 2, class 3
    // level 2, class 2 level 1 twice (the second finds it full) and no route at all.
    static mlq::Job jobs[] = {{0, 3}, {1, 1}, {2, 0}, {3, 2}, {4, 3}, {5, 3}, {6, 7}};
    static const std::int32_t put_status[] = {0, 0, 0, 0, 0, -1, -1};
    // Class 1 first; then class 2, whose turn begins above level 1 and wraps round; then class 3.
    static const std::int32_t served[] = {1, 2, 0, 4, 3};
    int differences = 0;
    for (std::size_t i = 0; i < sizeof jobs / sizeof jobs[0]; ++i) {
        const std::int32_t status = mlq::classes_put(classes, &jobs[i]);
        if (status != put_status[i]) {
            std::printf("put of job %d gave %d\n", jobs[i].id, status);
            ++differences;
        }
    }
    for (std::size_t i = 0; i < sizeof served / sizeof served[0]; ++i) {
        const mlq::Job* job = mlq::classes_dispatch(classes);
        if (job == nullptr || job->id != served[i]) {
            std::printf("dispatch %d gave job %d\n", static_cast<int>(i),
                        job == nullptr ? -1 : job->id);
            ++differences;
        }
    }
    if (mlq::classes_dispatch(classes) != nullptr) {
        std::puts("the drained hierarchy still gave a job");
        ++differences;
    }
    return differences;
}
