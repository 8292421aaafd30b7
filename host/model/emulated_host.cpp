/*
 * Plays the host for one loaded script: it answers the commands the script sends through callback,
 * and calls the script with events, router reports, timer ticks and queries. A command is handled
 * at once, but the router reports it causes wait in queue_ until the script has returned, and
 * drain then delivers them. phase_, delivering_ and last_command_ record what is going on, so that
 * warnings and breaches can say when they happened. Operator actions first check the panel state
 * and then become notifications. load must come before any of this reaches a script, and unload
 * destroys the script before its library is released.
 */
#include "model/emulated_host.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "dottedCommandRecord.h"
#include "host_records.h"
#include "model/message_text.h"

#if defined(VRIX_HOST_DEBUG_OUTPUT)
#include "vrix_debug_output.h"
#endif

namespace vrix_host {

namespace {

// Writes the digits without a temporary string. The longest int32_t, -2147483648, takes 11
// characters, so 16 are enough and to_chars cannot fail here.
void append_number(std::string& text, int32_t number) {
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, static_cast<std::size_t>(end - digits));
}

#if defined(VRIX_HOST_DEBUG_OUTPUT)
// The script's debug lines reach the host through the debugger output's receiver.
void receive_debug_line(const char* text, void* context) {
    // The context is the host that its constructor registered with the receiver.
    static_cast<emulated_host*>(context)->trace({trace_kind::debug, text});
}
#endif

}  // namespace

// One call of the script: the observer, if any, is told that the script has control for the
// lifetime of this object; after its end the ledger learns when the replies it still holds were
// given (worded only if there are such replies).
class emulated_host::script_call_scope {
public:
    script_call_scope(emulated_host& host, script_call call, const notification* about) : host_(host) {
        if (host_.observer_ != nullptr) host_.observer_->script_called(call, about);
    }
    ~script_call_scope() {
        // The observer first: what the ledger does next is the host's work, not the script's.
        if (host_.observer_ != nullptr) host_.observer_->script_returned();
        // The lambda reads phase_ and delivering_, so whoever makes the scope must reset them only
        // after it has ended. When the script throws, this runs during unwinding, before the catch
        // block records the breach.
        host_.ledger_.call_ended([this] { return host_.activity(); });
    }
    script_call_scope(const script_call_scope&) = delete;
    script_call_scope& operator=(const script_call_scope&) = delete;

private:
    emulated_host& host_;
};

namespace {

// Tells the observer, if any, that the host has control for the lifetime of this object.
class observed_host_call {
public:
    // The observer must outlive this object, because the destructor reports to the same pointer.
    explicit observed_host_call(host_observer* observer) : observer_(observer) {
        if (observer_ != nullptr) observer_->host_called();
    }
    ~observed_host_call() {
        if (observer_ != nullptr) observer_->host_returned();
    }
    observed_host_call(const observed_host_call&) = delete;
    observed_host_call& operator=(const observed_host_call&) = delete;

private:
    host_observer* observer_;
};

}  // namespace

// The handler is given the member facility_, not the parameter of nearly the same name, whose
// contents are moved away.
emulated_host::emulated_host(vrix_host::facility facility, trace_sink& trace)
    : facility_(std::move(facility)), handler_(facility_, panels_, timers_), trace_(trace) {
#if defined(VRIX_HOST_DEBUG_OUTPUT)
    // The receiver keeps a plain pointer to this host, so the destructor has to take it back.
    vrix_set_debug_output_receiver(&receive_debug_line, this);
#endif
}

emulated_host::~emulated_host() {
    // Done here, while the members are still alive: the script's destructor sends commands that
    // use the handler, the ledger and the trace.
    if (script_ != nullptr) unload();
#if defined(VRIX_HOST_DEBUG_OUTPUT)
    // Comes after unload, so that debug lines from the script's destructor still arrive.
    vrix_set_debug_output_receiver(nullptr, nullptr);
#endif
}

