/*
 * Checks the library against a reference model by giving both the same work and reporting the
 * first point where they part. One entry point drives a live hierarchy through a script of
 * operations, compares results and whole state after every step, then drains both sides until they
 * are empty. The other lets the driver record a whole run first, then replays the scenario on the
 * model and holds each recorded tick against it. The library's dispatcher memory is global, so the
 * scripted run sets it before building. A mismatch carries the step or tick number and a text; no
 * value means agreement.
 */
#include "tests/support/side_by_side.hpp"

#include <array>
#include <cstdio>
#include <deque>
#include <set>

#include <mlq/tiers.hpp>

#include "lab/record/reason.hpp"
#include "lab/record/run.hpp"
#include "reference/model.hpp"
#include "reference/words.hpp"
#include "sim/scenario.hpp"
#include "tests/support/contents.hpp"
#include "tests/support/teardown.hpp"

namespace mlq_ref {

namespace {

std::string job_name(const mlq::Job* job) {
    return job == nullptr ? "nullptr" : "job " + std::to_string(job->id);
}

// What differs between the library's hierarchy and the model, or "" when nothing does.
std::string differences(const mlq::ClassNode* classes, const Model& model) {
    std::int32_t c = 0;
    for (const mlq::ClassNode* node = classes; node != nullptr; node = node->next) {
        ++c;
        // Tested before anything else is read from the node, so a list that is too long, or runs
        // in a circle, ends here and the model is not asked for a class it lacks.
        if (c > Model::class_count) {
            return "more than " + std::to_string(Model::class_count) + " classes";
        }
        if (node->number != c) {
            return "class " + std::to_string(c) + " is numbered " + std::to_string(node->number);
        }
        std::int32_t l = 0;
        for (const mlq::LevelNode* level = node->levels; level != nullptr; level = level->next) {
            ++l;
            const std::string where = "class " + std::to_string(c) + " level " + std::to_string(l);
            // This has to come before model.queue below, which is then asked only for levels the
            // model has.
            if (l > model.level_count()) {
                return where + " should not exist";
            }
            if (level->number != l || level->fifo == nullptr ||
                level->fifo->capacity != model.capacity()) {
                return where + " is malformed";
            }
            const auto& want = model.queue(c, l);
            // The comparison is by address and in order, so the same jobs in another order, or a
            // copy of a job with the same id, count as a difference.
            if (queued(level->fifo) != std::vector<const mlq::Job*>(want.begin(), want.end())) {
                return where + " holds other jobs than it should";
            }
        }
        // The loop has already caught surplus levels, so this finds a list that ended too soon;
        // the check on `c` after the outer loop does the same for classes.
        if (l != model.level_count()) {
            return "class " + std::to_string(c) + " has " + std::to_string(l) + " levels";
        }
    }
    if (c != Model::class_count) {
        return std::to_string(c) + " classes";
    }
    return {};
}

// Keeps the account of jobs: each accepted once, handed out at most once, and only if
// accepted.
class Ledger {
  public:
    void accepted(const mlq::Job* job) {
        waiting_.insert(job);
    }
    // "" when handing out `job` is in order.
    std::string handed_out(const mlq::Job* job) {
        if (job == nullptr) {
            return {};
        }
        // erase returns 1 only for a job still in the set. One handed out twice, or refused when
        // it was offered, gives 0 and is reported.
        return waiting_.erase(job) == 1 ? "" : job_name(job) + " was not waiting";
    }
    [[nodiscard]] std::size_t still_waiting() const {
        return waiting_.size();
    }

  private:
    std::set<const mlq::Job*> waiting_;
};

}  // namespace

namespace {

// The library's hierarchy and the model, driven one operation at a time. Each step returns
// what went wrong, or "" when both sides agreed.
class SideBySide {
  public:
    SideBySide(const Script& script, mlq::ClassNode* classes, FailureProbe failed,
               std::vector<StepResult>* trace)
        : classes_(classes),
          model_(script.level_count, script.capacity, script.start_class, script.start_level),
          failed_(failed),
          trace_(trace) {}

    [[nodiscard]] bool has_failed() const {
        // Without a probe no allocation counts as failed.
        return failed_ != nullptr && failed_();
    }

