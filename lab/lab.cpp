#include "lab.hpp"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace mlq {

namespace {

constexpr std::int32_t class_count = 4;

bool put_straight(const Scenario& scenario, std::int32_t id) {
    return scenario.jobs[id % scenario.job_count].class_number != 0;
}

void print_served(std::FILE* out, const Tick& tick) {
    if (!tick.dispatched) {
        std::fputs("—", out);
    } else if (tick.served == nullptr) {
        std::fputs("none", out);
    } else {
        std::fprintf(out, "job %d", tick.served->id);
    }
}

// " 17 20 23": the ids of the jobs from `link` on. A long run's table holds tens of millions of
// them, so they are put together by hand, a buffer at a time, rather than by printf one by one.
void print_ids(std::FILE* out, const FifoNode* link) {
    char buffer[4096];  // NOLINT(*-avoid-c-arrays)
    std::size_t used = 0;
    constexpr std::size_t widest = 12;  // " -2147483648"
    for (; link != nullptr; link = link->next) {
        if (used + widest > sizeof buffer) {
            std::fwrite(buffer, 1, used, out);
            used = 0;
        }
        char digits[widest];  // NOLINT(*-avoid-c-arrays)
        std::size_t count = 0;
        // Ids are ticks, so never negative.
        for (auto id = static_cast<std::uint32_t>(link->job->id); count == 0 || id != 0; id /= 10) {
            digits[count++] = static_cast<char>('0' + id % 10);
        }
        buffer[used++] = ' ';
        while (count > 0) {
            buffer[used++] = digits[--count];
        }
    }
    std::fwrite(buffer, 1, used, out);
}

void print_queues(std::FILE* out, const ClassNode* hierarchy) {
    bool any = false;
    for (const ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
            if (level->fifo->head == nullptr) {
                continue;
            }
            std::fprintf(out, "%sc%d/l%d:", any ? "; " : "", node->number, level->number);
            print_ids(out, level->fifo->head);
            any = true;
        }
    }
    if (!any) {
        std::fputs("—", out);
    }
}

// What one class got; index 0 stands for the jobs that have no route.
struct ClassFigures {
    std::int32_t offered;
    std::int32_t accepted;
    std::int32_t served;
    std::int32_t queued;
    std::int64_t total_wait;
    std::int32_t longest_wait;    // -1 while none was served
    std::int32_t longest_queued;  // -1 while none is queued
};

// `total` / `count` to one decimal, rounded half up, from whole numbers so that no binary
// fraction can tip a digit.
void print_mean(std::FILE* out, std::int64_t total, std::int32_t count) {
    const std::int64_t tenths = (total * 20 + count) / (std::int64_t{count} * 2);
    std::fprintf(out, "%" PRId64 ".%" PRId64, tenths / 10, tenths % 10);
}

void print_longest(std::FILE* out, std::int32_t value) {
    if (value < 0) {
        std::fputs(" | —", out);
    } else {
        std::fprintf(out, " | %d", value);
    }
}

std::int32_t class_index(std::int32_t class_number) {
    return class_number >= 1 && class_number <= class_count ? class_number : 0;
}

}  // namespace

std::int32_t write_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    std::fputs(
        "| tick | job offered | its class and level | offer | served | state after | "
        "queued after the tick |\n|---|---|---|---|---|---|---|\n",
        out);
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        std::fprintf(out, "| %d | job %d, ", tick.number, tick.offered->id);
        if (put_straight(scenario, tick.offered->id)) {
            std::fputs("put straight", out);
        } else {
            std::fprintf(out, "kind %d", tick.offered->kind);
        }
        std::fprintf(out, " | (%d, %d) | %s | ", tick.place.class_number, tick.place.level,
                     tick.accepted ? "accepted" : "refused");
        print_served(out, tick);
        std::fprintf(out, " | (%d, %d) | ", last_class, last_level);
        print_queues(out, *hierarchy);
        std::fputs(" |\n", out);
    });
}

