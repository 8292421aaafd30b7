// The emulated host: the callback object a panel script talks to, and the one place where
// notifications go to the script. It owns the facility, the panel model, the timers and the
// ledger; front ends (the scenario runner; later a browser panel or a validator) drive it with
// operator actions, outside crosspoint changes, time and host queries, and read its state.
//
// One notification at a time: whatever a command causes (router reports) is queued and
// delivered after the notification in which the command came has returned, never from inside
// the command's call. Every exchange is written to the trace sink.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_handler.h"
#include "model/facility.h"
#include "model/protocol_counts.h"
#include "model/input_error.h"
#include "model/ledger.h"
#include "model/loader.h"
#include "model/notification.h"
#include "model/notification_queue.h"
#include "model/panel_model.h"
#include "model/text_buffer.h"
#include "model/timer_service.h"
#include "model/trace.h"
#include "vrix_client_callback.h"

namespace vrix_host {

// What became of an operator action or an outside change.
struct action_result {
    enum class outcome {
        done,     // delivered
        refused,  // not possible now (a disabled control); nothing delivered
        unknown,  // names something the panel or facility does not have; nothing delivered
    };
    outcome status = outcome::done;
    std::string problem;

    bool done() const { return status == outcome::done; }
};

// What the host calls the script for.
enum class script_call {
    entry_function,    // load_vrix_client_script creates the script
    notification,      // its callback handles a notification
    answer_hand_back,  // its callback takes back its answer to a host query
    destructor,        // its virtual destructor runs
};

// Told when the host hands control to the script and when it gets it back, and of every
// command the script sends meanwhile: for a supervisor's status board and watchdog. Called on
// the host's thread in the middle of the host's work, so each call must be cheap, must not
// throw and must not call the host.
class host_observer {
public:
    virtual ~host_observer() = default;
    // The host calls the script now; `about` is the notification for `notification` and
    // `answer_hand_back` (valid during this call), null otherwise.
    virtual void script_called(script_call call, const notification* about) = 0;
    // That call has returned, or an exception left it.
    virtual void script_returned() = 0;
    // The script sent the command `text` (valid during this call only).
    virtual void command_received(std::string_view text) = 0;
    // The script calls the host (a command, a hand-back, any reason) and that call of the host
    // returns: for an observer that tells the script's own work from the host's (one that
    // counts the script's allocations, say). By default nothing.
    virtual void host_called() {}
    virtual void host_returned() {}
};

class emulated_host final : public vrix_client_callback {
public:
    // The longest answer text a host query may have; beyond it an answer without its NUL is
    // assumed, and reported.
    static constexpr std::size_t maxAnswerLength = 1 << 20;

    emulated_host(vrix_host::facility facility, trace_sink& trace);
    ~emulated_host() override;
    emulated_host(const emulated_host&) = delete;
    emulated_host& operator=(const emulated_host&) = delete;

    // Opens `library` and creates its script with this host and `path_prefix`; then delivers
    // what the script's start-up caused. Throws load_error when the library does not load or
    // lacks the export. A script that is not created is a breach.
    void load(const std::filesystem::path& library, const std::string& path_prefix);
    // Destroys the script through its virtual destructor, checks that it closed with "AS" and
    // that it holds no reply, and closes the library.
    void unload();
    bool loaded() const { return script_ != nullptr; }

