// The status board: what a supervised child is doing right now, as a plain record in memory
// that the child and its supervisor share (MAP_SHARED on POSIX; the one process's memory on
// Windows). The child writes it cheaply while it runs: numbers, and texts copied into fixed
// fields, never formatted. The supervisor reads it while the child runs (the watchdog and a
// progress line read the fields marked "live") and, once the child has ended, reads all of it
// to say what the child was doing when it crashed or hung.
//
// Who writes what: the front end running in the child owns the board's content. The
// board_feed (board_feed.h) writes the script's calls, the commands, the virtual time and the
// host's counts from an emulated_host; the front end writes its own place (origin, step) and
// its own counts (expectations).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/protocol_counts.h"

namespace vrix_host::supervisor {

// What has control in the child: the script (one of its calls) or the front end (idle).
enum class board_activity : uint32_t {
    idle,              // the host and the front end; no call of the script is running
    entry_function,    // load_vrix_client_script is running
    notification,      // the script's callback is handling the notification on the board
    answer_hand_back,  // the script's callback takes back its answer to the host query on the board
    destructor,        // the script's destructor is running
};

// The kind of notification on the board, for activity notification and answer_hand_back.
enum class board_notification : uint32_t { none, control_event, router_report, timer_tick, host_query };

// Copies `count` bytes to `to`: a call of the C library's copy. Written inline, a copy of a
// size the compiler knows to be short becomes a string instruction that is slow to start, and
// the board takes a text for every command.
void copy_to_board(char* to, const char* from, std::size_t count);

// A text copied into the board: at most Capacity - 1 bytes are kept, NUL-terminated; `length`
// is the length of the text given, so a reader can tell that it was cut.
template <std::size_t Capacity>
struct board_text {
    uint32_t length = 0;
    char bytes[Capacity] = {};

    void set(std::string_view text) {
        const std::size_t kept = text.size() < Capacity - 1 ? text.size() : Capacity - 1;
        bytes[kept] = '\0';
        length = static_cast<uint32_t>(text.size() < UINT32_MAX ? text.size() : UINT32_MAX);
        // The copy last: a caller that ends with set() hands on to it without keeping its own
        // state across the call (the board takes a text for every command).
        if (kept > 0) copy_to_board(bytes, text.data(), kept);
    }
    void clear() { set({}); }
    std::string_view kept() const {
        const std::size_t n = length < Capacity - 1 ? length : Capacity - 1;
        return {bytes, n};
    }
    bool cut() const { return length > Capacity - 1; }
};

// Counts a front end keeps on the board, for a report written after the child has ended.
struct board_counts {
    uint64_t notifications = 0;    // delivered to the script (begun)
    uint64_t commands = 0;         // sent by the script
    uint64_t trace_events = 0;     // events written to the trace (the JSON trace's last seq)
    uint64_t expectations = 0;     // checked by the front end
    uint64_t failed = 0;           // expectations that did not hold
    uint64_t refused = 0;          // operator actions the host refused
    protocol_counts protocol;
    uint64_t actions = 0;          // operator actions carried out (a live panel's page)
    uint64_t routes = 0;           // crosspoints made from outside the panel (a live panel's page)
    uint64_t alarm_states = 0;     // alarm states set from outside the panel (a live panel's page)
};

struct status_board {
    // ---- live: written by the child with relaxed atomic stores, read by the supervisor at any time
    alignas(8) uint32_t serial = 0;  // advances at every start and end of a call of the script
    uint32_t activity = 0;           // a board_activity
    uint32_t steps = 0;              // advances at every step of the front end
    uint32_t stop_requested = 0;     // written by the supervisor: 1 once it asked a hung child to stop
    alignas(8) int64_t time_ms = 0;            // the host's virtual clock at the last start of a call
    alignas(8) uint64_t live_notifications = 0;  // as counts.notifications, readable while running

    // ---- what the current or last call of the script is about (consistent once the child stopped)
    board_notification kind = board_notification::none;
    int32_t numbers[3] = {};  // timer tick: id; router report: device, destination, source
    board_text<64> panel;     // control event: the panel id
    board_text<64> control;   // control event: the control id
    board_text<160> text;     // control event: its command; router report: the source's name; host query: its text
    board_text<240> last_command;  // the last command the script sent during this call (empty: none yet)

    // ---- the front end's place
    board_text<160> origin;  // where the current step comes from: "demo.scenario:12" (empty: before the first)
    board_text<160> step;    // the step as written: "wait 1500s"

    board_counts counts;

    // ---- for the child (the front end) --------------------------------------------------------
    // A call of the script begins (notification fields set before, by the caller) or ends.
    void begin(board_activity what, int64_t now_ms) {
        last_command.length = 0;
        last_command.bytes[0] = '\0';
        store(time_ms, now_ms);
        store(activity, static_cast<uint32_t>(what));
        store(serial, serial + 1);
    }
    void end() {
        store(activity, static_cast<uint32_t>(board_activity::idle));
        store(serial, serial + 1);
    }
    void next_step(std::string_view where, std::string_view what) {
        origin.set(where);
        step.set(what);
        store(steps, steps + 1);
    }
    void count_notification() {
        ++counts.notifications;
        store(live_notifications, counts.notifications);
    }

    // ---- for the supervisor, while the child runs ------------------------------------------------
    uint32_t live_serial() const { return load(serial); }
    board_activity live_activity() const { return static_cast<board_activity>(load(activity)); }
    uint32_t live_steps() const { return load(steps); }
    int64_t live_time_ms() const { return load(time_ms); }
    uint64_t live_notification_count() const { return load(live_notifications); }
    // Before it sends a hung child SIGTERM: a child that takes SIGTERM itself (to end cleanly
    // when a user sends it) tells the supervisor's request from the user's by this.
    void request_stop() { store(stop_requested, uint32_t{1}); }

    // ---- for the child, at any time --------------------------------------------------------------
    bool live_stop_requested() const { return load(stop_requested) != 0; }

private:
    template <class T>
    static void store(T& field, T value) {
        std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
    }
    template <class T>
    static T load(const T& field) {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }
};

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free && std::atomic_ref<int64_t>::is_always_lock_free &&
                  std::atomic_ref<uint64_t>::is_always_lock_free,
              "the board is shared between processes: its live fields need lock-free atomics");

}  // namespace vrix_host::supervisor
