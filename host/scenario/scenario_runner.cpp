#include "scenario/scenario_runner.h"

#include <optional>
#include <string>
#include <vector>

#include "model/emulated_host.h"
#include "model/input_error.h"
#include "model/loader.h"
#include "model/message_text.h"
#include "model/panel_table.h"
#include "scenario/scenario_names.h"

namespace vrix_host::scenario {

namespace {

// In quiet runs, only what needs attention reaches the reader.
class quiet_writer : public trace_sink {
public:
    explicit quiet_writer(std::ostream& out) : writer_(out) {}
    void record(const trace_event& e) override {
        const bool failed = e.kind == trace_kind::expectation && !e.passed;
        if (failed || e.kind == trace_kind::warning || e.kind == trace_kind::breach) writer_.record(e);
    }

private:
    text_trace_writer writer_;
};

class runner {
public:
    runner(const scenario_file& scenario, const run_settings& settings, emulated_host& host, trace_log& log,
           std::ostream& out)
        : scenario_(scenario), settings_(settings), host_(host), log_(log), out_(out) {}

    // Plays every step; throws input_error for a step naming something that does not exist.
    void play() {
        step_start_ = 0;
        check_input();
        for (const step& s : scenario_.steps) {
            current_ = &s;
            // Notes and tables only show; the commands of "the last step" stay those of the
            // last action before them.
            const bool shows = std::holds_alternative<note_step>(s.what) || std::holds_alternative<show_step>(s.what);
            if (!is_expectation(s.what) && !shows) {
                trace_event marker{trace_kind::step, s.text};
                marker.origin = origin();
                host_.trace(marker);
                step_start_ = log_.events().size();
            }
            std::visit([this](const auto& a) { run(a); }, s.what);
            check_input();
        }
        current_ = nullptr;
    }

    std::size_t expectations() const { return expectations_; }
    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::string origin() const {
        return scenario_.file + ":" + std::to_string(current_ ? current_->line : 0);
    }

    [[noreturn]] void unusable(const std::string& message) const {
        throw input_error(scenario_.file, current_ ? current_->line : 0, message);
    }

    void check_input() const {
        if (host_.input_failure()) throw *host_.input_failure();
    }

    void outcome(bool passed, const std::string& detail) {
        ++expectations_;
        trace_event e{trace_kind::expectation, current_->text};
        e.origin = origin();
        e.passed = passed;
        e.detail = passed ? "" : detail;
        host_.trace(e);
        if (!passed) failures_.push_back(origin() + ": " + current_->text + ": " + detail);
    }

    void acted(const action_result& result) {
        if (result.status == action_result::outcome::unknown) unusable(result.problem);
        if (result.status == action_result::outcome::refused) {
            trace_event e{trace_kind::expectation, current_->text};
            e.origin = origin();
            e.passed = false;
            e.detail = "not possible: " + result.problem;
            host_.trace(e);
            failures_.push_back(origin() + ": " + current_->text + ": not possible: " + result.problem);
        }
    }

