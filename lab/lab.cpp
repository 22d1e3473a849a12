/*
 * Plays a scenario tick by tick and reports the result as a Markdown table of the ticks, as a
 * table of figures per class, or as a folder of data files for gnuplot. Each of the three writers
 * hands play_scenario a callback that sees one finished tick at a time. The tick table is printed
 * from inside that callback, while the figures and the picture data are gathered first and written
 * after the run has succeeded. The hierarchy goes back through the caller's pointer, which the
 * callbacks also read during the run. Throughout, a job's id doubles as the tick that offered it,
 * so waits are differences of ticks and ids serve as array indexes.
 */
#include "lab/lab.hpp"

#include <array>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace mlq {

namespace {

// Sizes the figures array and the rows of queue lengths, so it has to match the number of classes
// in the hierarchy. With more classes there, record_picture_run would write past the end of a row.
constexpr std::int32_t class_count = 4;

// Tells two quiet cases apart: a dash when no dispatch took place on the tick, "none" when one did
// but found no job.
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
    std::array<char, 4096> buffer{};
    std::size_t used = 0;
    constexpr std::size_t widest = 11;  // " 2147483647"
    for (; link != nullptr; link = link->next) {
        // Room for the widest possible entry is made before the id is converted, so the copying
        // below needs no bounds check of its own.
        if (used + widest > buffer.size()) {
            std::fwrite(buffer.data(), 1, used, out);
            used = 0;
        }
        std::array<char, widest> digits{};
        // Digits come out lowest first, so they are stored backwards and then copied in reverse:
        // 120 is stored as 0, 2, 1. The test on count lets id 0 through once, so that it prints as
        // "0" and not as an empty entry.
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
    // Writes what the last flush left over.
    std::fwrite(buffer.data(), 1, used, out);
}

// Lists the queues that hold jobs, in hierarchy order and each from its head on, as in "c1/l2: 4
// 7; c2/l1: 5". The flag both places the separator and reveals that every queue was empty, in
// which case the cell gets a dash.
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
    // Adding half the divisor before dividing does the rounding. A total of 1 over 4 jobs is 0.25:
    // (20 + 4) / 8 gives 3 tenths, printed as 0.3. The count must not be zero, which print_figures
    // checks first.
    const std::int64_t tenths = (total * 20 + count) / (std::int64_t{count} * 2);
    std::fprintf(out, "%" PRId64 ".%" PRId64, tenths / 10, tenths % 10);
}

// Also writes the separator before its cell. A negative value means that nothing was measured,
// whereas 0 is a real wait.
void print_longest(std::FILE* out, std::int32_t value) {
    if (value < 0) {
        std::fputs(" | —", out);
    } else {
        std::fprintf(out, " | %d", value);
    }
}

// The figures of classes 1 to 4 at their numbers, of the jobs with no route at 0.
using Figures = std::array<ClassFigures, class_count + 1>;

// Any number outside 1 to class_count falls into row 0, so the index stays within the array
// whatever class a job's route names.
ClassFigures& figures_of(Figures& figures, std::int32_t class_number) {
    const bool routed = class_number >= 1 && class_number <= class_count;
    return figures[routed ? static_cast<std::size_t>(class_number) : 0];
}

std::int32_t longer(std::int32_t wait, std::int32_t longest) {
    return wait > longest ? wait : longest;
}

// Offer and service are counted apart, because the job served on a tick may be an older one from
// another class. A job offered on tick 3 and served on tick 7 adds a wait of 4 to the class it was
// served from.
void count_tick(Figures& figures, const Tick& tick) {
    ClassFigures& offered = figures_of(figures, tick.place.class_number);
    ++offered.offered;
    offered.accepted += tick.accepted ? 1 : 0;
    if (tick.served != nullptr) {
        // A job's id is the tick that offered it.
        const std::int32_t wait = tick.number - tick.served->id;
        ClassFigures& served = figures_of(figures, tick.served_place.class_number);
        ++served.served;
        served.total_wait += wait;
        served.longest_wait = longer(wait, served.longest_wait);
    }
}