void emulated_host::trace(trace_event& event) {
    emit(event);
}

// The common end of traced events. It counts an event even if the sink does not want it, so the
// count does not depend on the sink; code that skips emit to save the wording has to raise
// trace_events_ itself.
void emulated_host::emit(trace_event& event) {
    ++trace_events_;
    if (!trace_.wants(event.kind)) return;
    // The time is stamped here, so callers leave it unset, also in the events that are reused.
    event.time_ms = timers_.now();
    trace_.record(event);
}

void emulated_host::emit(trace_kind kind, std::string text) {
    trace_event event{kind, std::move(text)};
    emit(event);
}

void emulated_host::warn(std::string message) {
    ++warning_count_;
    // Only the first keptWarnings texts are stored, while the count goes on. The text is copied
    // here because the trace takes the original next.
    if (warnings_.size() < keptWarnings) warnings_.push_back(message);
    emit(trace_kind::warning, std::move(message));
}

void emulated_host::breach(std::string message) {
    ledger_.breach(std::move(message));
    trace_new_breaches();
}

// Clears the list after tracing it, so that the next call does not trace the same breaches again.
void emulated_host::trace_breaches() {
    for (const std::string& b : ledger_.new_breaches()) emit(trace_kind::breach, b);
    ledger_.clear_new_breaches();
}

// Words the current phase for messages. It is costly enough that several callers pass it to the
// ledger as a lambda instead of a finished text.
std::string emulated_host::activity() const {
    switch (phase_) {
    case phase::before_load: return "before load";
    case phase::loading: return "during load";
    case phase::between: return "between notifications";
    case phase::delivering: return delivering_ != nullptr ? "during " + describe(*delivering_) : "during a notification";
    case phase::raw_call: return "during the " + raw_call_text();
    case phase::unloading: return "during unload";
    case phase::after_unload: return "after unload";
    }
    return "";
}

// Adds the last command of the current call. last_command_ is emptied when a call begins, so
// before the first command the result is just the activity, such as "during load".
std::string emulated_host::context() const {
    const std::string_view command = last_command();
    if (command.empty()) return activity();
    return activity() + ", after " + in_quotes(command);
}

// ---- loading -------------------------------------------------------------------------------

void emulated_host::load(const std::filesystem::path& library, const std::string& path_prefix) {
    // One script at a time: the old one is destroyed before the new library is opened.
    if (script_ != nullptr) unload();
    library_ = std::make_unique<panel_library>(library);
    // The script gets a pointer into this member, not into the caller's string, so the text stays
    // valid after load returns, until the next load.
    path_prefix_ = path_prefix;
    // The previous script's 'AS' set this; left set, it would make the host refuse the new
    // script's commands.
    closed_ = false;
    phase_ = phase::loading;
    last_command_ = {};
    emit(trace_kind::load, library.string() + " with path " + in_quotes(path_prefix_));
    vrix_client_callback* made = nullptr;
    try {
        const script_call_scope call(*this, script_call::entry_function, nullptr);
        // The script may already send commands from inside this call. script_ is still null then,
        // so nothing can be delivered to it yet.
        made = library_->entry()(this, path_prefix_.c_str());
    } catch (const std::exception& error) {
        breach(std::string("an exception left load_vrix_client_script: ") + error.what());
    } catch (...) {
        breach("an exception left load_vrix_client_script");
    }
    phase_ = phase::between;
    // Also reached after an exception, since made is still null: that load records two breaches,
    // one for the exception and one for the null result.
    if (made == nullptr) {
        breach("load_vrix_client_script returned null: the library made no script");
        // Commands sent during the failed load may have queued reports, and there is no script to
        // take them.
        queue_.clear();
        return;
    }
    script_ = made;
    // Delivers the reports caused by commands that the script sent while it was loading.
    drain();
}