std::int32_t write_figures(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    ClassFigures figures[class_count + 1] = {};  // NOLINT(*-avoid-c-arrays)
    for (ClassFigures& one : figures) {
        one.longest_wait = -1;
        one.longest_queued = -1;
    }
    const std::int32_t status = play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        ClassFigures& offered = figures[class_index(tick.place.class_number)];
        ++offered.offered;
        offered.accepted += tick.accepted ? 1 : 0;
        if (tick.served != nullptr) {
            // A job's id is the tick that offered it.
            const std::int32_t wait = tick.number - tick.served->id;
            ClassFigures& served = figures[class_index(tick.served_place.class_number)];
            ++served.served;
            served.total_wait += wait;
            served.longest_wait = wait > served.longest_wait ? wait : served.longest_wait;
        }
    });
    if (status != 0) {
        return status;
    }
    const std::int32_t last_tick = scenario.tick_count - 1;
    for (const ClassNode* node = *hierarchy; node != nullptr; node = node->next) {
        ClassFigures& queued = figures[class_index(node->number)];
        for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
            for (const FifoNode* link = level->fifo->head; link != nullptr; link = link->next) {
                const std::int32_t wait = last_tick - link->job->id;
                ++queued.queued;
                queued.longest_queued = wait > queued.longest_queued ? wait : queued.longest_queued;
            }
        }
    }
    std::fputs(
        "| class | jobs offered | accepted | refused | served | still queued at the end | "
        "mean wait of those served | longest wait of those served | longest wait so far "
        "of those still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
        out);
    for (std::int32_t index = 1; index <= class_count + 1; ++index) {
        // The jobs with no route come last, and only when there are some.
        const std::int32_t at = index % (class_count + 1);
        const ClassFigures& one = figures[at];
        if (at == 0 && one.offered == 0) {
            continue;
        }
        if (at == 0) {
            std::fputs("| no route", out);
        } else {
            std::fprintf(out, "| class %d", at);
        }
        std::fprintf(out, " | %d | %d | %d | %d | %d | ", one.offered, one.accepted,
                     one.offered - one.accepted, one.served, one.queued);
        if (one.served == 0) {
            std::fputs("—", out);
        } else {
            print_mean(out, one.total_wait, one.served);
        }
        print_longest(out, one.longest_wait);
        print_longest(out, one.longest_queued);
        std::fputs(" |\n", out);
    }
    return 0;
}

}  // namespace mlq

namespace mlq {

namespace {

// One job of a run, from its offer to its service.
struct JobRecord {
    Place place;
    bool accepted;
    std::int32_t served;  // the tick it was served, or -1
};

// A file of the picture's data, named within the folder.
class DataFile {
  public:
    DataFile(const char* folder, const char* name) {
        char path[4096];  // NOLINT(*-avoid-c-arrays)
        if (std::snprintf(path, sizeof path, "%s/%s", folder, name) <
            static_cast<int>(sizeof path)) {
            file_ = std::fopen(path, "wb");
        }
    }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;
    DataFile(DataFile&&) = delete;
    DataFile& operator=(DataFile&&) = delete;
    ~DataFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    [[nodiscard]] std::FILE* get() const {
        return file_;
    }
    // Whether the file was opened, and all written to it is in it.
    bool close() {
        if (file_ == nullptr) {
            return false;
        }
        const bool written = std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return written && closed;
    }

  private:
    std::FILE* file_ = nullptr;
};

struct PictureRun {
    JobRecord* jobs;        // one a tick
    std::int32_t* lengths;  // the length of every queue after every tick, tick by tick
    std::int32_t queue_count;
    std::int32_t longest;  // the most jobs any queue held after a tick
};

std::int32_t record_picture_run(const Scenario& scenario, ClassNode** hierarchy, PictureRun* run) {
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        run->jobs[tick.number] = JobRecord{tick.place, tick.accepted, -1};
        if (tick.served != nullptr) {
            run->jobs[tick.served->id].served = tick.number;
        }
        std::int32_t* row = run->lengths + std::ptrdiff_t{tick.number} * run->queue_count;
        for (const ClassNode* node = *hierarchy; node != nullptr; node = node->next) {
            for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
                std::int32_t length = 0;
                for (const FifoNode* link = level->fifo->head; link != nullptr; link = link->next) {
                    ++length;
                }
                *row++ = length;
                run->longest = length > run->longest ? length : run->longest;
            }
        }
    });
}

