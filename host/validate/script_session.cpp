/*
 * Runs one script in an emulated host and gathers what a check reads back. Two helpers write into
 * the session's fields: the observer follows control passing between host and script, for the
 * timing and the allocation gate, and the recorder picks the commands out of the trace. The
 * constructor connects both, so load() is already observed; afterwards a check names its steps,
 * drives the host and asks for the breaches and warnings new since it last asked.
 */
#include "validate/script_session.h"

#include <algorithm>

#include "model/loader.h"
#include "model/message_text.h"
#include "validate/allocation_gate.h"

namespace vrix_host::validate {

using clock = std::chrono::steady_clock;

// Who has control: passed on to the board's feed and the allocation gate, and the time of
// each call of the script taken.
class script_session::observer final : public host_observer {
public:
    explicit observer(script_session& session) : session_(session) {}

    void script_called(script_call call, const notification* about) override {
        // The feed is told before script_begins and the clock start, and in script_returned after
        // both have stopped, so for an outermost call this work stays outside the script's span
        // and time.
        if (session_.feed_) session_.feed_->script_called(call, about);
        allocation_gate::script_begins(call == script_call::entry_function);
        // A script that calls the host may be called again from there. Only the outermost call
        // starts the clock, so nested time is not counted twice.
        if (depth_++ == 0) started_ = clock::now();
    }
    void script_returned() override {
        allocation_gate::script_ends();
        if (--depth_ == 0) {
            const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - started_);
            ++session_.calls_;
            session_.call_time_ += took;
            // The time includes what the host did on the script's behalf. On a tie the earlier
            // call stays the slowest.
            if (took > session_.slowest_) {
                session_.slowest_ = took;
                session_.slowest_step_ = session_.step_;
            }
        }
        if (session_.feed_) session_.feed_->script_returned();
    }
    void command_received(std::string_view text) override {
        if (session_.feed_) session_.feed_->command_received(text);
    }
    void host_called() override { allocation_gate::host_begins(); }
    void host_returned() override {
        if (session_.feed_) session_.feed_->host_returned();
        allocation_gate::host_ends();
    }

private:
    script_session& session_;
    int depth_ = 0;
    clock::time_point started_;
};

// Keeps the commands and their replies.
class script_session::recorder final : public trace_sink {
public:
    explicit recorder(script_session& session) : session_(session) {}
    void record(const trace_event& event) override {
        if (event.kind != trace_kind::command) return;
        ++session_.commands_sent_;
        if (session_.loading_) session_.startup_commands_.push_back(event.text);
        if (session_.exchanges_out_ != nullptr) {
            *session_.exchanges_out_ << in_quotes(event.text, 1 << 20) << " -> "
                                     << (event.reply ? in_quotes(*event.reply, 1 << 20) : "null") << "\n";
        }
    }

private:
    script_session& session_;
};

script_session::script_session(const validation_settings& settings, supervisor::status_board* board,
                               std::string check, std::ostream* trace_out)
    : settings_(settings),
      board_(board),
      check_(std::move(check)),
      recorder_(std::make_unique<recorder>(*this)),
      text_(trace_out ? std::make_unique<text_trace_writer>(*trace_out, true) : nullptr),
      host_(settings.facility, sinks_) {
    sinks_.add(*recorder_);
    if (text_) sinks_.add(*text_);
    if (board_ != nullptr) {
        feed_ = std::make_unique<supervisor::board_feed>(*board_, host_);
        sinks_.add(*feed_);
    }
    observer_ = std::make_unique<observer>(*this);
    host_.set_observer(observer_.get());
}

script_session::~script_session() {
    // Unloading comes first, while the observer, the feed and the sinks are still there to follow
    // the script's destruction. The observer is then detached, because observer_ is declared after
    // host_ and so is destroyed before it.
    host_.unload();
    host_.set_observer(nullptr);
    if (text_) text_->flush();
}

bool script_session::load() {
    step("load");
    loading_ = true;
    const clock::time_point start = clock::now();
    try {
        host_.load(settings_.library, settings_.layout_dir.string());
    } catch (const load_error& error) {
        load_problem_ = error.what();
    }
    load_time_ = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start);
    loading_ = false;
    // The first problem found is the one kept: the load error, then a host left without a script,
    // explained by the latest breach it kept, then an input failure.
    if (load_problem_.empty() && !host_.loaded()) {
        load_problem_ = host_.ledger().breaches().empty() ? "the entry function made no script"
                                                          : host_.ledger().breaches().back();
    }
    if (load_problem_.empty() && host_.input_failure()) load_problem_ = host_.input_failure()->what();
    return load_problem_.empty();
}

void script_session::step(const std::string& what) {
    step_ = what;
    // Numbers start at 1, so the loading step of a check named determinism shows as "determinism,
    // step 1: load".
    ++steps_;
    if (board_ != nullptr) board_->next_step(check_ + ", step " + std::to_string(steps_) + ": " + what, what);
    trace_event marker{trace_kind::step, what};
    marker.origin = check_;
    host_.trace(std::move(marker));
}

namespace {

// The texts of `kept` (the first of `total`) past the first `seen`, and one line for those of
// them that were counted but not kept.
std::vector<std::string> since(const std::vector<std::string>& kept, std::size_t total, std::size_t seen,
                               const char* what) {
    std::vector<std::string> fresh;
    for (std::size_t i = seen; i < kept.size(); ++i) fresh.push_back(kept[i]);
    // With 100 texts kept of 130 and none seen, the 100 texts and a line for 30 more come back. If
    // the total then reaches 135, seen is 130, the loop adds nothing and the line says 5. The
    // total must not be below the number kept, or the unsigned difference wraps.
    const std::size_t unkept = total - std::max(seen, kept.size());
    if (unkept > 0) {
        fresh.push_back(std::to_string(unkept) + " " + what + " more, past the first " + std::to_string(kept.size()) +
                        " that the host keeps word for word");
    }
    return fresh;
}

}  // namespace

std::vector<std::string> script_session::new_breaches() {
    const ledger& book = host_.ledger();
    std::vector<std::string> fresh = since(book.breaches(), book.breach_count(), breaches_seen_, "breach(es)");
    // The full count is remembered, not the number of kept texts, or the unkept ones would be
    // reported again next time.
    breaches_seen_ = book.breach_count();
    return fresh;
}

std::vector<std::string> script_session::new_warnings() {
    std::vector<std::string> fresh = since(host_.warnings(), host_.warning_count(), warnings_seen_, "warning(s)");
    warnings_seen_ = host_.warning_count();
    return fresh;
}

std::vector<operable_control> script_session::controls() const {
    std::vector<operable_control> found;
    for (const panel_state& panel : host_.panels().panels()) {
        if (!panel.shown) continue;
        for (const control_state& control : panel.controls) {
            if (control.type() == control_type::label) continue;
            found.push_back({panel.id, control.id(), control.type(), static_cast<int32_t>(control.rows.size()),
                             control.definition->entries});
        }
    }
    return found;
}

}  // namespace vrix_host::validate