void emulated_host::unload() {
    if (script_ == nullptr) {
        // A load that made no script leaves its library open; there is nothing to destroy, only
        // the library to release.
        library_.reset();
        return;
    }
    emit(trace_kind::unload, library_->path().string());
    // From here on after_command counts router reports instead of queueing them, and accepts 'AS'
    // without a warning.
    unloading_ = true;
    phase_ = phase::unloading;
    last_command_ = {};
    vrix_client_callback* script = script_;
    // Cleared before the delete, so that nothing is delivered to a half-destroyed script. Its
    // commands still work, because callback does not look at script_.
    script_ = nullptr;
    try {
        const script_call_scope call(*this, script_call::destructor, nullptr);
        delete script;
    } catch (const std::exception& error) {
        breach(std::string("an exception left the script's destructor: ") + error.what());
    } catch (...) {
        breach("an exception left the script's destructor");
    }
    // Can be judged only after the delete, as the destructor is where 'AS' is expected;
    // after_command sets closed_ when it comes.
    if (!closed_) breach("the script did not send 'AS' when it was destroyed");
    ledger_.script_unloaded();
    trace_new_breaches();
    // Adds the reports still waiting to those caused during destruction: 2 queued and 1 from the
    // destructor are noted as 3.
    const std::size_t dropped = queue_.clear() + dropped_reports_;
    dropped_reports_ = 0;
    if (dropped > 0) {
        emit(trace_kind::note, std::to_string(dropped) + " router report(s) not delivered: the script is gone");
    }
    // A timer left running would go on to tick into the next script that is loaded.
    for (int32_t id : timers_.running_ids()) {
        emit(trace_kind::note, "timer " + std::to_string(id) + " was still running; the host stops it");
        timers_.stop(id);
    }
    unloading_ = false;
    phase_ = phase::after_unload;
    // Last, because the script's destructor is code of this library.
    library_.reset();
}

// ---- the script calls the host ---------------------------------------------------------------

void* emulated_host::callback(void* data, int32_t reason) {
    const observed_host_call call(observer_);
    switch (reason) {
    case CB_COMMAND: return command(data);
    case CB_RELEASE: hand_back(data); return nullptr;
    default: unanswered(reason); return nullptr;
    }
}

void emulated_host::unanswered(int32_t reason) {
    warn("the script called the host with reason " + std::to_string(reason) + ", which the host does not answer (" +
         context() + ")");
}

void* emulated_host::command(const void* data) {
    if (data == nullptr) {
        command_without_text();
        return nullptr;
    }
    // The text has to end with a NUL, since its length is found by looking for one.
    const std::string_view text(static_cast<const char*>(data));
    // The observer hears of the command even if the script has closed and gets no answer.
    if (observer_ != nullptr) observer_->command_received(text);
    if (closed_) {
        command_after_close(text);
        return nullptr;
    }
    // The host makes one copy of the text: the last command of the call, for messages, until
    // the next. It goes into the command's event for a trace that takes commands, and into a
    // bare buffer otherwise.
    trace_event& event = command_event_;
    const bool traced = trace_.wants(trace_kind::command);
    if (traced) {
        // Cleared and appended rather than assigned: the text never overlaps the event's own,
        // and appending into the capacity the event keeps is a bare copy.
        event.text.clear();
        event.text.append(text);
        last_command_ = event.text;
    } else {
        // last_command_ is a view into the host's buffer, not the script's, so messages can still
        // quote the command after the script has reused its memory. The next command overwrites
        // it.
        last_command_ = command_text_.assign(text);
    }
    const std::string_view command = last_command_;
    command_outcome& outcome = outcome_;
    handler_.handle(command, outcome);
    // The rewriter may replace a reply but is not asked when there is none. It runs before the
    // ledger and the trace, so both see the changed text.
    if (outcome.reply && rewriter_) outcome.reply = rewriter_(command, *outcome.reply);

    void* reply = nullptr;
    if (outcome.reply) {
        // Both kinds of reply come from the ledger, which can then recognise the buffer in
        // hand_back and in ask. The cast is needed only because callback returns a plain void
        // pointer.
        if (outcome.kind == reply_kind::kept) {
            reply = const_cast<char*>(ledger_.kept_reply(*outcome.reply, command));
        } else {
            reply = ledger_.fresh_reply(*outcome.reply, command, [this] { return activity(); });
        }
    }
    // The event only for a sink that reads commands.
    if (traced) {
        event.kind = trace_kind::command;
        event.reply_type = reply_kind::none;
        if (outcome.reply) {
            // The text can be moved away now because the ledger has already made the reply buffer
            // from it. Moving it earlier would give the script an emptied reply.
            event.reply = std::move(outcome.reply);
            event.reply_type = outcome.kind;
        } else {
            // The event is reused, so the reply of an earlier command must be removed.
            event.reply.reset();
        }
        emit(event);
    } else {
        ++trace_events_;  // left out, but an event of the trace all the same
    }
    // What a command causes besides its reply is rare next to the commands themselves.
    if (outcome.eventful) {
        // Runs after the command has been traced, so its warnings follow it in the trace.
        after_command(command);
    }
    return reply;
}