bool write_picture_files(const Scenario& scenario, const char* title, const char* folder,
                         const PictureRun& run) {
    DataFile jobs(folder, "jobs.dat");
    DataFile served(folder, "served.dat");
    DataFile queued(folder, "queued.dat");
    DataFile refused(folder, "refused.dat");
    DataFile serving(folder, "serving.dat");
    DataFile queues(folder, "queues.dat");
    DataFile constants(folder, "constants.gp");
    for (const DataFile* file :
         {&jobs, &served, &queued, &refused, &serving, &queues, &constants}) {
        if (file->get() == nullptr) {
            return false;
        }
    }
    std::fputs("# job class \"label\"\n", jobs.get());
    std::fputs("# job class offered served\n", served.get());
    std::fputs("# job class offered\n", queued.get());
    std::fputs("# job class offered\n", refused.get());
    std::fputs("# tick\n", serving.get());
    for (std::int32_t id = 0; id < scenario.tick_count; ++id) {
        const JobRecord& job = run.jobs[id];
        const std::int32_t class_number = job.place.class_number;
        if (class_number == 0) {
            std::fprintf(jobs.get(), "%d 0 \"job %d (no route)\"\n", id, id);
        } else {
            std::fprintf(jobs.get(), "%d %d \"job %d (%d, %d)\"\n", id, class_number, id,
                         class_number, job.place.level);
        }
        if (job.served >= 0) {
            std::fprintf(served.get(), "%d %d %d %d\n", id, class_number, id, job.served);
        } else {
            std::fprintf(job.accepted ? queued.get() : refused.get(), "%d %d %d\n", id,
                         class_number, id);
        }
        if (id % scenario.serve_every == 0) {
            std::fprintf(serving.get(), "%d\n", id);
        }
    }
    // Only the queues that hold a job after some tick, each a block, apart by two empty lines
    // as gnuplot's `index` wants them; their classes go to constants.gp in the same order.
    std::fprintf(constants.get(),
                 "# The run's sizes, and the class of each block of queues.dat.\n"
                 "ticks = %d\ncapacity = %d\nlongest = %d\ntitle = \"%s\"\nqueue_classes = \"",
                 scenario.tick_count, scenario.capacity, run.longest, title);
    bool first = true;
    for (std::int32_t queue = 0; queue < run.queue_count; ++queue) {
        bool held = false;
        for (std::int32_t tick = 0; tick < scenario.tick_count && !held; ++tick) {
            held = run.lengths[std::ptrdiff_t{tick} * run.queue_count + queue] > 0;
        }
        if (!held) {
            continue;
        }
        const std::int32_t class_number = queue / scenario.level_count + 1;
        const std::int32_t level = queue % scenario.level_count + 1;
        std::fprintf(queues.get(), "%stick \"class %d level %d\"\n", first ? "" : "\n\n",
                     class_number, level);
        std::fprintf(constants.get(), "%s%d", first ? "" : " ", class_number);
        for (std::int32_t tick = 0; tick < scenario.tick_count; ++tick) {
            std::fprintf(queues.get(), "%d %d\n", tick,
                         run.lengths[std::ptrdiff_t{tick} * run.queue_count + queue]);
        }
        first = false;
    }
    std::fputs("\"\n", constants.get());
    bool written = true;
    for (DataFile* file : {&jobs, &served, &queued, &refused, &serving, &queues, &constants}) {
        written = file->close() && written;
    }
    return written;
}

}  // namespace

void picture_title(const Scenario& scenario, const char* job_text,
                   char (&title)[picture_title_size]) {  // NOLINT(*-avoid-c-arrays)
    constexpr std::size_t shown = 60;
    const int written = std::snprintf(
        title, sizeof title,
        "capacity %d, %d levels, %d ticks, a dispatch every %d tick%s, jobs %.60s%s",
        scenario.capacity, scenario.level_count, scenario.tick_count, scenario.serve_every,
        scenario.serve_every == 1 ? "" : "s", job_text, std::strlen(job_text) > shown ? "…" : "");
    if (written < 0) {
        title[0] = '\0';
    }
}

std::int32_t write_picture_data(const Scenario& scenario, const char* title, const char* folder,
                                ClassNode** hierarchy) {
    *hierarchy = nullptr;
    if (scenario.tick_count > picture_job_limit) {
        return -2;
    }
    PictureRun run{};
    run.queue_count = class_count * scenario.level_count;
    const auto ticks = static_cast<std::size_t>(scenario.tick_count);
    run.jobs = static_cast<JobRecord*>(std::malloc(ticks * sizeof(JobRecord)));
    run.lengths = static_cast<std::int32_t*>(
        std::malloc(ticks * static_cast<std::size_t>(run.queue_count) * sizeof(std::int32_t)));
    std::int32_t status = -1;
    if (run.jobs != nullptr && run.lengths != nullptr) {
        status = record_picture_run(scenario, hierarchy, &run);
        if (status == 0 && !write_picture_files(scenario, title, folder, run)) {
            status = -3;
        }
    }
    std::free(run.jobs);
    std::free(run.lengths);
    return status;
}

}  // namespace mlq
