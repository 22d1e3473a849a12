#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "lab/colours.hpp"
#include "lab/lab.hpp"
#include "lab/reason.hpp"

namespace mlq {

namespace {

// One job of a run, from its offer to its service, and what the dispatch of its tick found.
struct JobRecord {
    Place place;
    bool accepted;
    Refusal refusal;
    std::int32_t served;  // the tick it was served, or -1
    bool dispatched;      // whether its tick asked the dispatcher for a job
    bool served_one;      // whether that dispatch handed one out
};

struct PictureRun {
    std::vector<JobRecord> jobs;        // one a tick
    std::vector<std::int32_t> lengths;  // the length of every queue after every tick, tick by tick
    std::int32_t queue_count;
    std::int32_t longest;  // the most jobs any queue held after a tick
};

std::int32_t record_picture_run(const Scenario& scenario, ClassNode** hierarchy, PictureRun* run) {
    return play_scenario(scenario, hierarchy, [&](const Tick& tick) {
        run->jobs.push_back(JobRecord{tick.place, tick.accepted, tick.refusal, -1, tick.dispatched,
                                      tick.served != nullptr});
        if (tick.served != nullptr) {
            run->jobs[static_cast<std::size_t>(tick.served->id)].served = tick.number;
        }
        for_each_queue(*hierarchy, [run](Place, const Fifo* fifo) {
            const std::int32_t length = queued_count(fifo);
            run->lengths.push_back(length);
            run->longest = length > run->longest ? length : run->longest;
        });
    });
}

// The length of queue `queue` (in class and level order) after tick `tick`.
std::int32_t length_at(const PictureRun& run, std::int32_t tick, std::int32_t queue) {
    return run.lengths[static_cast<std::size_t>(std::ptrdiff_t{tick} * run.queue_count + queue)];
}

bool held_a_job(const PictureRun& run, std::int32_t tick_count, std::int32_t queue) {
    for (std::int32_t tick = 0; tick < tick_count; ++tick) {
        if (length_at(run, tick, queue) > 0) {
            return true;
        }
    }
    return false;
}

// The label of job `id` beside its row.
int print_label(std::FILE* out, std::int32_t id, const Place& place) {
    if (place.class_number == 0) {
        return std::fprintf(out, "\"job %d (no route)\"", id);
    }
    return std::fprintf(out, "\"job %d (%d, %d)\"", id, place.class_number, place.level);
}

// What became of the jobs, a block for each fate, and how many each holds. Every row is
// "job class level offered [served | refusal]", the refusal as the number of its Refusal: 1 (queue
// full), 2 (no route), 3 (no such level), 4 (no memory).
struct Fates {
    std::int32_t served;
    std::int32_t queued;
    std::int32_t refused;
    std::array<std::int32_t, 5> refusals;  // by Refusal
    std::int32_t serving_ticks;            // dispatches that handed out a job
    std::int32_t idle_ticks;               // dispatches that found every queue empty
    int label_chars;                       // of the longest label, its quotes left out
};

Fates count_fates(const Scenario& scenario, const PictureRun& run) {
    Fates fates{};
    std::array<char, 64> label{};
    for (std::int32_t id = 0; id < scenario.tick_count; ++id) {
        const JobRecord& job = run.jobs[static_cast<std::size_t>(id)];
        fates.served += job.served >= 0 ? 1 : 0;
        fates.queued += job.served < 0 && job.accepted ? 1 : 0;
        fates.refused += job.accepted ? 0 : 1;
        ++fates.refusals[static_cast<std::size_t>(job.refusal)];
        fates.serving_ticks += job.dispatched && job.served_one ? 1 : 0;
        fates.idle_ticks += job.dispatched && !job.served_one ? 1 : 0;
        const int length = job.place.class_number == 0
                               ? std::snprintf(label.data(), label.size(), "job %d (no route)", id)
                               : std::snprintf(label.data(), label.size(), "job %d (%d, %d)", id,
                                               job.place.class_number, job.place.level);
        fates.label_chars = length > fates.label_chars ? length : fates.label_chars;
    }
    return fates;
}

void write_jobs(const Scenario& scenario, const PictureRun& run, std::FILE* out) {
    std::fputs("$jobs << EOD\n", out);
    for (std::int32_t id = 0; id < scenario.tick_count; ++id) {
        const Place& place = run.jobs[static_cast<std::size_t>(id)].place;
        std::fprintf(out, "%d %d %d ", id, place.class_number, place.level);
        print_label(out, id, place);
        std::fputc('\n', out);
    }
    std::fputs("EOD\n", out);
    // A job that has not left yet is still queued; one refused was never queued.
    constexpr std::array<const char*, 3> names{"served", "queued", "refused"};
    for (int fate = 0; fate < 3; ++fate) {
        std::fprintf(out, "$%s << EOD\n", names[static_cast<std::size_t>(fate)]);
        for (std::int32_t id = 0; id < scenario.tick_count; ++id) {
            const JobRecord& job = run.jobs[static_cast<std::size_t>(id)];
            const int its = job.served >= 0 ? 0 : (job.accepted ? 1 : 2);
            if (its != fate) {
                continue;
            }
            std::fprintf(out, "%d %d %d %d", id, job.place.class_number, job.place.level, id);
            if (fate == 0) {
                std::fprintf(out, " %d", job.served);
            } else if (fate == 2) {
                std::fprintf(out, " %d", static_cast<int>(job.refusal));
            }
            std::fputc('\n', out);
        }
        std::fputs("EOD\n", out);
    }
}

// The dispatches, apart by what they found: a job to serve, or every queue empty.
void write_dispatches(const Scenario& scenario, const PictureRun& run, std::FILE* out) {
    for (const bool served : {true, false}) {
        std::fputs(served ? "$serving << EOD\n" : "$idle << EOD\n", out);
        for (std::int32_t tick = 0; tick < scenario.tick_count; ++tick) {
            const JobRecord& job = run.jobs[static_cast<std::size_t>(tick)];
            if (job.dispatched && job.served_one == served) {
                std::fprintf(out, "%d\n", tick);
            }
        }
        std::fputs("EOD\n", out);
    }
}

// Only the queues that hold a job after some tick, each a block, apart by two empty lines as
// gnuplot's `index` wants them; their classes and levels go to queue_classes and queue_levels
// in the same order.
void write_queues(const Scenario& scenario, const PictureRun& run, std::FILE* out) {
    std::int32_t count = 0;
    std::fputs("$queues << EOD\n", out);
    for (std::int32_t queue = 0; queue < run.queue_count; ++queue) {
        if (!held_a_job(run, scenario.tick_count, queue)) {
            continue;
        }
        std::fprintf(out, "%s# class %d level %d\n", count == 0 ? "" : "\n\n",
                     queue / scenario.level_count + 1, queue % scenario.level_count + 1);
        for (std::int32_t tick = 0; tick < scenario.tick_count; ++tick) {
            std::fprintf(out, "%d %d\n", tick, length_at(run, tick, queue));
        }
        ++count;
    }
    std::fputs("EOD\n", out);
    std::fprintf(out, "queue_count = %d\n", count);
    for (const char* which : {"classes", "levels"}) {
        std::fprintf(out, "queue_%s = \"", which);
        bool first = true;
        for (std::int32_t queue = 0; queue < run.queue_count; ++queue) {
            if (held_a_job(run, scenario.tick_count, queue)) {
                const bool classes = which[0] == 'c';
                std::fprintf(
                    out, "%s%d", first ? "" : " ",
                    classes ? queue / scenario.level_count + 1 : queue % scenario.level_count + 1);
                first = false;
            }
        }
        std::fputs("\"\n", out);
    }
}

// The queues that the run's jobs were sent to, in class and level order, for the key:
// used_classes and used_levels. A level beyond the scenario's, which a kind's route may name,
// is not one of them: its jobs were refused for it.
void write_used(const Scenario& scenario, const PictureRun& run, std::FILE* out) {
    const std::int32_t levels = scenario.level_count;
    for (const char* which : {"classes", "levels"}) {
        std::fprintf(out, "used_%s = \"", which);
        bool first = true;
        for (std::int32_t queue = 0; queue < class_count * levels; ++queue) {
            const std::int32_t class_number = queue / levels + 1;
            const std::int32_t level = queue % levels + 1;
            bool used = false;
            for (const JobRecord& job : run.jobs) {
                used = used || (job.place.class_number == class_number && job.place.level == level);
            }
            if (used) {
                std::fprintf(out, "%s%d", first ? "" : " ", which[0] == 'c' ? class_number : level);
                first = false;
            }
        }
        std::fputs("\"\n", out);
    }
}

void write_input(const Scenario& scenario, const char* script, const PictureRun& run,
                 std::FILE* out) {
    PictureTitle title{};
    picture_title(scenario, title);
    const Fates fates = count_fates(scenario, run);
    std::fprintf(out,
                 "# The picture of a run of mlqlab: its sizes and data, then the script run.gp.\n"
                 "ticks = %d\nlevels = %d\ncapacity = %d\nlongest = %d\ntitle = \"%s\"\n"
                 "label_chars = %d\nserved_count = %d\nqueued_count = %d\nrefused_count = %d\n"
                 "full_count = %d\nno_route_count = %d\nno_level_count = %d\n"
                 "serving_count = %d\nidle_count = %d\n",
                 scenario.tick_count, scenario.level_count, scenario.capacity, run.longest,
                 title.data(), fates.label_chars, fates.served, fates.queued, fates.refused,
                 fates.refusals[static_cast<std::size_t>(Refusal::full)],
                 fates.refusals[static_cast<std::size_t>(Refusal::no_route)],
                 fates.refusals[static_cast<std::size_t>(Refusal::no_such_level)],
                 fates.serving_ticks, fates.idle_ticks);
    // The refusals' words, as the table and the figures say them, for the key.
    for (const auto& [name, refusal] :
         {std::pair{"full_word", Refusal::full}, std::pair{"no_route_word", Refusal::no_route},
          std::pair{"no_level_word", Refusal::no_such_level}}) {
        const std::string_view word = refusal_word(refusal);
        std::fprintf(out, "%s = \"%.*s\"\n", name, static_cast<int>(word.size()), word.data());
    }
    // The classes' tones, four a class, and the colour of a refusal that no class owns: the
    // table that --step draws with too.
    std::fprintf(out, "array tones[%zu] = [", class_colours.size() * class_colours[0].tones.size());
    const char* separator = "";
    for (const ClassColours& colours : class_colours) {
        for (const Rgb tone : colours.tones) {
            std::fprintf(out, "%s0x%06X", separator, tone);
            separator = ", ";
        }
    }
    std::fprintf(out, "]\nrefusal_tone = 0x%06X\n", refusal_colour);
    write_used(scenario, run, out);
    write_jobs(scenario, run, out);
    write_dispatches(scenario, run, out);
    write_queues(scenario, run, out);
    std::fputs(script, out);
}

}  // namespace

std::string job_list_text(const Scenario& scenario, std::size_t limit) {
    std::vector<std::string> items;
    std::size_t whole = 0;
    for (std::int32_t index = 0; index < scenario.job_count; ++index) {
        const JobSpec& item = scenario.jobs[index];
        std::string& text = items.emplace_back(index == 0 ? "" : ",");
        if (item.class_number != 0) {
            text.append(std::to_string(item.class_number)).append(":");
            text.append(std::to_string(item.level));
        } else {
            text.append(std::to_string(item.kind));
        }
        whole += text.size();
    }
    // Cut only when it does not fit whole, after the last item that leaves room for "…".
    const std::string_view ellipsis = "…";
    std::string text;
    for (const std::string& item : items) {
        if (whole > limit && text.size() + item.size() + ellipsis.size() > limit) {
            return text.size() + ellipsis.size() <= limit ? text + std::string(ellipsis) : text;
        }
        text += item;
    }
    return text;
}

void picture_title(const Scenario& scenario, PictureTitle& title) {
    // Every item that a tick reaches, so that the title names the whole run; the items beyond
    // are only counted.
    Scenario reached = scenario;
    reached.job_count = std::min(scenario.job_count, scenario.tick_count);
    const std::string jobs = job_list_text(reached, std::string::npos);
    const std::int32_t unreached = scenario.job_count - reached.job_count;
    std::array<char, 64> beyond{};
    if (unreached > 0) {
        std::snprintf(beyond.data(), beyond.size(), " and %d item%s that no tick reaches",
                      unreached, unreached == 1 ? "" : "s");
    }
    const int written = std::snprintf(
        title.data(), title.size(),
        "capacity %d, %d level%s, %d tick%s, a dispatch every %d tick%s, jobs %s%s",
        scenario.capacity, scenario.level_count, scenario.level_count == 1 ? "" : "s",
        scenario.tick_count, scenario.tick_count == 1 ? "" : "s", scenario.serve_every,
        scenario.serve_every == 1 ? "" : "s", jobs.c_str(), beyond.data());
    if (written < 0) {
        title[0] = '\0';
    }
}

std::int32_t write_gnuplot_input(const Scenario& scenario, const char* script, std::FILE* out,
                                 ClassNode** hierarchy) {
    *hierarchy = nullptr;
    PictureRun run{};
    run.queue_count = class_count * scenario.level_count;
    const auto ticks = static_cast<std::size_t>(scenario.tick_count);
    run.jobs.reserve(ticks);
    run.lengths.reserve(ticks * static_cast<std::size_t>(run.queue_count));
    if (record_picture_run(scenario, hierarchy, &run) != 0) {
        return -1;
    }
    write_input(scenario, script, run, out);
    return std::fflush(out) == 0 && std::ferror(out) == 0 ? 0 : -3;
}

}  // namespace mlq