    // Operator actions on a shown panel; each delivers one control event and then what it
    // caused. A list pick selects row `row` (1-based) and sends "index=ROW"; clearing the
    // selection sends "index=-1"; a button press sends "press", a toggle "toggle". A disabled
    // control is refused unless `force`.
    action_result pick(const std::string& panel, const std::string& list, int32_t row, bool force = false);
    action_result clear_selection(const std::string& panel, const std::string& list, bool force = false);
    action_result press(const std::string& panel, const std::string& control, bool force = false);
    // The operator chooses the entry `entry` of a menu: the control event "COMMAND=ENTRY" with
    // the menu's command. An entry the menu does not have is unknown.
    action_result choose(const std::string& panel, const std::string& menu, const std::string& entry,
                         bool force = false);
    // The facility puts an alarm control into state `value`, from outside the panel (an alarm
    // raised or cleared, an operator elsewhere): the control's "value" changes and the script
    // gets the control event "value=N", also when the state is the one it had. The panel needs
    // to be loaded, not shown, and the control need not be enabled.
    action_result set_value(const std::string& panel, const std::string& control, int32_t value);
    // Any control event, router report or timer tick as it is, then what it caused: events of
    // panels and controls that do not exist, reports of any device and destination, whether
    // registered or not, with any text, ticks of any timer id. A host query goes to query().
    void send(const notification& n);
    // Calls the script's callback once with `reason` and `data` exactly as given, for what no
    // notification above makes: codes outside 1 to 7, CB_RELEASE of null or of a pointer the
    // script never gave, CB_EVENT6 and CB_EVENT7. Traced as a notification; an exception
    // leaving the script is a breach. Returns the script's result as it is: the host neither
    // reads nor frees it. `data` stays the caller's.
    void* call_raw(int32_t reason, void* data);
    // A crosspoint made outside the panel; reported to the script when it registered for it.
    action_result route(int32_t device, int32_t source, int32_t destination);
    // Lets `ms` pass on the virtual clock, delivering the ticks due meanwhile in time order.
    // Returns false when the timers ticked max_ticks_per_wait() times before the end: the
    // clock then stands at the last tick delivered and the front end must say so.
    [[nodiscard]] bool advance(int64_t ms);
    // The most ticks one advance delivers (timer_service::maxTicksPerAdvance unless set).
    int64_t max_ticks_per_wait() const { return max_ticks_per_wait_; }
    void set_max_ticks_per_wait(int64_t ticks) { max_ticks_per_wait_ = ticks > 0 ? ticks : 1; }
    // Sends a host query; returns the answer (none for null) after handing the buffer back.
    std::optional<std::string> query(const std::string& text);
    // The same with a null query text, which the script reads as an empty query.
    std::optional<std::string> query(std::nullptr_t);

    const vrix_host::facility& facility() const { return facility_; }
    const panel_model& panels() const { return panels_; }
    const vrix_host::ledger& ledger() const { return ledger_; }
    const timer_service& timers() const { return timers_; }
    int64_t now() const { return timers_.now(); }
    // The first keptWarnings warnings, and how many there were in all.
    static constexpr std::size_t keptWarnings = 1000;
    const std::vector<std::string>& warnings() const { return warnings_; }
    std::size_t warning_count() const { return warning_count_; }
    // The counts of warnings, breaches and replies so far.
    protocol_counts protocol() const {
        return {warning_count_, ledger_.breach_count(), ledger_.replies_given(), ledger_.replies_handed_back(),
                ledger_.null_hand_backs()};
    }
    // The first layout file that a "PI" or "PS" named and that cannot be used.
    const std::optional<input_error>& input_failure() const { return input_failure_; }
    bool closed() const { return closed_; }

    // The observer told of every call of the script (null: none). It must outlive the host's
    // calls of the script; the host does not own it.
    void set_observer(host_observer* observer) { observer_ = observer; }

    // Rewrites the replies the host gives, for front ends that test how a script copes with a
    // host that answers badly. Called, on the host's thread inside the script's command, for
    // every command the host answers, with the command text and the reply the host would
    // give; what it returns is given instead (none: no reply at all). Whether the script is
    // to hand the reply back stays as the command says; the ledger keeps its rules. Commands
    // the host does not answer are not rewritten. Empty (the default): the host's own replies.
    using reply_rewriter = std::function<std::optional<std::string>(std::string_view command, const std::string& reply)>;
    void set_reply_rewriter(reply_rewriter rewriter) { rewriter_ = std::move(rewriter); }