// Must run after the last tick, when the jobs left in the queues are those still unserved. Their
// waits are measured up to last_tick and kept out of total_wait, so the mean covers served jobs
// alone.
void count_still_queued(Figures& figures, const ClassNode* hierarchy, std::int32_t last_tick) {
    for (const ClassNode* node = hierarchy; node != nullptr; node = node->next) {
        ClassFigures& queued = figures_of(figures, node->number);
        for (const LevelNode* level = node->levels; level != nullptr; level = level->next) {
            for (const FifoNode* link = level->fifo->head; link != nullptr; link = link->next) {
                ++queued.queued;
                queued.longest_queued = longer(last_tick - link->job->id, queued.longest_queued);
            }
        }
    }
}

// One row of the figures: of class `number`, or of the jobs with no route for 0.
void print_figures(std::FILE* out, const ClassFigures& one, std::int32_t number) {
    if (number == 0) {
        std::fputs("| no route", out);
    } else {
        std::fprintf(out, "| class %d", number);
    }
    // Refusals are not counted separately: they are the offers that were not accepted.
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

}  // namespace

// Rows go out as the run proceeds, so nothing is held in memory for them. If the run fails, the
// heading and any rows already printed remain in the output, and the status returned tells the
// caller.
std::int32_t write_table(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    std::fputs(
        "| tick | job offered | its class and level | offer | served | state after | "
        "queued after the tick |\n|---|---|---|---|---|---|---|\n",
        out);
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        std::fprintf(out, "| %d | job %d, ", tick.number, tick.offered->id);
        if (put_straight(scenario, tick.offered)) {
            std::fputs("put straight", out);
        } else {
            std::fprintf(out, "kind %d", tick.offered->kind);
        }
        std::fprintf(out, " | (%d, %d) | %s | ", tick.place.class_number, tick.place.level,
                     tick.accepted ? "accepted" : "refused");
        print_served(out, tick);
        // The dispatcher's state and the queues are read here, within the callback, because later
        // ticks change both.
        std::fprintf(out, " | (%d, %d) | ", last_class, last_level);
        print_queues(out, *hierarchy);
        std::fputs(" |\n", out);
    });
}

std::int32_t write_figures(const Scenario& scenario, std::FILE* out, ClassNode** hierarchy) {
    Figures figures{};
    for (ClassFigures& one : figures) {
        // Zero would not do as the starting value, since a job served on the tick that offered it
        // has a wait of 0.
        one.longest_wait = -1;
        one.longest_queued = -1;
    }
    const std::int32_t status =
        play_scenario(scenario, hierarchy, [&](const Tick& tick) { count_tick(figures, tick); });
    if (status != 0) {
        return status;
    }
    // Ticks count from 0, so the last one is tick_count - 1, and a job offered on it and still
    // queued has waited 0.
    count_still_queued(figures, *hierarchy, scenario.tick_count - 1);
    std::fputs(
        "| class | jobs offered | accepted | refused | served | still queued at the end | "
        "mean wait of those served | longest wait of those served | longest wait so far "
        "of those still queued |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n",
        out);
    for (std::int32_t number = 1; number <= class_count; ++number) {
        print_figures(out, figures[static_cast<std::size_t>(number)], number);
    }
    // The jobs with no route come last, and only when there are some.
    if (figures[0].offered > 0) {
        print_figures(out, figures[0], 0);
    }
    return 0;
}

namespace {

// One job of a run, from its offer to its service.
struct JobRecord {
    Place place;
    // Separates the two kinds of job whose served tick stays -1: still queued if accepted, refused
    // if not.
    bool accepted;
    std::int32_t served;  // the tick it was served, or -1
};

// A file of the picture's data, named within the folder.
class DataFile {
  public:
    // A path that does not fit the buffer is not opened in shortened form; the file stays null,
    // just as when fopen fails.
    DataFile(const char* folder, const char* name) {
        std::array<char, 4096> path{};
        const int length = std::snprintf(path.data(), path.size(), "%s/%s", folder, name);
        if (length > 0 && static_cast<std::size_t>(length) < path.size()) {
            file_ = std::fopen(path.data(), "wb");
        }
    }
    // The object owns its stream, and a copy would close the same stream twice.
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
        // The error flag has to be read before fclose, which ends the stream's life. The result of
        // fclose matters too, since it flushes buffered data and may be the first call to meet a
        // full disk. Clearing the pointer afterwards keeps the destructor from closing again.
        const bool written = std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return written && closed;
    }