void emulated_host::command_without_text() {
    warn("the script sent a command without text (null) (" + context() + ")");
}

void emulated_host::command_after_close(std::string_view text) {
    // The command is traced without a reply. It does not become last_command_, so context still
    // names the command before it.
    emit(trace_kind::command, std::string(text));
    ledger_.command_after_close(text, [this] { return activity(); });
    trace_new_breaches();
}

// Works on outcome_, which command has just filled, and moves warnings and reports out of it. It
// must therefore run once per command, before the next one is handled.
void emulated_host::after_command(std::string_view command) {
    command_outcome& outcome = outcome_;
    for (std::string& warning : outcome.warnings) warn(std::move(warning));
    if (outcome.input_failure) {
        warn(in_quotes(command) + ": " + outcome.input_failure->what());
        // Keeps the first failure; later ones are only warned about.
        if (!input_failure_) input_failure_ = outcome.input_failure;
    }
    for (router_report& report : outcome.reports) {
        if (unloading_) {
            ++dropped_reports_;
        } else {
            // Queued rather than delivered, because the script is still inside its own call to the
            // host. Delivering here would enter its callback a second time before the command has
            // returned.
            queue_.push(std::move(report));
        }
    }
    if (outcome.closes) {
        closed_ = true;
        // During unload 'AS' is the expected farewell. Earlier, it is taken as final all the same,
        // and later commands get null.
        if (!unloading_) {
            warn("the script sent 'AS' while it is still loaded (" + activity() +
                 "); the host takes no more commands from it");
        }
    }
}

void emulated_host::hand_back(const void* data) {
    const bool wanted = trace_.wants(trace_kind::hand_back);
    // Asked before ledger_.hand_back, so that the answer describes the buffer as it stood when the
    // script returned it. It is skipped when no one reads the event.
    const bool known = wanted && ledger_.gave(data);
    const std::string_view command = ledger_.hand_back(data, [this] { return context(); });
    if (!wanted) {
        ++trace_events_;  // left out, but an event of the trace all the same
        // The ledger checks the hand-back even if it is not traced, so its breaches are passed on
        // in both cases.
        trace_new_breaches();
        return;
    }
    // Worded into the event kept for hand-backs: its text keeps its capacity.
    trace_event& event = hand_back_event_;
    event.kind = trace_kind::hand_back;
    event.text.clear();
    if (data == nullptr) {
        event.text += "null";
    } else if (known) {
        event.text += "reply to '";
        append_escaped(event.text, command);
        event.text += '\'';
    } else {
        event.text += "unknown buffer ";
        event.text += address_text(data);
    }
    emit(event);
    trace_new_breaches();
}

// ---- the host calls the script ---------------------------------------------------------------