    // Writes an event of a front end to the trace, stamped with the clock (in `event`). A front
    // end that writes events often keeps one and refills it, so that its texts keep their
    // capacity.
    void trace(trace_event& event);
    void trace(trace_event&& event) { trace(event); }
    // The events of the trace so far: each one the sink was given, and each one left out
    // because the sink wants none of its kind (the JSON trace's last seq).
    uint64_t trace_events() const { return trace_events_; }

    // Called by the script: CB_COMMAND with a command text (result: the reply or null) and
    // CB_RELEASE with a reply handed back (result: null). Any other reason is a warning.
    void* callback(void* data, int32_t reason) override;

private:
    // Where the host is, for messages.
    enum class phase { before_load, loading, between, delivering, raw_call, unloading, after_unload };
    class script_call_scope;

    // Stamps `event` with the clock and records it.
    void emit(trace_event& event);
    void emit(trace_kind kind, std::string text);
    void* command(const void* data);
    // The rarer parts of a command, apart from command() so that it stays lean: a command
    // without text, one after "AS", and what a command caused besides its reply (warnings, a
    // layout that cannot be used, router reports to queue, "AS").
    void command_without_text();
    void command_after_close(std::string_view text);
    void after_command(std::string_view command);
    // The warning for a call of the host with a reason it does not answer: worded apart from
    // callback(), which every command passes through.
    void unanswered(int32_t reason);
    void hand_back(const void* data);
    void warn(std::string message);
    void breach(std::string message);
    // Writes the ledger's new breaches to the trace; inline, since after nearly every hand-back
    // there are none.
    void trace_new_breaches() {
        if (!ledger_.new_breaches().empty()) [[unlikely]] trace_breaches();
    }
    void trace_breaches();
    // "during control event 1/Sources index=3", "between notifications", ...: worded only
    // when a message needs it.
    std::string activity() const;
    // The activity and the last command of the current call: "during ..., after 'RN 11 0 3'".
    std::string context() const;
    std::string_view last_command() const { return last_command_; }
    // "raw call of the script's callback with reason 9 and data null".
    std::string raw_call_text() const;

    action_result operable(const std::string& panel, const std::string& control, bool force,
                           control_state*& found);
    void deliver(const notification& n);
    void deliver_now(const notification& n);
    void drain();
    void* call_script(void* data, int32_t reason, const notification* about);
    std::optional<std::string> ask(char* text, const std::string& shown);

    vrix_host::facility facility_;
    panel_model panels_;
    timer_service timers_;
    command_handler handler_;
    vrix_host::ledger ledger_;
    notification_queue queue_;
    trace_sink& trace_;
    host_observer* observer_ = nullptr;
    reply_rewriter rewriter_;

    std::unique_ptr<panel_library> library_;
    vrix_client_callback* script_ = nullptr;
    std::string path_prefix_;
    bool closed_ = false;
    bool unloading_ = false;
    std::size_t dropped_reports_ = 0;
    phase phase_ = phase::before_load;
    const notification* delivering_ = nullptr;  // phase delivering: what the script handles
    int32_t raw_reason_ = 0;                    // phase raw_call: the call's reason and data
    const void* raw_data_ = nullptr;
    // The last command of the current call (empty: none yet), in command_event_ when the trace
    // takes commands and in command_text_ otherwise.
    std::string_view last_command_;
    text_buffer command_text_;
    uint64_t trace_events_ = 0;
    // The events of commands, notifications and hand-backs, refilled for each: their texts
    // keep their capacity, so that tracing a command allocates nothing (sinks copy what they
    // keep).
    trace_event command_event_;
    trace_event notification_event_;
    trace_event hand_back_event_;
    trace_event note_event_;  // the host's notes of changes from outside the panel
    command_outcome outcome_;  // of the command being handled, refilled for each
    std::string event_command_;  // the command of the control event being delivered, cut in place
    int64_t max_ticks_per_wait_ = timer_service::maxTicksPerAdvance;
    std::size_t warning_count_ = 0;
    std::vector<std::string> warnings_;
    std::optional<input_error> input_failure_;
};

}  // namespace vrix_host