  private:
    std::FILE* file_ = nullptr;
};

// Both arrays belong to write_picture_data, which allocates and frees them. The lengths form one
// row per tick with queue_count entries in each: with 12 queues, queue 4 after tick 2 is at 2 * 12
// + 4 = 28.
struct PictureRun {
    JobRecord* jobs;        // one a tick
    std::int32_t* lengths;  // the length of every queue after every tick, tick by tick
    std::int32_t queue_count;
    std::int32_t longest;  // the most jobs any queue held after a tick
};

std::int32_t record_picture_run(const Scenario& scenario, ClassNode** hierarchy, PictureRun* run) {
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        // The new job's record must be stored before the served job's is updated. When a job is
        // served on the tick that offered it, the two are the same record, and the other order
        // would reset its served tick to -1.
        run->jobs[tick.number] = JobRecord{tick.place, tick.accepted, -1};
        if (tick.served != nullptr) {
            run->jobs[tick.served->id].served = tick.number;
        }
        // The index is computed in ptrdiff_t, so a long run with many queues does not overflow 32
        // bits.
        std::int32_t* row = run->lengths + std::ptrdiff_t{tick.number} * run->queue_count;
        // Walks the queues class by class and level by level. write_queues later recovers class
        // and level from a queue's position alone, so this order must stay.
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

// The length of queue `queue` (in class and level order) after tick `tick`.
std::int32_t length_at(const PictureRun& run, std::int32_t tick, std::int32_t queue) {
    return run.lengths[std::ptrdiff_t{tick} * run.queue_count + queue];
}

bool held_a_job(const PictureRun& run, std::int32_t tick_count, std::int32_t queue) {
    for (std::int32_t tick = 0; tick < tick_count; ++tick) {
        if (length_at(run, tick, queue) > 0) {
            return true;
        }
    }
    return false;
}

// The jobs, each in the file of what became of it, and the serving ticks.
void write_jobs(const Scenario& scenario, const PictureRun& run, std::FILE* jobs, std::FILE* served,
                std::FILE* queued, std::FILE* refused, std::FILE* serving) {
    std::fputs("# job class \"label\"\n", jobs);
    std::fputs("# job class offered served\n", served);
    std::fputs("# job class offered\n", queued);
    std::fputs("# job class offered\n", refused);
    std::fputs("# tick\n", serving);
    for (std::int32_t id = 0; id < scenario.tick_count; ++id) {
        const JobRecord& job = run.jobs[id];
        const std::int32_t class_number = job.place.class_number;
        // Class 0 marks a job without a route, which has no class and level worth showing in its
        // label.
        if (class_number == 0) {
            std::fprintf(jobs, "%d 0 \"job %d (no route)\"\n", id, id);
        } else {
            std::fprintf(jobs, "%d %d \"job %d (%d, %d)\"\n", id, class_number, id, class_number,
                         job.place.level);
        }
        if (job.served >= 0) {
            // The id is written twice, once as the job and once as the tick of its offer.
            std::fprintf(served, "%d %d %d %d\n", id, class_number, id, job.served);
        } else {
            std::fprintf(job.accepted ? queued : refused, "%d %d %d\n", id, class_number, id);
        }
        // Serving ticks start at 0: with serve_every 2 they are 0, 2, 4 and so on. serve_every
        // must not be 0.
        if (id % scenario.serve_every == 0) {
            std::fprintf(serving, "%d\n", id);
        }
    }
}

// Only the queues that hold a job after some tick, each a block, apart by two empty lines as
// gnuplot's `index` wants them; their classes go to constants.gp in the same order.
void write_queues(const Scenario& scenario, const char* title, const PictureRun& run,
                  std::FILE* queues, std::FILE* constants) {
    // Leaves the queue_classes string open; the loop adds one class number per block, and the last
    // line of the function closes the quote.
    std::fprintf(constants,
                 "# The run's sizes, and the class of each block of queues.dat.\n"
                 "ticks = %d\ncapacity = %d\nlongest = %d\ntitle = \"%s\"\nqueue_classes = \"",
                 scenario.tick_count, scenario.capacity, run.longest, title);
    bool first = true;
    for (std::int32_t queue = 0; queue < run.queue_count; ++queue) {
        if (!held_a_job(run, scenario.tick_count, queue)) {
            continue;
        }
        // Undoes the order in which the lengths were recorded. With 3 levels, queue 4 is class 4 /
        // 3 + 1 = 2 and level 4 % 3 + 1 = 2.
        const std::int32_t class_number = queue / scenario.level_count + 1;
        // The block before ended with a line end of its own, so two more make the two empty lines.
        std::fprintf(queues, "%stick \"class %d level %d\"\n", first ? "" : "\n\n", class_number,
                     queue % scenario.level_count + 1);
        std::fprintf(constants, "%s%d", first ? "" : " ", class_number);
        for (std::int32_t tick = 0; tick < scenario.tick_count; ++tick) {
            std::fprintf(queues, "%d %d\n", tick, length_at(run, tick, queue));
        }
        first = false;
    }
    std::fputs("\"\n", constants);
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
    const std::initializer_list<DataFile*> files{&jobs,    &served, &queued,   &refused,
                                                 &serving, &queues, &constants};
    // All seven files must be open before anything is written. On an early return the destructors
    // close those that did open, but files already created stay in the folder, emptied.
    for (const DataFile* file : files) {
        if (file->get() == nullptr) {
            return false;
        }
    }
    write_jobs(scenario, run, jobs.get(), served.get(), queued.get(), refused.get(), serving.get());
    write_queues(scenario, title, run, queues.get(), constants.get());
    bool written = true;
    for (DataFile* file : files) {
        // close() stands first so that it runs for every file; the other way round, one failure
        // would skip the rest and their results.
        written = file->close() && written;
    }
    return written;
}

}  // namespace