void* emulated_host::call_script(void* data, int32_t reason, const notification* about) {
    try {
        const script_call_scope call(*this,
                                     reason == CB_RELEASE ? script_call::answer_hand_back : script_call::notification,
                                     about);
        return script_->callback(data, reason);
    } catch (const std::exception& error) {
        breach(std::string("an exception left the script's callback (") + error.what() + ") (" + context() + ")");
    } catch (...) {
        breach("an exception left the script's callback (" + context() + ")");
    }
    return nullptr;
}

// Delivers one notification and then the reports it caused, so the queue is empty when an operator
// action returns, as long as a script is loaded.
void emulated_host::deliver(const notification& n) {
    deliver_now(n);
    drain();
}

void emulated_host::drain() {
    if (queue_.empty()) return;  // after nearly every notification
    // The loop below also picks up reports queued while it runs: a report whose handling routes
    // another crosspoint can add one more, and that is delivered in the same drain.
    notification next;
    while (script_ != nullptr && queue_.pop(next)) deliver_now(next);
}

void emulated_host::deliver_now(const notification& n) {
    if (script_ == nullptr) return;
    phase_ = phase::delivering;
    // Only a pointer to the caller's notification, so that activity can describe it; it is cleared
    // before this returns.
    delivering_ = &n;
    last_command_ = {};
    // The notification's description is made only by a sink that prints it.
    if (trace_.wants(trace_kind::notification)) {
        trace_event& event = notification_event_;
        event.kind = trace_kind::notification;
        event.text.clear();
        event.event = n;
        emit(event);
    } else {
        ++trace_events_;  // left out, but an event of the trace all the same
    }

    // Stays null for a host_query, which has no branch below: send passes queries to query
    // instead.
    void* result = nullptr;
    if (const auto* e = std::get_if<control_event>(&n)) {
        // Cut in the host's own copy of the command, which keeps its capacity: nothing is
        // allocated per event.
        event_command_.clear();
        // The record cuts the text in place and changes it, so it gets a copy and the notification
        // keeps its command whole.
        event_command_.append(e->command);
        const dottedCommandRecord command(event_command_.data(), dottedCommandRecord::inPlace{});
        controlEventRecord record{};
        // The record points into the notification and the host's buffer, so it holds only for the
        // length of the call.
        record.panel = e->panel.c_str();
        record.control = e->control.c_str();
        record.command = &command;
        result = call_script(&record, CB_CONTROL_EVENT, &n);
    } else if (const auto* r = std::get_if<router_report>(&n)) {
        // The text is stored in the record itself, right after the four integers; a short one
        // in a block on the stack.
        const std::size_t size = std::max(sizeof(routerReportRecord),
                                          offsetof(routerReportRecord, text) + r->text.size() + 1);
        alignas(routerReportRecord) unsigned char local[256];
        void* block = size <= sizeof local ? static_cast<void*>(local) : std::malloc(size);
        if (block == nullptr) throw std::bad_alloc();
        // Clears the integer and padding that the assignments below do not set.
        std::memset(block, 0, sizeof(routerReportRecord));
        auto* record = static_cast<routerReportRecord*>(block);
        record->device = r->device;
        record->index = r->index;
        record->value = r->value;
        std::memcpy(static_cast<char*>(block) + offsetof(routerReportRecord, text), r->text.c_str(),
                    r->text.size() + 1);
        result = call_script(record, CB_ROUTER_REPORT, &n);
        // Reached even if the script threw, because call_script catches that. Only a block from
        // malloc may be freed.
        if (block != local) std::free(block);
    } else if (const auto* t = std::get_if<timer_tick>(&n)) {
        // The id itself travels in the pointer's value; it is not an address and must not be
        // followed.
        result = call_script(reinterpret_cast<void*>(static_cast<intptr_t>(t->id)), CB_TIMER, &n);
    }
    if (result != nullptr) {
        warn("the script returned " + address_text(result) + " from a " + describe(n) +
             "; the host expects null there and ignores it");
    }
    phase_ = phase::between;
    delivering_ = nullptr;
}