    // Everything that must agree after any step.
    [[nodiscard]] std::string state_differences() const {
        // The library keeps its dispatcher state in these globals rather than in the hierarchy, so
        // they are compared apart from the queues.
        if (mlq::last_class != model_.last_class() || mlq::last_level != model_.last_level()) {
            return "dispatcher state (" + std::to_string(mlq::last_class) + ", " +
                   std::to_string(mlq::last_level) + "), expected (" +
                   std::to_string(model_.last_class()) + ", " +
                   std::to_string(model_.last_level()) + ")";
        }
        return differences(classes_, model_);
    }

    std::string run(const Op& op, std::int32_t id) {
        const bool failed_before = has_failed();
        std::string what;
        switch (op.kind) {
            case OpKind::classes_put:
            case OpKind::fifo_put:
                // Puts return straight away, past the allocation check below, because a put may
                // allocate; put() deals with a failure itself.
                return put(op, id);
            case OpKind::classes_dispatch:
                what = compare_job(mlq::classes_dispatch(classes_), model_.dispatch());
                break;
            case OpKind::levels_take:
                what = compare_job(mlq::levels_take(mlq::levels_of(classes_, op.first)),
                                   model_.take_first(op.first));
                break;
        }
        // The probe turning true during a dispatch or a take shows that the library asked for
        // memory there. If it was true beforehand, it can tell nothing new.
        if (what.empty() && !failed_before && has_failed()) {
            what = "allocated memory, which it never should";
        }
        return what;
    }

    // One dispatch on each side; sets `done` once both are empty.
    std::string drain_one(bool& done) {
        const mlq::Job* got = mlq::classes_dispatch(classes_);
        // The library's answer alone ends the drain. Should the model still have a job then,
        // compare_job reports the difference.
        done = got == nullptr;
        return compare_job(got, model_.dispatch());
    }

    [[nodiscard]] std::size_t still_waiting() const {
        return ledger_.still_waiting();
    }

  private:
    std::string put(const Op& op, std::int32_t id) {
        const bool direct = op.kind == OpKind::fifo_put;
        // A direct put reads `first` and `second` as class and level and gives the job kind -1; a
        // routed one reads `first` as the kind. The job is stored before the probe is read, so an
        // allocation failing while it is stored is not taken for a failure of the put.
        mlq::Job* job = &jobs_.emplace_back(mlq::Job{id, direct ? -1 : op.first});
        const bool failed_before = has_failed();
        const std::int32_t got =
            direct ? mlq::fifo_put(mlq::fifo_at(classes_, {op.first, op.second}), job)
                   : mlq::classes_put(classes_, job);
        // A put whose link could not be allocated refuses, and the model never stores it.
        const bool failed_during_put = !failed_before && has_failed();
        // After a failed allocation the expected status stays -1 and the model is left alone, so
        // the state check that follows also proves that the refused put changed nothing in the
        // library's queues.
        std::int32_t want = -1;
        if (!failed_during_put) {
            want = direct ? model_.put(op.first, op.second, job) : model_.route(job);
        }
        // The ledger follows the library's own answer, not the model's, so that it stays an
        // independent account.
        if (got == 0) {
            ledger_.accepted(job);
        }
        return compare_status(got, want);
    }

    // Called right after the library's operation, so the state it records is the one after it.
    void record(std::int32_t outcome) {
        if (trace_ != nullptr) {
            trace_->push_back({outcome, mlq::last_class, mlq::last_level});
        }
    }

    std::string compare_status(std::int32_t got, std::int32_t want) {
        record(got);
        return got == want ? std::string()
                           : "status " + std::to_string(got) + ", expected " + std::to_string(want);
    }

    // The outcome is recorded before the comparison, so a mismatching step still appears in the
    // trace. The ledger is asked even when both sides agree, which catches a mistake that library
    // and model share.
    std::string compare_job(const mlq::Job* got, const mlq::Job* want) {
        record(got == nullptr ? -1 : got->id);
        if (got != want) {
            return "handed out " + job_name(got) + ", expected " + job_name(want);
        }
        return ledger_.handed_out(got);
    }