void picture_title(const Scenario& scenario, const char* job_text, PictureTitle& title) {
    // Must equal the precision in the format below. A job text of 60 bytes is shown whole, while
    // one of 61 is cut to 60 and followed by an ellipsis.
    constexpr std::size_t shown = 60;
    const int written = std::snprintf(
        title.data(), title.size(),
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
    // Checked before any memory is requested, since the lengths array grows with ticks times
    // queues. The caller's pointer is already null here, so it has a defined value on this return
    // too.
    if (scenario.tick_count > picture_job_limit) {
        return -2;
    }
    PictureRun run{};
    run.queue_count = class_count * scenario.level_count;
    const auto ticks = static_cast<std::size_t>(scenario.tick_count);
    run.jobs = static_cast<JobRecord*>(std::malloc(ticks * sizeof(JobRecord)));
    run.lengths = static_cast<std::int32_t*>(
        std::malloc(ticks * static_cast<std::size_t>(run.queue_count) * sizeof(std::int32_t)));
    // Stands for failed allocation until the run replaces it with its own status. A status of -3
    // means that the run succeeded but its files could not be written in full.
    std::int32_t status = -1;
    if (run.jobs != nullptr && run.lengths != nullptr) {
        status = record_picture_run(scenario, hierarchy, &run);
        // Files are written only after a complete run, because malloc leaves the arrays unset and
        // each tick fills in just its own record and row.
        if (status == 0 && !write_picture_files(scenario, title, folder, run)) {
            status = -3;
        }
    }
    // Reached whether or not both allocations succeeded; free accepts null. The hierarchy is not
    // released here and stays with the caller.
    std::free(run.jobs);
    std::free(run.lengths);
    return status;
}

}  // namespace mlq
