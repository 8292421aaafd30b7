/*
 * Plays a parsed scenario against an emulated host and turns what happens into a printed report
 * and an exit status. run_scenario loads the facility, connects the trace sinks, loads the library
 * and lets the runner dispatch each step, by its type, to a run overload. Action steps drive the
 * host; expectation steps compare the host's state, or the record of the last action, with what
 * the scenario asks for. Failed expectations and refused actions are collected while the run goes
 * on, whereas an input_error ends it and gives the unusable status. The sinks must be attached and
 * the record begun before the library is loaded, or the events of loading would be missed.
 */
#include "scenario/scenario_runner.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "model/crosspoint_changes.h"
#include "model/emulated_host.h"
#include "model/input_error.h"
#include "model/loader.h"
#include "model/message_text.h"
#include "model/panel_table.h"
#include "scenario/run_report.h"
#include "scenario/scenario_names.h"
#include "scenario/step_record.h"
#include "supervisor/board_feed.h"

namespace vrix_host::scenario {

namespace {

// In quiet runs, only what needs attention reaches the reader.
class quiet_writer : public trace_sink {
public:
    explicit quiet_writer(std::ostream& out)
        : trace_sink(trace_kind_bit(trace_kind::expectation) | trace_kind_bit(trace_kind::refused) |
                     trace_kind_bit(trace_kind::warning) | trace_kind_bit(trace_kind::breach)),
          writer_(out) {}
    // Only the kinds above reach it: of those, every event but an expectation that held.
    void record(const trace_event& e) override {
        // The kind mask cannot tell a held expectation from a failed one, so the passed ones are
        // dropped here.
        if (e.kind != trace_kind::expectation || !e.passed) writer_.record(e);
    }
    void flush() override { writer_.flush(); }

private:
    text_trace_writer writer_;
};

// Holds references to the scenario, settings, host, record, trace and stream, so all of them must
// outlive it. current_ ties messages to a step: origin, outcome and unusable read it, and it is
// null outside the steps.
class runner {
public:
    runner(const scenario_file& scenario, const run_settings& settings, emulated_host& host, step_record& record,
           trace_fanout& trace, std::ostream& out)
        : scenario_(scenario), settings_(settings), host_(host), record_(record), trace_(trace), out_(out) {}

    // Before the script is loaded: the loading is the first "last step".
    void start() { begin_record(scenario_.steps); }

    // Plays every step; throws input_error for a step naming something that does not exist.
    void play() {
        // A failure the host already holds when play begins, for example from loading, ends the
        // run before the first step; current_ is still null then.
        check_input();
        // stopped_ is set by a wait that ran out of ticks. The step that set it still gets its
        // flush below, and the steps after it are not counted at all.
        for (std::size_t i = 0; i < scenario_.steps.size() && !stopped_; ++i) {
            const step& s = scenario_.steps[i];
            current_ = &s;
            // Notes and tables only show; the commands of "the last step" stay those of the
            // last action before them.
            if (acts(s.what)) {
                // The record gets the steps after this one: for i = 2 the span starts at index 3.
                // For the last step the span is empty.
                begin_record(std::span<const step>(scenario_.steps).subspan(i + 1));
                // One event refilled for every step: its texts keep their capacity.
                marker_.kind = trace_kind::step;
                marker_.text.clear();
                marker_.text.append(s.text);
                // "file:" stays; the line's digits are written after it.
                if (marker_.origin.empty()) marker_.origin = scenario_.file + ':';
                marker_.origin.resize(scenario_.file.size() + 1);
                append_line(marker_.origin);
                if (settings_.board != nullptr) settings_.board->next_step(marker_.origin, s.text);
                // Passed without a move, unlike the one-off events in outcome and not_possible, so
                // marker_ keeps its texts' buffers for the next step.
                host_.trace(marker_);
            }
            // Overload resolution picks the run method for the step's type, so a new step type
            // needs its own overload below.
            std::visit([this](const auto& a) { run(a); }, s.what);
            // A failure that the host kept during the step is thrown here, which skips the flush
            // below; run_scenario flushes the trace after catching it.
            check_input();
            // Nothing of a step waits in a buffer past its end: the sinks hand on what they
            // hold, and what the runner wrote itself goes too.
            trace_.flush();
            if (wrote_) {
                out_.flush();
                wrote_ = false;
            }
        }
        // What happens from here on, such as the unloading, belongs to no step. An input_error
        // leaves play before this point.
        current_ = nullptr;
        if (settings_.board != nullptr) settings_.board->next_step("after the last step of " + scenario_.file, "");
    }

