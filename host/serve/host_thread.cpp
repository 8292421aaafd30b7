/*
 * Keeps the emulated host on one thread and lets others reach it through a queue of jobs. main()
 * loads the script, then sleeps until a job arrives, the next tick is due or stop() is called, and
 * brings the clock up to date before it runs the waiting jobs. While the clock runs, virtual time
 * is computed from two anchors, one real and one virtual, taken in run(). mutex_ guards the queue,
 * stopping_ and finished_; a job posted once finished_ is set is refused at once on the caller's
 * thread.
 */
#include "serve/host_thread.h"

#include <optional>

#include "supervisor/board_feed.h"

namespace vrix_host::serve {

namespace {

using steady = std::chrono::steady_clock;

int64_t ms_since(steady::time_point then) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - then).count();
}

}  // namespace

// ---- the clock -------------------------------------------------------------------------------

clock_state host_context::clock() const {
    clock_state state;
    state.now_ms = host.now();
    state.running = running_;
    state.next_due = host.timers().next_due();
    for (int32_t id : host.timers().running_ids()) state.timers.emplace_back(id, host.timers().interval(id));
    return state;
}

void host_context::run() {
    // Taking new anchors while running would lose the real time passed since the last catch_up().
    if (running_) return;
    running_ = true;
    anchor_real_ = steady::now();
    anchor_virtual_ = host.now();
}

void host_context::pause() {
    // catch_up() does nothing once running_ is false, so it has to come first.
    catch_up();
    running_ = false;
}

std::string host_context::step(std::optional<int64_t> ms) {
    if (running_) return "the clock is running; pause it to step";
    if (!ms) {
        const std::optional<int64_t> due = host.timers().next_due();
        if (!due) return "no timer is running: there is no tick to step to";
        // With the clock at 1200 ms and the next tick due at 2000 ms, the step is 800 ms.
        ms = *due - host.now();
    }
    if (!host.advance(*ms)) {
        return "the timers ticked " + std::to_string(host.max_ticks_per_wait()) +
               " times, the most one step delivers; the clock stands at " + std::to_string(host.now()) + " ms";
    }
    return "";
}

void host_context::catch_up() {
    if (!running_) return;
    const int64_t target = anchor_virtual_ + ms_since(anchor_real_);
    // Past the most ticks one advance delivers, the clock stops where it stands rather than
    // skip the rest.
    if (target > host.now() && !host.advance(target - host.now())) running_ = false;
}

std::optional<steady::time_point> host_context::next_wake() const {
    if (!running_) return std::nullopt;
    const std::optional<int64_t> due = host.timers().next_due();
    if (!due) return std::nullopt;
    // With anchor_virtual_ at 5000 ms and a tick due at 6500 ms, the wake is 1500 ms after
    // anchor_real_.
    return anchor_real_ + std::chrono::milliseconds(*due - anchor_virtual_);
}

// ---- the thread ------------------------------------------------------------------------------

host_thread::host_thread(facility devices, trace_sink& trace, host_thread_settings settings, host_hooks hooks)
    : devices_(std::move(devices)), trace_(trace), settings_(std::move(settings)), hooks_(std::move(hooks)) {}

void host_thread::start() {
    thread_ = std::thread([this] { main(); });
}

host_thread::~host_thread() {
    stop();
}

void host_thread::wait_loaded() {
    loaded_.get_future().get();
}

void host_thread::post(job j) {
    {
        std::lock_guard lock(mutex_);
        if (!finished_) {
            jobs_.push_back(std::move(j));
            wake_.notify_one();
            return;
        }
    }
    // Called outside the lock. On null, the wrapper made by call() puts host_unavailable into the
    // promise, so the caller does not sit out its time-out.
    j(nullptr);
}

void host_thread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
        return;
    }
    // Never started: the jobs posted meanwhile are refused.
    std::deque<job> refused;
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        refused.swap(jobs_);
    }
    for (job& j : refused) j(nullptr);
}

void host_thread::main() {
    trace_fanout sinks;
    sinks.add(trace_);
    emulated_host host(std::move(devices_), sinks);
    std::optional<supervisor::board_feed> feed;
    if (settings_.board != nullptr) {
        feed.emplace(*settings_.board, host);
        host.set_observer(&*feed);
        sinks.add(*feed);
    }
    host_context context(host);
    try {
        host.load(settings_.library, settings_.path_prefix);
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        loaded_.set_exception(std::current_exception());
        return;
    }
    if (settings_.running) context.run();
    if (hooks_.loaded) hooks_.loaded(context);
    // After a good load, wait_loaded() returns only once the loaded hook has run.
    loaded_.set_value();

    for (;;) {
        std::deque<job> batch;
        {
            std::unique_lock lock(mutex_);
            auto ready = [this] { return stopping_ || !jobs_.empty(); };
            if (const auto wake = context.next_wake()) {
                // Ends without a job when a tick falls due; the empty batch still goes on to
                // catch_up(), which delivers the tick.
                wake_.wait_until(lock, *wake, ready);
            } else {
                wake_.wait(lock, ready);
            }
            if (stopping_) break;
            batch.swap(jobs_);
        }
        context.catch_up();
        if (hooks_.after_each) hooks_.after_each(context);
        for (job& j : batch) {
            j(&context);
            if (hooks_.after_each) hooks_.after_each(context);
        }
        // What the jobs and ticks traced reaches the outputs now, not when a buffer fills.
        sinks.flush();
    }

    std::deque<job> refused;
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock as the swap, so no job can slip into a queue that is no longer
        // emptied.
        finished_ = true;
        refused.swap(jobs_);
    }
    for (job& j : refused) j(nullptr);
    context.running_ = false;
    host.unload();
    if (hooks_.unloaded) hooks_.unloaded(context);
    // feed is declared after host and so destroyed before it; the host has to let go of it first.
    host.set_observer(nullptr);
}

}  // namespace vrix_host::serve