    // Not owned: the caller's ClassesPtr holds the hierarchy and outlives this object.
    mlq::ClassNode* classes_;
    Model model_;
    FailureProbe failed_;
    // May be null. Otherwise it gets one entry for each operation and each drain dispatch: three
    // accepted puts and nothing else give 3 + 3 + 1 = 7 entries, the last with outcome -1.
    std::vector<StepResult>* trace_;
    std::deque<mlq::Job> jobs_;  // stable addresses for every job made
    Ledger ledger_;
};

}  // namespace

std::optional<Mismatch> run_side_by_side(const Script& script, FailureProbe failed,
                                         std::vector<StepResult>* trace) {
    // These globals would otherwise carry over from an earlier run, while the model starts from
    // the script's values.
    mlq::last_class = script.start_class;
    mlq::last_level = script.start_level;
    const ClassesPtr classes{mlq::classes_build(script.level_count, script.capacity)};
    SideBySide sides(script, classes.get(), failed, trace);
    // Asked before any step is taken, so a true answer means an allocation failed during the
    // set-up. The build must then have returned nullptr, and that counts as agreement.
    if (sides.has_failed()) {
        if (classes == nullptr) {
            return std::nullopt;  // nothing was built, and nothing is left allocated
        }
        return Mismatch{0, "an allocation failed, yet the build returned a hierarchy"};
    }
    if (classes == nullptr) {
        return Mismatch{0, "the build returned nullptr"};
    }
    if (std::string what = sides.state_differences(); !what.empty()) {
        return Mismatch{0, "after the build: " + what};
    }
    // Steps count from 1 because 0 stands for the build, and the number after the last operation
    // stands for the drain. With four operations a mismatch carries 0, 1 to 4, or 5. The step also
    // serves as the id of the job it puts.
    for (std::size_t step = 1; step <= script.ops.size(); ++step) {
        const Op& op = script.ops[step - 1];
        std::string what = sides.run(op, static_cast<std::int32_t>(step));
        // State is compared only when the operation's own result agreed, so the message names the
        // first thing that went wrong.
        if (what.empty()) {
            what = sides.state_differences();
        }
        if (!what.empty()) {
            return Mismatch{step, describe(op) + ": " + what};
        }
    }
    const std::size_t drain = script.ops.size() + 1;
    // This ends even if the library misbehaves: each job handed out must still be waiting in the
    // ledger and leaves it, so there is at most one round for each waiting job and one more for
    // the nullptr.
    for (bool done = false; !done;) {
        std::string what = sides.drain_one(done);
        if (what.empty()) {
            what = sides.state_differences();
        }
        if (!what.empty()) {
            return Mismatch{drain, "final drain: " + what};
        }
    }
    // Both sides are empty by now, so a job left in the ledger was accepted by the library and
    // then lost.
    if (sides.still_waiting() != 0) {
        return Mismatch{drain,
                        std::to_string(sides.still_waiting()) + " accepted jobs never came out"};
    }
    return std::nullopt;
}

namespace {

using Choice = Model::Choice;

std::string place_name(std::int32_t class_number, std::int32_t level) {
    // The longest text, with two numbers of eleven characters such as -2147483648, takes 26
    // characters and the terminator, so 32 are enough.
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "(%d, %d)", class_number, level);
    return name.data();
}

mlq::Refusal refusal_of(Model::Refused refused) {
    switch (refused) {
        case Model::Refused::queue_full:
            return mlq::Refusal::full;
        case Model::Refused::no_route:
            return mlq::Refusal::no_route;
        case Model::Refused::no_level:
            return mlq::Refusal::no_such_level;
        case Model::Refused::not_refused:
            break;
    }
    return mlq::Refusal::none;
}

// What differs between the offer of one tick and the same offer to the model, or "".
std::string offer_differences(const mlq::Scenario& scenario, const mlq::TickRecord& tick,
                              const mlq::Job* job, Model& model) {
    // The list of items is used in a circle: with three items, tick 7 offers item 7 % 3 = 1.
    const mlq::JobSpec& item = scenario.jobs[tick.number % scenario.job_count];
    // The length has to be taken before the model gets the job, since an accepted offer would
    // raise it by one. A place without a queue counts as holding 0, and the model is not asked
    // about it.
    const std::int32_t held =
        mlq::has_queue(tick.place, model.level_count())
            ? static_cast<std::int32_t>(
                  model.queue(tick.place.class_number, tick.place.level).size())
            : 0;
    if (tick.fill != held) {
        return "its queue held " + std::to_string(tick.fill) + " at the offer, the model's " +
               std::to_string(held);
    }
    // An item with class number 0 is routed by its kind; with another number it goes straight to
    // the class and level it names.
    const std::int32_t status =
        item.class_number != 0 ? model.put(item.class_number, item.level, job) : model.route(job);
    if (tick.accepted != (status == 0)) {
        return tick.accepted ? "accepted, the model refused" : "refused, the model accepted";
    }
    if (tick.refusal != refusal_of(model.last_refusal())) {
        return "refused for another reason than the model's";
    }
    return {};
}

// What differs between how the tick says its served job was chosen and how the model chose it,
// or "".
std::string choice_differences(const mlq::TickRecord& tick, const Model::Choice& choice) {
    if (tick.served_place.class_number != choice.class_number ||
        tick.served_place.level != choice.level) {
        return "served from " +
               place_name(tick.served_place.class_number, tick.served_place.level) +
               ", the model from " + place_name(choice.class_number, choice.level);
    }
    if (tick.new_turn != choice.class_changed) {
        return tick.new_turn ? "a new turn, the model's class went on"
                             : "the class went on, the model's began a new turn";
    }
    if (tick.searched_above != choice.memory) {
        return "searched above level " + std::to_string(tick.searched_above) +
               ", the model above " + std::to_string(choice.memory);
    }
    // Under this rule the memory can also be worked out from the tick itself. With a memory of (2,
    // 3) before the tick, a class that goes on must have searched above level 3, and a new turn
    // above level 1.
    if (tick.rule == mlq::Rule::reset) {
        const std::int32_t memory = tick.new_turn ? 1 : tick.memory_before.level;
        if (memory != choice.memory) {
            return "its memory says level " + std::to_string(memory) + ", the model's " +
                   std::to_string(choice.memory);
        }
    }
    // Only these two rules pick a level by going round from a remembered one. Under the others the
    // tick must give no level rule at all.
    const bool round_robin = tick.rule == mlq::Rule::reset || tick.rule == mlq::Rule::per_class;
    if (!round_robin) {
        return tick.level_rule == mlq::LevelRule::none ? ""
                                                       : "says it went round robin, it did not";
    }
    const bool round = tick.level_rule == mlq::LevelRule::wrapped;
    // A round robin tick must name a level rule, and it must be `wrapped` exactly when the model
    // went round.
    if (tick.level_rule == mlq::LevelRule::none || round != choice.went_round) {
        return round ? "went round, the model did not" : "did not go round, the model did";
    }
    return {};
}

Model::Rule model_rule(mlq::Rule rule) {
    switch (rule) {
        case mlq::Rule::per_class:
            return Model::Rule::memory_per_class;
        case mlq::Rule::lowest:
            return Model::Rule::lowest_level;
        case mlq::Rule::oldest:
            return Model::Rule::oldest_job;
        case mlq::Rule::reset:
            break;
    }
    // `reset` leaves the switch and ends here, as the rule with one memory for all classes.
    return Model::Rule::shared_memory;
}

// What differs between the queues that the record gives after a moment of a tick (`slice` is
// queue_after_offer or queue_after_tick) and the model's at that moment, or "".
template <class Slice>
std::string queue_differences(const mlq::Run& run, std::int32_t tick, const Model& model,
                              Slice&& slice, const char* moment) {
    for (std::int32_t c = 1; c <= Model::class_count; ++c) {
        for (std::int32_t l = 1; l <= model.level_count(); ++l) {
            std::vector<std::int32_t> kept;
            // Ids are compared here, not addresses, because the recorded jobs and the model's are
            // separate objects. Order counts, as the lists are compared element by element.
            for (const mlq::QueuedJob& job : slice(run, mlq::Place{c, l}, tick)) {
                kept.push_back(job.id);
            }
            std::vector<std::int32_t> held;
            for (const mlq::Job* job : model.queue(c, l)) {
                held.push_back(job->id);
            }
            if (kept != held) {
                return place_name(c, l) + " after the " + moment +
                       " holds other jobs than the model's";
            }
        }
    }
    return {};
}

// What differs between one tick of the record and the same tick of the model, or "".
std::string tick_differences(const mlq::Run& run, const mlq::TickRecord& tick, const mlq::Job* job,
                             Model& model) {
    // The checks below follow the course of a tick, since the offer and the dispatch both change
    // the model: memory before, offer, queues after the offer, dispatch, reason, memory after,
    // queues after the tick. Moving one past a model call would compare different moments.
    const std::string before = place_name(model.last_class(), model.last_level());
    if (place_name(tick.memory_before.class_number, tick.memory_before.level) != before) {
        return "memory before the tick " +
               place_name(tick.memory_before.class_number, tick.memory_before.level) +
               ", the model's " + before;
    }
    if (std::string what = offer_differences(run.scenario, tick, job, model); !what.empty()) {
        return what;
    }
    // Gathered between the offer and the dispatch, because the dispatch may move the model's last
    // class and level, and the reason needs them as they were. `served` and the choice start empty
    // and are filled in below if a job is served.
    TickFacts facts{!tick.accepted, model.last_refusal(), model.last_aim(),  tick.dispatched, false,
                    Choice{},       model.last_class(),   model.last_level()};
    if (std::string what =
            queue_differences(run, tick.number, model, mlq::queue_after_offer, "offer");
        !what.empty()) {
        return what;
    }
    const mlq::Job* want = tick.dispatched ? model.dispatch() : nullptr;
    // -1 covers both a tick that did not dispatch and a dispatch that found no job, as in the
    // record.
    const std::int32_t wanted = want == nullptr ? -1 : want->id;
    if (tick.served != wanted) {
        return "served " + std::to_string(tick.served) + ", the model " + std::to_string(wanted);
    }
    // Without a served job there was no choice, so the fields that describe one must still hold
    // their empty values.
    if (tick.served < 0 &&
        (tick.level_rule != mlq::LevelRule::none || tick.new_turn || tick.searched_above != 0)) {
        return "served nothing, yet says how it chose";
    }
    if (tick.served >= 0) {
        if (std::string what = choice_differences(tick, model.last_choice()); !what.empty()) {
            return what;
        }
        facts.served = true;
        facts.choice = model.last_choice();
    }
    // The driver's sentence and the reference's are made separately from the tick and from the
    // model's facts, and must match character for character.
    if (const std::string said = mlq::tick_reason(tick), words = reason_words(model, facts);
        said != words) {
        return "says \"" + said + "\", the model \"" + words + "\"";
    }
    if (tick.memory_after.class_number != model.last_class() ||
        tick.memory_after.level != model.last_level()) {
        return "memory after the tick " +
               place_name(tick.memory_after.class_number, tick.memory_after.level) +
               ", the model's " + place_name(model.last_class(), model.last_level());
    }
    return queue_differences(run, tick.number, model, mlq::queue_after_tick, "tick");
}

}  // namespace