    std::size_t expectations() const { return expectations_; }
    std::size_t failed() const { return failed_; }
    std::size_t refused() const { return refused_; }
    // The failed expectations and the actions that were not possible, in scenario order.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    // The record of the step that begins, before `following`.
    void begin_record(std::span<const step> following) {
        if (record_.begin(following)) trace_.refresh();
    }

    // Appends the line number of the current step to `text`.
    void append_line(std::string& text) const {
        // to_chars writes no terminating zero, so the length comes from the end pointer. Without a
        // current step the number is 0.
        char line[16];
        const auto [end, error] = std::to_chars(line, line + sizeof line, current_ ? current_->line : 0);
        text.append(line, static_cast<std::size_t>(end - line));
    }
    // "file:line" of the current step, in one allocation.
    std::string origin() const {
        std::string text;
        // The 12 extra characters cover the colon and up to eleven digits; a line number of ten
        // digits needs 11.
        text.reserve(scenario_.file.size() + 12);
        text += scenario_.file;
        text += ':';
        append_line(text);
        return text;
    }

    // Copies the totals instead of adding to them, so a repeated call does no harm. outcome and
    // not_possible call it before they trace their event, so the board's counts already include
    // that event.
    void count_on_board() const {
        if (settings_.board == nullptr) return;
        settings_.board->counts.expectations = expectations_;
        settings_.board->counts.failed = failed_;
        settings_.board->counts.refused = refused_;
    }

    // Ends the whole run, unlike not_possible, which lets the next step play: run_scenario catches
    // the input_error and returns exit_unusable.
    [[noreturn]] void unusable(const std::string& message) const {
        throw input_error(scenario_.file, current_ ? current_->line : 0, message);
    }

    void check_input() const {
        if (host_.input_failure()) throw *host_.input_failure();
    }

    // Needs a current step. Callers build the detail whether or not the expectation held; it is
    // blanked in the event when it did. The event is moved away before the failure line is
    // composed, so origin() is called again for that line.
    void outcome(bool passed, const std::string& detail) {
        ++expectations_;
        if (!passed) ++failed_;
        count_on_board();
        trace_event e{trace_kind::expectation, current_->text};
        e.origin = origin();
        e.passed = passed;
        e.detail = passed ? "" : detail;
        host_.trace(std::move(e));
        if (!passed) failures_.push_back(origin() + ": " + current_->text + ": " + detail);
    }

    // An action the host could not do: the step fails, and counts as no expectation.
    void not_possible(const std::string& problem) {
        // Neither expectations_ nor failed_ changes, but the entry in failures_ still fails the
        // run: three held expectations and one refused action give failed() == 0 and the verdict
        // FAILED.
        ++refused_;
        count_on_board();
        trace_event e{trace_kind::refused, current_->text};
        e.origin = origin();
        e.passed = false;
        e.detail = "not possible: " + problem;
        host_.trace(std::move(e));
        failures_.push_back(origin() + ": " + current_->text + ": not possible: " + problem);
    }

    void acted(const action_result& result) {
        // An unknown target is a mistake in the scenario and ends the run; a refusal is a result
        // of the run and is counted. Any other status passes without a trace event from here.
        if (result.status == action_result::outcome::unknown) unusable(result.problem);
        if (result.status == action_result::outcome::refused) not_possible(result.problem);
    }

    // Names resolve against the host as it is now; one that stands for nothing makes the run
    // unusable at this step.
    template <class Resolve>
    decltype(auto) resolved(Resolve resolve) const {
        try {
            // The decltype(auto) result keeps references, so a lambda that spells out "-> const
            // control_state&" hands on the referenced object and not a copy. Without that return
            // type the lambda would copy the state.
            return resolve(names_);
        } catch (const name_error& error) {
            // unusable does not return, so this path needs no value.
            unusable(error.what());
        }
    }
    const control_state& control(const control_ref& ref) const {
        return resolved([&](const scenario_names& n) -> const control_state& { return n.control(ref); });
    }
    const control_state& list(const control_ref& ref) const {
        return resolved([&](const scenario_names& n) -> const control_state& { return n.list(ref); });
    }
    int32_t row(const control_state& list, const named_ref& ref) const {
        return resolved([&](const scenario_names& n) { return n.row(list, ref); });
    }
    const device& router(const named_ref& ref) const {
        return resolved([&](const scenario_names& n) -> const device& { return n.router(ref); });
    }
    // The kind is 0 for sources and 1 for destinations, as the route step and expect_crosspoint
    // pass it.
    int32_t signal(const device& router, int32_t kind, const named_ref& ref) const {
        return resolved([&](const scenario_names& n) { return n.signal(router, kind, ref); });
    }