std::optional<std::string> emulated_host::query(const std::string& text) {
    // The script gets a writable buffer apart from the caller's text, and ask can tell by address
    // if it is handed back as the answer.
    std::string own_copy = text;  // the host's query text, valid during the call
    return ask(own_copy.data(), text);
}

std::optional<std::string> emulated_host::query(std::nullptr_t) {
    return ask(nullptr, "");
}

// `text` is the host's query text handed to the script (null for none); `shown` is how it is
// named in the trace.
std::optional<std::string> emulated_host::ask(char* text, const std::string& shown) {
    // No script gives the same result as a null answer, so the caller cannot tell the two apart by
    // the result.
    if (script_ == nullptr) return std::nullopt;
    const notification n = host_query{shown};
    phase_ = phase::delivering;
    delivering_ = &n;
    last_command_ = {};
    // A null query text is said in the trace; otherwise the sink that prints it describes it.
    trace_event event{trace_kind::notification, text == nullptr ? describe(n) + " (null)" : std::string()};
    event.event = n;
    emit(event);

    void* answer = call_script(text, CB_HOST_QUERY, &n);
    std::optional<std::string> result;
    if (answer != nullptr) {
        const char* begin = text;
        const char* given = static_cast<const char*>(answer);
        // The range includes the closing NUL: for a query of 5 characters, offsets 0 to 5 count as
        // the host's own text. Such an answer is neither read nor handed back, and the result
        // stays empty.
        if (begin != nullptr && given >= begin && given <= begin + shown.size()) {
            // Compared and reported by address alone, since the script may have changed the text
            // in it.
            breach("the script answered " + describe(n) + " with the host's own query text " +
                   address_text(answer) + " instead of a buffer of its own");
        } else if (ledger_.gave(answer)) {
            breach("the script answered " + describe(n) + " with " + address_text(answer) +
                   ", a reply buffer of the host, instead of a buffer of its own");
        } else {
            // The search is bounded, so an answer without a NUL is not read past maxAnswerLength
            // bytes.
            const std::size_t length = strnlen(given, maxAnswerLength);
            if (length == maxAnswerLength) {
                breach("the script's answer to " + describe(n) + " has no NUL within " +
                       std::to_string(maxAnswerLength) + " bytes");
            } else if (length == 0) {
                breach("the script answered " + describe(n) +
                       " with a buffer holding the empty text; an empty answer is null");
            }
            // An answer that is too long or empty is a breach but is still used: the first is cut
            // to maxAnswerLength bytes, the second gives an empty text rather than no value. It is
            // copied before the release below, after which the buffer is the script's to free.
            result = std::string(given, length);
            trace_event answered{trace_kind::answer, "answer to " + in_quotes(shown)};
            answered.reply = result;
            emit(answered);
            call_script(answer, CB_RELEASE, &n);
        }
    } else {
        emit(trace_kind::answer, "answer to " + in_quotes(shown));
    }
    phase_ = phase::between;
    delivering_ = nullptr;
    // Reports caused by commands during the query are delivered before the answer reaches the
    // caller.
    drain();
    return result;
}

// ---- operator actions and outside changes -----------------------------------------------------

action_result emulated_host::operable(const std::string& panel, const std::string& control, bool force,
                                      control_state*& found) {
    // Set as soon as the control is found, so it can be non-null even when the action is refused.
    // Callers use it only after checking done().
    found = nullptr;
    panel_state* p = panels_.find(panel);
    if (p == nullptr) return {action_result::outcome::unknown, "panel " + in_quotes(panel) + " is not loaded"};
    if (!p->shown) return {action_result::outcome::refused, "panel " + in_quotes(panel) + " is not shown"};
    found = p->find(control);
    if (found == nullptr) {
        return {action_result::outcome::unknown, "panel " + in_quotes(panel) + " has no control " + in_quotes(control)};
    }
    // force overrides a disabled control and nothing else: a hidden panel or a missing script
    // still refuses the action.
    if (!found->enabled && !force) {
        return {action_result::outcome::refused, "control " + in_quotes(control) + " is disabled"};
    }
    if (script_ == nullptr) return {action_result::outcome::refused, "no script is loaded"};
    return {};
}