std::optional<Mismatch> play_side_by_side(const mlq::Scenario& scenario, mlq::Rule rule) {
    mlq::Run run;
    mlq::ClassNode* hierarchy = nullptr;
    const std::int32_t status = mlq::record_run(scenario, &run, &hierarchy, rule);
    // Released before the status is looked at, so a run that failed midway gives its hierarchy
    // back too. What follows needs only the record.
    release_run(hierarchy);
    if (status != 0) {
        return Mismatch{0, "the run ran out of memory"};
    }
    // Checked first, because the loop below visits only the ticks that are there and would not
    // notice missing ones.
    if (run.ticks.size() != static_cast<std::size_t>(scenario.tick_count)) {
        return Mismatch{0, "the record holds " + std::to_string(run.ticks.size()) + " ticks"};
    }
    if (run.rule != rule) {
        return Mismatch{0, "the record names another rule"};
    }
    Model model(scenario.level_count, scenario.capacity, 1, 1, model_rule(rule));
    // The model's own jobs, made as the driver makes them: job t from item t of the list.
    std::deque<mlq::Job> jobs;
    for (const mlq::TickRecord& tick : run.ticks) {
        const mlq::JobSpec& item = scenario.jobs[tick.number % scenario.job_count];
        const mlq::Job* job = &jobs.emplace_back(mlq::Job{tick.number, item.kind});
        if (tick.kind != item.kind || tick.straight != (item.class_number != 0) ||
            tick.rule != rule) {
            return Mismatch{static_cast<std::size_t>(tick.number), "another job than its item's"};
        }
        // The first difference ends the replay: once the two sides have parted, later ticks would
        // differ merely as a consequence.
        if (std::string what = tick_differences(run, tick, job, model); !what.empty()) {
            return Mismatch{static_cast<std::size_t>(tick.number), what};
        }
    }
    return std::nullopt;
}

}  // namespace mlq_ref