    std::vector<std::string> commands_of_last_step() const { return record_.commands(); }

    // ---- steps -------------------------------------------------------------------------------

    void run(const pick_step& s) {
        // The list and row are resolved while the arguments are built, so a wrong name ends the
        // run before the host is touched.
        acted(host_.pick(s.list.panel, s.list.control, row(list(s.list), s.row), s.force));
    }
    void run(const deselect_step& s) {
        // Called for its check alone: it ends the run if the reference does not resolve to a list.
        list(s.list);
        acted(host_.clear_selection(s.list.panel, s.list.control, s.force));
    }
    void run(const press_step& s) {
        // The result is dropped; the lookup is the check. s.toggle matters just here, since press
        // is not given it.
        resolved([&](const scenario_names& n) -> const control_state& { return n.pressable(s.control, s.toggle); });
        acted(host_.press(s.control.panel, s.control.control, s.force));
    }
    void run(const choose_step& s) {
        resolved([&](const scenario_names& n) -> const control_state& { return n.menu_entry(s.menu, s.entry); });
        acted(host_.choose(s.menu.panel, s.menu.control, s.entry, s.force));
    }
    void run(const set_step& s) {
        resolved([&](const scenario_names& n) -> const control_state& { return n.alarm(s.control); });
        acted(host_.set_value(s.control.panel, s.control.control, s.value));
    }
    void run(const event_step& s) {
        // The control itself is not looked up, unlike in press or set, so the panel and control
        // numbers are sent as they stand.
        if (!host_.loaded()) unusable("no script is loaded");
        host_.send(control_event{s.control.panel, s.control.control, s.command});
    }
    void run(const route_step& s) {
        const device& r = router(s.router);
        acted(host_.route(r.number, signal(r, 0, s.source), signal(r, 1, s.destination)));
    }
    void run(const wait_step& s) {
        // Taken before the clock moves. A wait of 500 ms begun at 1000 that runs out of ticks at
        // 1200 reports "1200 ms of 1500".
        const int64_t until = host_.now() + s.ms;
        if (host_.advance(s.ms)) return;
        // Time is never dropped: a wait that needs more ticks than one wait delivers fails,
        // and the run stops where the clock stands.
        not_possible("the timers ticked " + std::to_string(host_.max_ticks_per_wait()) +
                     " times, the most one wait delivers (--max-ticks), and more were due; the clock stands at " +
                     std::to_string(host_.now()) + " ms of " + std::to_string(until));
        host_.trace({trace_kind::note, "the run stops here: the steps after this wait are not played"});
        stopped_ = true;
    }
    void run(const query_step& s) {
        // The answer stays until the next query replaces it, so actions in between do not clear
        // it. queried_ is kept apart because a null answer is a valid result and leaves answer_
        // empty.
        answer_ = host_.query(s.text);
        queried_ = true;
    }
    void run(const note_step& s) { host_.trace({trace_kind::note, s.text}); }
    void run(const show_step&) {
        if (settings_.quiet) return;
        trace_event e{trace_kind::note, "the panel now:"};
        host_.trace(e);
        write_panel_table(out_, host_.panels());
        // The table went straight to out_, past the sinks, so play has to flush the stream itself.
        wrote_ = true;
    }
    void run(const unload_step&) { host_.unload(); }

    // ---- expectations ------------------------------------------------------------------------