action_result emulated_host::pick(const std::string& panel, const std::string& list, int32_t row, bool force) {
    control_state* c = nullptr;
    action_result result = operable(panel, list, force, c);
    if (!result.done()) return result;
    if (c->type() != control_type::list) {
        return {action_result::outcome::unknown,
                "control " + in_quotes(list) + " is a " + control_type_name(c->type()) + ", not a list"};
    }
    // Rows count from 1, so a list of 3 takes 1 to 3. The test for less than 1 comes first,
    // because a negative row would become a huge number in the cast.
    if (row < 1 || static_cast<std::size_t>(row) > c->rows.size()) {
        return {action_result::outcome::unknown, "list " + in_quotes(list) + " has no row " + std::to_string(row) +
                                                     " (it has " + std::to_string(c->rows.size()) + ")"};
    }
    // Set before the event, so that the script's commands meet the new selection. The control is
    // not touched after deliver, during which the script may load panels.
    c->select = row;
    deliver(control_event{panel, list, "index=" + std::to_string(row)});
    return {};
}

action_result emulated_host::clear_selection(const std::string& panel, const std::string& list, bool force) {
    control_state* c = nullptr;
    action_result result = operable(panel, list, force, c);
    if (!result.done()) return result;
    if (c->type() != control_type::list) {
        return {action_result::outcome::unknown,
                "control " + in_quotes(list) + " is a " + control_type_name(c->type()) + ", not a list"};
    }
    // -1 stands for no selected row; the script hears of it as "index=-1", even if nothing was
    // selected before.
    c->select = -1;
    deliver(control_event{panel, list, "index=-1"});
    return {};
}

action_result emulated_host::press(const std::string& panel, const std::string& control, bool force) {
    control_state* c = nullptr;
    action_result result = operable(panel, control, force, c);
    if (!result.done()) return result;
    if (c->type() != control_type::button && c->type() != control_type::toggle) {
        return {action_result::outcome::unknown, "control " + in_quotes(control) + " is a " +
                                                     control_type_name(c->type()) + ", not a button or toggle"};
    }
    // Only the event is sent. The host does not flip a toggle itself.
    deliver(control_event{panel, control, c->type() == control_type::toggle ? "toggle" : "press"});
    return {};
}

action_result emulated_host::choose(const std::string& panel, const std::string& menu, const std::string& entry,
                                    bool force) {
    control_state* c = nullptr;
    action_result result = operable(panel, menu, force, c);
    if (!result.done()) return result;
    if (c->type() != control_type::menu) {
        return {action_result::outcome::unknown,
                "control " + in_quotes(menu) + " is a " + control_type_name(c->type()) + ", not a menu"};
    }
    const std::vector<std::string>& entries = c->definition->entries;
    // The entry must match exactly, including case; otherwise the message lists the entries there
    // are.
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        std::string known;
        for (const std::string& e : entries) known += (known.empty() ? "" : ", ") + in_quotes(e);
        return {action_result::outcome::unknown,
                "menu " + in_quotes(menu) + " has no entry " + in_quotes(entry) + " (it has " + known + ")"};
    }
    // The event carries the menu's own command: with the command "size" and the entry "Big" the
    // script gets "size=Big".
    deliver(control_event{panel, menu, c->definition->command + "=" + entry});
    return {};
}

