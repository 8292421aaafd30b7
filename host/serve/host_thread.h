// The host's thread: the one thread on which the panel script runs. It makes the emulated host,
// loads the script, and then carries out, one at a time, the jobs that other threads (the HTTP
// handlers) hand it, and the virtual clock's ticks. Nothing else touches the host: a handler
// that needs the state or an action posts a job and waits for its result.
//
// The virtual clock runs in real time unless paused: the ticks due are delivered when their
// time comes, and before each job the clock is brought up to the present, so that an action
// happens at the virtual time its request arrived.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "model/emulated_host.h"
#include "model/facility.h"
#include "model/trace.h"
#include "supervisor/status_board.h"

namespace vrix_host::serve {

// The host cannot take the job: its thread has stopped, or did not answer in time.
class host_unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct clock_state {
    int64_t now_ms = 0;
    bool running = false;                       // in real time
    std::optional<int64_t> next_due;            // the next tick, if a timer runs
    std::vector<std::pair<int32_t, int32_t>> timers;  // id, interval in ms
};

class host_thread;

// What a job may use, on the host's thread only, during the job.
class host_context {
public:
    emulated_host& host;

    clock_state clock() const;
    bool running() const { return running_; }
    // Lets the clock run in real time from now on, or stops it where it is.
    void run();
    void pause();
    // Moves a paused clock on by `ms`, or to the next tick when none is given. Returns the empty
    // text when done, otherwise why not (nothing moves then).
    std::string step(std::optional<int64_t> ms);

private:
    friend class host_thread;
    explicit host_context(emulated_host& h) : host(h) {}
    // Brings a running clock up to the present, delivering the ticks due meanwhile.
    void catch_up();
    std::optional<std::chrono::steady_clock::time_point> next_wake() const;

    bool running_ = false;
    std::chrono::steady_clock::time_point anchor_real_{};
    int64_t anchor_virtual_ = 0;
};

struct host_thread_settings {
    std::filesystem::path library;
    std::string path_prefix;
    bool running = true;  // the clock starts in real time
    // The status board of the supervised child the session runs in (null: none): the host's
    // thread feeds it every call of the script, so that a crash or a hang is told with the
    // call it happened in. It must outlive the thread.
    supervisor::status_board* board = nullptr;
};

// Called on the host's thread: after the load (before any job), after every job and every
// delivery of ticks (to publish what changed), and after the unload (for the summary).
struct host_hooks {
    std::function<void(host_context&)> loaded;
    std::function<void(host_context&)> after_each;
    std::function<void(host_context&)> unloaded;
};

class host_thread {
public:
    // The host will be made with `devices`, writing its trace to `trace` (which must outlive
    // this object; it is called on the host's thread only). The hooks must stay valid while the
    // thread runs.
    host_thread(facility devices, trace_sink& trace, host_thread_settings settings, host_hooks hooks);
    ~host_thread();
    host_thread(const host_thread&) = delete;
    host_thread& operator=(const host_thread&) = delete;

    // Starts the thread, which makes the host and loads the script. Once only.
    void start();

    // Waits until the script is loaded; rethrows what made the load fail (load_error).
    void wait_loaded();

    // Runs `job` on the host's thread and returns its result, or rethrows what it threw.
    // Throws host_unavailable when the thread has stopped or gives no answer within `timeout`
    // (a script that hangs); the job may still run later then.
    template <class F>
    auto call(F job, std::chrono::milliseconds timeout) -> std::invoke_result_t<F, host_context&> {
        using result = std::invoke_result_t<F, host_context&>;
        auto promise = std::make_shared<std::promise<result>>();
        std::future<result> future = promise->get_future();
        post([promise, job = std::move(job)](host_context* context) mutable {
            if (context == nullptr) {
                promise->set_exception(std::make_exception_ptr(host_unavailable("the host is shutting down")));
                return;
            }
            try {
                if constexpr (std::is_void_v<result>) {
                    job(*context);
                    promise->set_value();
                } else {
                    promise->set_value(job(*context));
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        if (future.wait_for(timeout) != std::future_status::ready) {
            throw host_unavailable("the host's thread gave no answer within " +
                                   std::to_string(timeout.count() / 1000) + " s: the script may be hanging");
        }
        return future.get();
    }

    // Ends the thread: jobs not yet begun are refused, the script is unloaded (on the host's
    // thread), and the thread is joined. Safe to call more than once.
    void stop();

private:
    // A job gets the context, or null when it is refused.
    using job = std::function<void(host_context*)>;

    void post(job j);
    void main();

    facility devices_;
    trace_sink& trace_;
    host_thread_settings settings_;
    host_hooks hooks_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<job> jobs_;
    bool stopping_ = false;
    bool finished_ = false;
    std::promise<void> loaded_;
    std::thread thread_;
};

}  // namespace vrix_host::serve