    void run(const expect_property& e) {
        const control_state& c =
            resolved([&](const scenario_names& n) -> const control_state& { return n.with_property(e.control, e.which); });
        const std::string found = c.get(e.which);
        outcome(found == e.value, "found \"" + escaped(found) + "\"");
    }
    void run(const expect_enabled& e) {
        const bool found = control(e.control).enabled;
        outcome(found == e.enabled, found ? "it is enabled" : "it is disabled");
    }
    void run(const expect_selected& e) {
        // The local variable hides the method of the same name, hence this->.
        const control_state& list = this->list(e.list);
        // Without a row the step expects that nothing is selected, which list.select expresses as
        // -1.
        const int32_t wanted = e.row ? row(list, *e.row) : -1;
        const std::string found = list.select == -1 ? "no row is selected"
                                                    : "row " + std::to_string(list.select) + " is selected";
        outcome(list.select == wanted, found);
    }
    void run(const expect_crosspoint& e) {
        const device& r = router(e.router);
        const int32_t destination = signal(r, 1, e.destination);
        // Without a source the step expects a free destination, which the crosspoint expresses as
        // 0.
        const int32_t wanted = e.source ? signal(r, 0, *e.source) : 0;
        const int32_t found = host_.facility().crosspoint(r.number, destination);
        outcome(found == wanted, found == 0 ? "no source is on it"
                                            : "source " + std::to_string(found) + " " +
                                                  in_quotes(r.entry(0, found).value_or("")) + " is on it");
    }
    void run(const expect_sent& e) {
        const bool found = record_.sent(*current_);
        outcome(found == e.sent, e.sent ? "the last step did not send it" : "the last step sent it");
    }
    void run(const expect_commands& e) {
        // With some commands not kept, a comparison would run against a partial list, so the
        // expectation fails outright, even if the kept ones match.
        if (!record_.all_kept()) {
            outcome(false, "the last step sent " + std::to_string(record_.command_count()) + " commands, more than the " +
                               std::to_string(step_record::maxKeptCommands) + " an 'expect commands' can check");
            return;
        }
        const std::vector<std::string> sent = commands_of_last_step();
        const bool matched = commands_match(e.commands, sent);
        std::string detail;
        if (!matched) {
            detail = "the last step sent " + std::to_string(sent.size()) + " command(s); expected (-) against sent (+):";
            for (const std::string& line : commands_diff(e.commands, sent)) detail += "\n          " + line;
        }
        outcome(matched, detail);
    }
    void run(const expect_answer& e) {
        // Having no query at all is a scenario mistake and ends the run; a query answered with
        // null is compared like any other answer.
        if (!queried_) unusable("'expect answer' needs a 'query' before it");
        const std::string found = answer_ ? "the answer was \"" + escaped(*answer_) + "\"" : "there was no answer (null)";
        // An empty optional does not equal a text, not even an empty one, so null and "" stay
        // different answers.
        outcome(answer_ == e.answer, found);
    }
    void run(const expect_warnings& e) {
        // This is the host's running total, not the number from the last step, so an earlier
        // warning still counts.
        const std::size_t found = host_.warning_count();
        outcome(static_cast<int64_t>(found) == e.count, std::to_string(found) + " warning(s) so far");
    }
    void run(const expect_warning&) { outcome(record_.warned(*current_), "the last step gave no such warning"); }
    void run(const expect_timer& e) {
        const bool running = host_.timers().running(e.id);
        outcome(running == e.running, running ? "it is running" : "it is stopped");
    }