// Does not go through operable: a change from outside the panel works on a hidden panel and a
// disabled control too.
action_result emulated_host::set_value(const std::string& panel, const std::string& control, int32_t value) {
    panel_state* p = panels_.find(panel);
    if (p == nullptr) return {action_result::outcome::unknown, "panel " + in_quotes(panel) + " is not loaded"};
    control_state* c = p->find(control);
    if (c == nullptr) {
        return {action_result::outcome::unknown, "panel " + in_quotes(panel) + " has no control " + in_quotes(control)};
    }
    if (c->type() != control_type::alarm) {
        return {action_result::outcome::unknown, "control " + in_quotes(control) + " is a " +
                                                     control_type_name(c->type()) + ", not an alarm: it has no value"};
    }
    if (script_ == nullptr) return {action_result::outcome::refused, "no script is loaded"};
    c->value = value;
    trace({trace_kind::note, "outside the panel: alarm " + in_quotes(control) + " of panel " + in_quotes(panel) +
                                 " goes to state " + std::to_string(value)});
    deliver(control_event{panel, control, "value=" + std::to_string(value)});
    return {};
}

void emulated_host::send(const notification& n) {
    if (const auto* q = std::get_if<host_query>(&n)) {
        // The answer is dropped here; a caller that wants it calls query itself.
        query(q->text);
        return;
    }
    deliver(n);
}

// Passes reason and data on unchecked, and returns the script's result as it is, without reading
// it or handing it back.
void* emulated_host::call_raw(int32_t reason, void* data) {
    if (script_ == nullptr) return nullptr;
    phase_ = phase::raw_call;
    // Set before the emit below, because raw_call_text reads both fields, as activity does during
    // the call.
    raw_reason_ = reason;
    raw_data_ = data;
    last_command_ = {};
    emit(trace_kind::notification, raw_call_text());
    void* result = call_script(data, reason, nullptr);
    phase_ = phase::between;
    drain();
    return result;
}

std::string emulated_host::raw_call_text() const {
    return "raw call of the script's callback with reason " + std::to_string(raw_reason_) + " and data " +
           (raw_data_ == nullptr ? std::string("null") : address_text(raw_data_));
}

action_result emulated_host::route(int32_t device, int32_t source, int32_t destination) {
    const vrix_host::device* router = facility_.find(device);
    if (router == nullptr || router->type != device_type::router) {
        return {action_result::outcome::unknown, "the facility has no router " + std::to_string(device)};
    }
    if (!facility_.route(device, source, destination)) {
        // Name only what is wrong: the source, the destination or both.
        std::string wrong;
        // Adds a part only for a number out of range. Source 9 of 8 and destination 0 of 4 give
        // "no source 9 (1 to 8) and no destination 0 (1 to 4)".
        auto out_of = [&](const char* what, int32_t number, std::size_t count) {
            if (number >= 1 && static_cast<std::size_t>(number) <= count) return;
            wrong += std::string(wrong.empty() ? "" : " and ") + "no " + what + " " + std::to_string(number) +
                     " (1 to " + std::to_string(count) + ")";
        };
        out_of("source", source, router->sources.size());
        out_of("destination", destination, router->destinations.size());
        return {action_result::outcome::unknown, "router " + in_quotes(router->name) + " has " + wrong};
    }
    if (trace_.wants(trace_kind::note)) {
        // Worded into the event kept for the host's notes: one text, which keeps its capacity.
        trace_event& event = note_event_;
        event.kind = trace_kind::note;
        event.text.clear();
        event.text += "outside the panel: router '";
        append_escaped(event.text, router->name);
        event.text += "' routes source ";
        append_number(event.text, source);
        event.text += " to destination ";
        append_number(event.text, destination);
        emit(event);
    } else {
        ++trace_events_;  // left out, but an event of the trace all the same
    }
    // The script hears only of destinations it has registered. The report is made after the route
    // was changed, and without a script deliver does nothing, so the facility can be changed
    // either way.
    if (handler_.registered(device, destination)) deliver(handler_.report_of(device, destination));
    return {};
}

bool emulated_host::advance(int64_t ms) {
    // Each tick is delivered in full, with the reports it causes, before the callback returns to
    // the timers.
    return timers_.advance(
        ms, [this](int32_t id) { deliver(timer_tick{id, timers_.now()}); }, max_ticks_per_wait_);
}

}  // namespace vrix_host