    // Names resolve against the host as it is now; one that stands for nothing makes the run
    // unusable at this step.
    template <class Resolve>
    decltype(auto) resolved(Resolve resolve) const {
        try {
            return resolve(names_);
        } catch (const name_error& error) {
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
    int32_t signal(const device& router, int32_t kind, const named_ref& ref) const {
        return resolved([&](const scenario_names& n) { return n.signal(router, kind, ref); });
    }

    std::vector<std::string> commands_of_last_step() const {
        std::vector<std::string> out;
        const std::vector<trace_event>& events = log_.events();
        for (std::size_t i = step_start_; i < events.size(); ++i) {
            if (events[i].kind == trace_kind::command) out.push_back(events[i].text);
        }
        return out;
    }

    // ---- steps -------------------------------------------------------------------------------

    void run(const pick_step& s) {
        acted(host_.pick(s.list.panel, s.list.control, row(list(s.list), s.row), s.force));
    }
    void run(const deselect_step& s) {
        list(s.list);
        acted(host_.clear_selection(s.list.panel, s.list.control, s.force));
    }
    void run(const press_step& s) {
        resolved([&](const scenario_names& n) -> const control_state& { return n.pressable(s.control, s.toggle); });
        acted(host_.press(s.control.panel, s.control.control, s.force));
    }
    void run(const event_step& s) {
        if (!host_.loaded()) unusable("no script is loaded");
        host_.send_control_event({s.control.panel, s.control.control, s.command});
    }
    void run(const route_step& s) {
        const device& r = router(s.router);
        acted(host_.route(r.number, signal(r, 0, s.source), signal(r, 1, s.destination)));
    }
    void run(const wait_step& s) { host_.advance(s.ms); }
    void run(const query_step& s) {
        answer_ = host_.query(s.text);
        queried_ = true;
    }
    void run(const note_step& s) { host_.trace({trace_kind::note, s.text}); }
    void run(const show_step&) {
        if (settings_.quiet) return;
        trace_event e{trace_kind::note, "the panel now:"};
        host_.trace(e);
        write_panel_table(out_, host_.panels());
    }
    void run(const unload_step&) { host_.unload(); }

    // ---- expectations ------------------------------------------------------------------------

    void run(const expect_property& e) {
        const std::string found = control(e.control).get(e.which);
        outcome(found == e.value, "found \"" + escaped(found) + "\"");
    }
    void run(const expect_enabled& e) {
        const bool found = control(e.control).enabled;
        outcome(found == e.enabled, found ? "it is enabled" : "it is disabled");
    }
    void run(const expect_selected& e) {
        const control_state& list = this->list(e.list);
        const int32_t wanted = e.row ? row(list, *e.row) : -1;
        const std::string found = list.select == -1 ? "no row is selected"
                                                    : "row " + std::to_string(list.select) + " is selected";
        outcome(list.select == wanted, found);
    }
    void run(const expect_crosspoint& e) {
        const device& r = router(e.router);
        const int32_t destination = signal(r, 1, e.destination);
        const int32_t wanted = e.source ? signal(r, 0, *e.source) : 0;
        const int32_t found = host_.facility().crosspoint(r.number, destination);
        outcome(found == wanted, found == 0 ? "no source is on it"
                                            : "source " + std::to_string(found) + " " +
                                                  in_quotes(r.entry(0, found).value_or("")) + " is on it");
    }
    void run(const expect_sent& e) {
        bool found = false;
        for (const std::string& c : commands_of_last_step()) found = found || e.command.matches(c);
        outcome(found == e.sent, e.sent ? "the last step did not send it" : "the last step sent it");
    }
    void run(const expect_commands& e) {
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
        if (!queried_) unusable("'expect answer' needs a 'query' before it");
        const std::string found = answer_ ? "the answer was \"" + escaped(*answer_) + "\"" : "there was no answer (null)";
        outcome(answer_ == e.answer, found);
    }
    void run(const expect_warnings& e) {
        const std::size_t found = host_.warnings().size();
        outcome(static_cast<int64_t>(found) == e.count, std::to_string(found) + " warning(s) so far");
    }
    void run(const expect_warning& e) {
        bool found = false;
        const std::vector<trace_event>& events = log_.events();
        for (std::size_t i = step_start_; i < events.size(); ++i) {
            found = found || (events[i].kind == trace_kind::warning && events[i].text.find(e.fragment) != std::string::npos);
        }
        outcome(found, "the last step gave no such warning");
    }
    void run(const expect_timer& e) {
        const bool running = host_.timers().running(e.id);
        outcome(running == e.running, running ? "it is running" : "it is stopped");
    }

    const scenario_file& scenario_;
    const run_settings& settings_;
    emulated_host& host_;
    trace_log& log_;
    std::ostream& out_;
    scenario_names names_{host_.panels(), host_.facility()};
    const step* current_ = nullptr;
    std::size_t step_start_ = 0;
    std::size_t expectations_ = 0;
    std::vector<std::string> failures_;
    std::optional<std::string> answer_;
    bool queried_ = false;
};

}  // namespace

int run_scenario(const scenario_file& scenario, const run_settings& settings, std::ostream& out,
                 std::ostream& err) {
    facility devices;
    try {
        devices = load_facility(settings.facility);
    } catch (const input_error& error) {
        err << "vrix_host: " << error.what() << "\n";
        return exit_unusable;
    }

    trace_log log;
    trace_fanout trace;
    text_trace_writer text(out, settings.every_report);
    quiet_writer quiet(out);
    trace.add(log);
    trace.add(settings.quiet ? static_cast<trace_sink&>(quiet) : static_cast<trace_sink&>(text));
    if (settings.extra != nullptr) trace.add(*settings.extra);

    emulated_host host(std::move(devices), trace);
    runner play(scenario, settings, host, log, out);
    try {
        host.load(settings.library, settings.layout_dir.string());
    } catch (const load_error& error) {
        err << "vrix_host: " << error.what() << "\n";
        return exit_unusable;
    }

    std::optional<input_error> unusable;
    try {
        play.play();
    } catch (const input_error& error) {
        unusable = error;
    }
    host.unload();
    text.flush();

    if (settings.table) {
        out << "\nFinal panel:\n";
        write_panel_table(out, host.panels());
    }
    const ledger& record = host.ledger();
    out << "\nSummary: " << play.expectations() << " expectation(s), " << play.failures().size()
        << " failed; " << host.warnings().size() << " warning(s); " << record.breaches().size()
        << " protocol breach(es); replies: " << record.replies_given() << " given, "
        << record.replies_handed_back() << " handed back, " << record.null_hand_backs()
        << " null hand-back(s)\n";
    for (const std::string& failure : play.failures()) out << "  failed: " << failure << "\n";
    for (const std::string& breach : record.breaches()) out << "  breach: " << breach << "\n";
    if (settings.strict) {
        for (const std::string& warning : host.warnings()) out << "  warning (strict): " << warning << "\n";
    }

    if (unusable) {
        out << "STOPPED: unusable input\n";
        out.flush();
        err << "vrix_host: " << unusable->what() << "\n";
        if (host.input_failure()) {
            err << "vrix_host: the script names its layout file with the path it was given, "
                << in_quotes(settings.layout_dir.string()) << "; --layout-dir sets it\n";
        }
        return exit_unusable;
    }
    const bool failed = !play.failures().empty() || !record.clean() || (settings.strict && !host.warnings().empty());
    out << (failed ? "FAILED\n" : "PASSED\n");
    return failed ? exit_failed : exit_passed;
}

}  // namespace vrix_host::scenario