    const scenario_file& scenario_;
    const run_settings& settings_;
    emulated_host& host_;
    step_record& record_;
    trace_fanout& trace_;
    std::ostream& out_;
    // Initialized from host_, so it must stay declared after it: members are set up in declaration
    // order.
    scenario_names names_{host_.panels(), host_.facility()};
    const step* current_ = nullptr;
    std::size_t expectations_ = 0;
    std::size_t failed_ = 0;
    std::size_t refused_ = 0;
    bool stopped_ = false;
    bool wrote_ = false;  // the runner wrote to `out_` itself since the end of the last step
    trace_event marker_;  // the step markers' event
    std::vector<std::string> failures_;
    std::optional<std::string> answer_;
    bool queried_ = false;
};

}  // namespace

// Returns exit_unusable for a facility, library or scenario step that cannot be used, otherwise
// exit_failed or exit_passed. The reason for an unusable run goes to err.
int run_scenario(const scenario_file& scenario, const run_settings& settings, std::ostream& out,
                 std::ostream& err) {
    facility devices;
    try {
        devices = load_facility(settings.facility);
    } catch (const input_error& error) {
        err << "vrix_host: " << error.what() << "\n";
        return exit_unusable;
    }
    // Must be taken before devices is moved into the host; it is the baseline for the crosspoint
    // changes printed at the end.
    const std::vector<router_crosspoints> start = crosspoints_of(devices);

    step_record record;
    trace_fanout trace;
    text_trace_writer text(out, settings.every_report);
    quiet_writer quiet(out);
    trace.add(record);
    // The casts give both branches one type; two sibling sink classes have no common type for the
    // conditional operator.
    trace.add(settings.quiet ? static_cast<trace_sink&>(quiet) : static_cast<trace_sink&>(text));
    if (settings.extra != nullptr) trace.add(*settings.extra);

    emulated_host host(std::move(devices), trace);
    host.set_max_ticks_per_wait(settings.max_ticks_per_wait);
    // Built only when there is a board, but declared out here so that it outlives the block: the
    // host and the trace go on using it during the run.
    std::optional<supervisor::board_feed> feed;
    if (settings.board != nullptr) {
        feed.emplace(*settings.board, host);
        host.set_observer(&*feed);
        trace.add(*feed);
    }
    runner play(scenario, settings, host, record, trace, out);
    play.start();

    const ledger& book = host.ledger();
    // Reads the counters when it is called, not here, so it serves both the early stop and the
    // final result.
    auto summary = [&](const char* verdict, int status, std::string problem) {
        run_summary s;
        s.expectations = play.expectations();
        s.failed = play.failed();
        s.refused = play.refused();
        s.protocol = host.protocol();
        s.outcome = verdict;
        s.exit_status = status;
        s.problem = std::move(problem);
        s.time_ms = host.now();
        return s;
    };

    try {
        host.load(settings.library, settings.layout_dir.string());
    } catch (const load_error& error) {
        err << "vrix_host: " << error.what() << "\n";
        // On this path the sinks get the summary, but no summary line or table is written to out.
        trace.summary(summary("STOPPED", exit_unusable, error.what()));
        return exit_unusable;
    }

    // Keeps the error past the catch block, so that the unloading, the table and the summary still
    // happen before the run is reported as unusable.
    std::optional<input_error> unusable;
    try {
        play.play();
    } catch (const input_error& error) {
        unusable = error;
    }
    // Comes before the ledger and the warnings are read, so whatever unloading adds to them counts
    // in the verdict.
    host.unload();
    trace.flush();

    if (settings.table && !settings.quiet) {
        out << "\nFinal panel:\n";
        write_panel_table(out, host.panels());
        out << "\n";
        write_crosspoint_changes(out, start, host.facility());
    }
    // Strict mode makes warnings fail the run: with every expectation held, a clean ledger and two
    // warnings, the run passes without it and fails with it.
    const bool failed = !play.failures().empty() || !book.clean() || (settings.strict && host.warning_count() > 0);
    // Unusable input outranks failure, so expectations that failed before the stop do not change
    // the status, though they are still listed below.
    const int status = unusable ? exit_unusable : failed ? exit_failed : exit_passed;
    const run_summary result = summary(unusable ? "STOPPED" : failed ? "FAILED" : "PASSED", status,
                                       unusable ? unusable->what() : "");
    out << "\n";
    write_summary_line(out, result);
    for (const std::string& failure : play.failures()) out << "  failed: " << failure << "\n";
    for (const std::string& breach : book.breaches()) out << "  breach: " << breach << "\n";
    // The count can exceed the texts kept: 25 breaches with 20 kept print those 20 and then "...
    // and 5 more breach(es)". The warnings below work the same way.
    if (book.breach_count() > book.breaches().size()) {
        out << "  ... and " << book.breach_count() - book.breaches().size() << " more breach(es), in the trace\n";
    }
    if (settings.strict) {
        for (const std::string& warning : host.warnings()) out << "  warning (strict): " << warning << "\n";
        if (host.warning_count() > host.warnings().size()) {
            out << "  ... and " << host.warning_count() - host.warnings().size() << " more warning(s), in the trace\n";
        }
    }
    trace.summary(result);

    if (unusable) {
        out << "STOPPED: unusable input\n";
        out.flush();
        err << "vrix_host: " << unusable->what() << "\n";
        // The hint is printed only when the host itself holds an input failure, not when a name in
        // the scenario did not resolve.
        if (host.input_failure()) {
            err << "vrix_host: the script names its layout file with the path it was given, "
                << in_quotes(settings.layout_dir.string()) << "; --layout-dir sets it\n";
        }
        return exit_unusable;
    }
    out << (failed ? "FAILED\n" : "PASSED\n");
    out.flush();
    return status;
}

}  // namespace vrix_host::scenario
