// The emulated host driving real script libraries: the probe script through the callback
// interface, and its misbehaving variants, each of which the ledger must catch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_test_support.h"
#include "model/emulated_host.h"

#if defined(VRIX_HOST_DEBUG_OUTPUT)
#include "vrix_debug_output.h"
#endif

namespace vrix_host {
namespace {

// The fixture gives each test a fresh trace and a fresh host on the probe facility, but loads no
// script. Most tests call load() first, and those about loading itself choose their own library.
class emulated_host_test : public ::testing::Test {
protected:
    // The fault picks which build of the probe script is loaded; "none" is the one that keeps the
    // rules. The second argument is the directory the script gets as its path, and its layout is
    // loaded from there.
    void load(const std::string& fault = "none") { host.load(testing::probe_script(fault), PROBE_DATA_DIR); }

    // Neither find is checked for null, so panel "1" must have been loaded and must contain the
    // id. The script writes what it receives into labels, which makes this the tests' window on
    // what reached it.
    std::string label(const std::string& id) const { return host.panels().find("1")->find(id)->text; }

    // Makes the script send the command, not the test: the host delivers an event of control
    // "send", and the script takes the text behind "cmd=" and sends it through its callback. The
    // trace therefore shows a notification first and the command after it.
    void send(const std::string& command) { host.send(control_event{"1", "send", "cmd=" + command}); }

    // The trace from `from` on, one line per event, hand-backs left out.
    std::vector<std::string> trace_from(std::size_t from) const {
        std::vector<std::string> lines;
        for (std::size_t i = from; i < log.events().size(); ++i) {
            const trace_event& e = log.events()[i];
            // Hand-backs accompany the replies the script is done with; leaving them out keeps the
            // expected lists down to what was said and done. The ledger's counters cover them
            // instead.
            if (e.kind == trace_kind::hand_back) continue;
            lines.push_back(std::string(trace_kind_name(e.kind)) + " " + e.message());
        }
        return lines;
    }

    // The log must stay declared before the host: members are constructed in the order of
    // declaration and the host is constructed with the log. It is also destroyed after the host
    // for the same reason.
    trace_log log;
    emulated_host host{testing::probe_facility(), log};
};

TEST_F(emulated_host_test, load_and_unload) {
    load();
    ASSERT_TRUE(host.loaded());
    EXPECT_EQ(trace_from(0), (std::vector<std::string>{
                                 "load " + testing::probe_script("none") + " with path '" PROBE_DATA_DIR "'",
                                 "command PI '1' '" PROBE_DATA_DIR "/probe.vrix_ui'",
                                 "command PS '1' '" PROBE_DATA_DIR "/probe.vrix_ui'",
                             }));
    EXPECT_TRUE(host.panels().find("1")->shown);
    // Remembering the event count lets the second trace check start at the unload and not repeat
    // what loading produced.
    const std::size_t before = log.events().size();
    host.unload();
    EXPECT_FALSE(host.loaded());
    // "AS" comes after the unload line because the script sends it while it is being taken down,
    // not before.
    EXPECT_EQ(trace_from(before), (std::vector<std::string>{"unload " + testing::probe_script("none"), "command AS"}));
    EXPECT_TRUE(host.closed());
    EXPECT_TRUE(host.ledger().clean());
    EXPECT_TRUE(host.warnings().empty());
}

// The label "Event" shows panel, control, event and value with slashes between them, so a button
// press, which has no value, ends in a bare slash. Picking a row must do two things: tell the
// script the row and change the list's own selection in the host. Clearing is reported as row -1.
TEST_F(emulated_host_test, operator_actions_reach_the_script_as_control_event_records) {
    load();
    ASSERT_TRUE(host.press("1", "Button").done());
    EXPECT_EQ(label("Event"), "1/Button/press/");
    ASSERT_TRUE(host.press("1", "Toggle").done());
    EXPECT_EQ(label("Event"), "1/Toggle/toggle/");
    ASSERT_TRUE(host.pick("1", "List", 2).done());
    EXPECT_EQ(label("Event"), "1/List/index/2");
    EXPECT_EQ(host.panels().find("1")->find("List")->select, 2);
    ASSERT_TRUE(host.clear_selection("1", "List").done());
    EXPECT_EQ(label("Event"), "1/List/index/-1");
    EXPECT_EQ(host.panels().find("1")->find("List")->select, -1);
}

// Two outcomes are kept apart: refused means the control exists but is disabled, unknown means
// there is nothing there to act on. Rows count from 1, so for a list of 3 both 0 and 4 are
// unknown. The event count taken first proves that none of these calls reached the script or left
// a line in the trace.
TEST_F(emulated_host_test, actions_that_cannot_be_done_deliver_nothing) {
    load();
    const std::size_t before = log.events().size();
    EXPECT_EQ(host.press("1", "Hidden").status, action_result::outcome::refused);
    EXPECT_EQ(host.press("1", "Hidden").problem, "control 'Hidden' is disabled");
    EXPECT_EQ(host.pick("1", "List", 4).status, action_result::outcome::unknown);
    EXPECT_EQ(host.pick("1", "List", 4).problem, "list 'List' has no row 4 (it has 3)");
    EXPECT_EQ(host.pick("1", "List", 0).status, action_result::outcome::unknown);
    EXPECT_EQ(host.press("1", "Reply").status, action_result::outcome::unknown);
    EXPECT_EQ(host.press("1", "Nope").problem, "panel '1' has no control 'Nope'");
    EXPECT_EQ(host.press("2", "Other").problem, "panel '2' is not loaded");
    EXPECT_EQ(host.route(7, 5, 1).status, action_result::outcome::unknown);
    EXPECT_EQ(host.route(8, 1, 1).problem, "the facility has no router 8");
    // Only what does not exist is named.
    EXPECT_EQ(host.route(7, 1, 0).problem, "router 'Probe Router' has no destination 0 (1 to 3)");
    EXPECT_EQ(host.route(7, 5, 1).problem, "router 'Probe Router' has no source 5 (1 to 4)");
    EXPECT_EQ(host.route(7, 0, 9).problem,
              "router 'Probe Router' has no source 0 (1 to 4) and no destination 9 (1 to 3)");
    EXPECT_EQ(log.events().size(), before);
    // Forced, a disabled control makes its event all the same.
    EXPECT_TRUE(host.press("1", "Hidden", true).done());
    EXPECT_EQ(label("Event"), "1/Hidden/press/");
}

TEST_F(emulated_host_test, replies_reach_the_script_and_come_back) {
    load();
    send("RN 7 0 3");
    EXPECT_EQ(label("Reply"), "S3");
    send("SD 'Probe Other'");
    EXPECT_EQ(label("Reply"), "10 42");
    send("SD 'Nothing'");
    // A name the facility does not have is answered with null, which the script shows as "(null)".
    EXPECT_EQ(label("Reply"), "(null)");
    send("XI '1' 'alm_'");
    EXPECT_EQ(label("Reply"), "alm_1,alm_2");
    send("TG '1' 'alm_1' 'text'");
    EXPECT_EQ(label("Reply"), "text=first");
    // Five questions were asked but only four had a text to hand back; the fifth answer was null
    // and is counted apart. Replies to the script's own TP commands and to the loading of the
    // panel do not enter into these numbers.
    EXPECT_EQ(host.ledger().replies_given(), 4u);
    EXPECT_EQ(host.ledger().replies_handed_back(), 4u);
    EXPECT_EQ(host.ledger().null_hand_backs(), 1u);
    host.unload();
    EXPECT_TRUE(host.ledger().clean());
}

TEST_F(emulated_host_test, reports_a_command_causes_come_after_the_notification_returns) {
    load();
    send("RR 7 1 3");
    const std::size_t before = log.events().size();
    send("RC 7 3 1 ',' 0");
    // The order is the point of the test. The script finishes with the RC command, including
    // writing its reply to the label, before the report for destination 1 arrives. A report
    // delivered from inside the RC command would put its two lines before the write to 'Reply'.
    EXPECT_EQ(trace_from(before), (std::vector<std::string>{
                                      "notification control event 1/send cmd=RC 7 3 1 ',' 0",
                                      "command RC 7 3 1 ',' 0",
                                      "command TP 'text=(null)' '1' 'Reply'",
                                      "notification router report device 7 destination 1 = source 3 'S3'",
                                      "command TP 'text=7,1,3,S3' '1' 'Report'",
                                  }));
    EXPECT_EQ(label("Report"), "7,1,3,S3");
    EXPECT_EQ(host.facility().crosspoint(7, 1), 3);
}

TEST_F(emulated_host_test, a_poll_delivers_one_report_per_destination_in_order) {
    load();
    send("RP 7 1 3");
    std::vector<std::string> reports;
    for (const trace_event& e : log.events()) {
        // The event is optional and is tested before it is dereferenced; only router reports are
        // collected, so the "send" notification itself does not count.
        if (e.kind == trace_kind::notification && e.event && std::holds_alternative<router_report>(*e.event)) {
            reports.push_back(e.message());
        }
    }
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "router report device 7 destination 1 = source 2 'S2'",
                           "router report device 7 destination 2 = source 0 ''",
                           "router report device 7 destination 3 = source 0 ''",
                       }));
    // Every report overwrites the same label, so the last one, for destination 3, is what remains.
    // It has source 0 and so an empty name after the last comma.
    EXPECT_EQ(label("Report"), "7,3,0,");
}

TEST_F(emulated_host_test, outside_crosspoint_changes_are_reported_when_registered) {
    load();
    ASSERT_TRUE(host.route(7, 4, 2).done());
    // The first route does change the crosspoint, but no destination has been registered yet, so
    // the script hears nothing.
    EXPECT_EQ(label("Report"), "");
    send("RR 7 2 2");
    // route takes device, source, destination: this puts source 1 on destination 2, the only
    // destination registered, and the label shows them the other way round as "7,2,1,S1".
    ASSERT_TRUE(host.route(7, 1, 2).done());
    EXPECT_EQ(label("Report"), "7,2,1,S1");
    EXPECT_EQ(host.facility().crosspoint(7, 2), 1);
}

TEST_F(emulated_host_test, a_chosen_menu_entry_sends_the_menus_command_with_the_entry) {
    load();
    ASSERT_TRUE(host.choose("1", "Menu", "ack").done());
    // The menu's own command, "alarm", takes the place of the event name and the chosen entry
    // becomes the value.
    EXPECT_EQ(label("Event"), "1/Menu/alarm/ack");
    ASSERT_TRUE(host.choose("1", "Menu", "2").done());
    EXPECT_EQ(label("Event"), "1/Menu/alarm/2");

    const std::size_t before = log.events().size();
    // Entries are matched by their text and not by position: '2' is an entry here, '7' is not, and
    // the message lists what there is.
    EXPECT_EQ(host.choose("1", "Menu", "7").problem, "menu 'Menu' has no entry '7' (it has 'ack', '2')");
    EXPECT_EQ(host.choose("1", "Button", "ack").problem, "control 'Button' is a button, not a menu");
    send("CD '1' 'Menu'");
    // Taken after the CD command, because that command adds lines of its own to the trace. The
    // refused choice is then measured against this count.
    const std::size_t disabled = log.events().size();
    EXPECT_EQ(host.choose("1", "Menu", "ack").status, action_result::outcome::refused);
    EXPECT_EQ(log.events().size(), disabled);
    EXPECT_GT(disabled, before);
    EXPECT_TRUE(host.choose("1", "Menu", "ack", true).done());
}

TEST_F(emulated_host_test, the_facility_sets_an_alarms_state_and_the_script_hears_of_it) {
    load();
    ASSERT_TRUE(host.set_value("1", "Alarm", 3).done());
    EXPECT_EQ(host.panels().find("1")->find("Alarm")->value, 3);
    EXPECT_EQ(label("Event"), "1/Alarm/value/3");
    // The same state again is reported again: the facility says what it has.
    send("TP 'text=' '1' 'Event'");
    // The label was emptied just before, so the text found there can only come from the second
    // report and not from the first.
    ASSERT_TRUE(host.set_value("1", "Alarm", 3).done());
    EXPECT_EQ(label("Event"), "1/Alarm/value/3");
    // A disabled alarm, or one of a panel not shown, still changes: it is no operator action.
    send("CD '1' 'Alarm'");
    ASSERT_TRUE(host.set_value("1", "Alarm", -1).done());
    EXPECT_EQ(label("Event"), "1/Alarm/value/-1");

    const std::size_t before = log.events().size();
    // These failures must change nothing: the trace keeps its length and the alarm stays at -1.
    EXPECT_EQ(host.set_value("1", "Reply", 1).problem, "control 'Reply' is a label, not an alarm: it has no value");
    EXPECT_EQ(host.set_value("1", "Nope", 1).problem, "panel '1' has no control 'Nope'");
    EXPECT_EQ(host.set_value("2", "Other", 1).problem, "panel '2' is not loaded");
    EXPECT_EQ(log.events().size(), before);
    EXPECT_EQ(host.panels().find("1")->find("Alarm")->value, -1);

    host.unload();
    // Once the script is gone the call is refused, yet the panel can still be read and holds the
    // value from before.
    EXPECT_EQ(host.set_value("1", "Alarm", 1).status, action_result::outcome::refused);
    EXPECT_EQ(host.panels().find("1")->find("Alarm")->value, -1);
}

TEST_F(emulated_host_test, timer_ticks_carry_their_id_on_the_virtual_clock) {
    load();
    send("ET 1 100");
    send("ET 9 250");
    // Timer 1 is due at 100, 200 and 300 and timer 9 at 250, so the ticks have to come out in
    // order of time and not timer by timer. The clock then stands at 350, the time asked for, and
    // not at the last tick.
    ASSERT_TRUE(host.advance(350));
    std::vector<std::string> ticks;
    for (const trace_event& e : log.events()) {
        if (e.kind == trace_kind::notification && e.event && std::holds_alternative<timer_tick>(*e.event)) {
            ticks.push_back(e.message());
        }
    }
    EXPECT_EQ(ticks, (std::vector<std::string>{"timer 1 tick at 100 ms", "timer 1 tick at 200 ms",
                                               "timer 9 tick at 250 ms", "timer 1 tick at 300 ms"}));
    // Only the script can have stopped timer 9: the test sends no command for it after starting
    // it, and a timer with an interval otherwise goes on, as timer 1 does.
    EXPECT_FALSE(host.timers().running(9));  // it stopped itself
    EXPECT_EQ(label("Tick"), "tick 1");
    EXPECT_EQ(host.now(), 350);
}

TEST_F(emulated_host_test, host_queries_are_answered_and_the_answer_handed_back) {
    load();
    // The query text goes to the script and its answer comes back as a string; when the script
    // answers null the result is nullopt, which is not the same as an empty text.
    EXPECT_EQ(host.query("return.all"), "echo:return.all");
    EXPECT_EQ(host.query("empty"), std::nullopt);
    host.unload();
    EXPECT_TRUE(host.ledger().clean());
}

TEST_F(emulated_host_test, libraries_that_are_no_panel_script_do_not_load) {
    EXPECT_THROW(host.load(testing::probe_data("nothing.so"), PROBE_DATA_DIR), load_error);
    try {
        host.load(std::string(PROBE_SCRIPT_DIR) + "/libno_export_script.so", PROBE_DATA_DIR);
        // Reached only when load does not throw. The try block is used in place of EXPECT_THROW
        // because the message is checked as well, to tell a library without the entry point from a
        // file that is no library.
        ADD_FAILURE();
    } catch (const load_error& error) {
        EXPECT_NE(std::string(error.what()).find("does not export load_vrix_client_script"), std::string::npos);
    }
    try {
        host.load(testing::probe_layout(), PROBE_DATA_DIR);
        ADD_FAILURE();
    } catch (const load_error& error) {
        EXPECT_NE(std::string(error.what()).find("does not load"), std::string::npos);
    }
}

// Each misbehaving script, what makes it misbehave, and the breach the ledger must report.
TEST_F(emulated_host_test, every_breach_of_the_protocol_is_reported_with_its_cause) {
    // Each entry names a build of the probe script, the action that brings its fault out, and
    // words the breach must contain. An empty action means that loading or unloading is enough.
    // foreign_release appears twice because one fault breaks two rules: the script hands back a
    // text that is not the host's and so still holds the real reply at unload. With null_script
    // the load does not throw; the missing script is reported as a breach.
    const struct {
        const char* fault;
        void (*provoke)(emulated_host&);
        const char* breach;
    } cases[] = {
        {"double_release", [](emulated_host& h) { h.send(control_event{"1", "send", "cmd=RN 7 0 3"}); },
         "the script handed back the reply to 'RN 7 0 3' a second time (during control event 1/send cmd=RN 7 0 3, "
         "after 'RN 7 0 3')"},
        {"foreign_release", [](emulated_host& h) { h.send(control_event{"1", "send", "cmd=RN 7 0 3"}); },
         ", which the host never gave it (during control event 1/send cmd=RN 7 0 3, after 'RN 7 0 3')"},
        {"foreign_release", [](emulated_host& h) { h.send(control_event{"1", "send", "cmd=RN 7 0 3"}); },
         "the script still held the reply to 'RN 7 0 3' (given during control event 1/send cmd=RN 7 0 3) when it "
         "was unloaded"},
        {"release_kept", [](emulated_host&) {},
         "the script handed back the reply to 'PI '1' '" PROBE_DATA_DIR "/probe.vrix_ui'', a text the host keeps"},
        {"hold_reply", [](emulated_host& h) { h.send(control_event{"1", "send", "cmd=SD 'Probe Router'"}); },
         "the script still held the reply to 'SD 'Probe Router''"},
        {"after_close", [](emulated_host&) {}, "the script sent 'CD '1' 'Button'' after 'AS' (during unload)"},
        {"no_close", [](emulated_host&) {}, "the script did not send 'AS' when it was destroyed"},
        {"empty_answer", [](emulated_host& h) { h.query("return.all"); },
         "the script answered host query 'return.all' with a buffer holding the empty text; an empty answer is null"},
        {"answer_is_query", [](emulated_host& h) { h.query("return.all"); },
         "the script answered host query 'return.all' with the host's own query text"},
        {"throws", [](emulated_host& h) { h.send(control_event{"1", "boom", "press"}); },
         "an exception left the script's callback (boom) (during control event 1/boom press)"},
        {"null_script", [](emulated_host&) {}, "load_vrix_client_script returned null: the library made no script"},
    };
    // The same words whether the trace takes the commands or only the breaches (the host then
    // keeps the last command apart from the trace).
    for (const trace_kinds kinds : {every_trace_kind, trace_kind_bit(trace_kind::breach)}) {
        for (const auto& c : cases) {
            struct : trace_log {
                // Calls set_kinds from inside a derived class, which gives the test a public way
                // to choose what the trace records.
                void take(trace_kinds wanted) { set_kinds(wanted); }
            } trace;
            trace.take(kinds);
            // Every case gets a host and trace of its own, so breaches from one case cannot
            // satisfy another. The kinds are chosen before the host is built.
            emulated_host h(testing::probe_facility(), trace);
            h.load(testing::probe_script(c.fault), PROBE_DATA_DIR);
            c.provoke(h);
            // The ledger is read only after the unload, because a reply still held, a missing "AS"
            // and a command after "AS" come to light only then.
            h.unload();
            bool found = false;
            for (const std::string& b : h.ledger().breaches()) found = found || b.find(c.breach) != std::string::npos;
            EXPECT_TRUE(found) << c.fault << ": no breach contains \"" << c.breach << "\"; breaches: "
                               << (h.ledger().breaches().empty() ? "none" : h.ledger().breaches().front())
                               << " (trace kinds " << kinds << ")";
            // Every breach is in the trace too.
            std::size_t traced = 0;
            // The comparison adds 1 for a breach and 0 for anything else, so traced ends as the
            // number of breach events.
            for (const trace_event& e : trace.events()) traced += e.kind == trace_kind::breach;
            EXPECT_EQ(traced, h.ledger().breaches().size()) << c.fault;
        }
    }
}

// The counterpart of the table above: the same kinds of action, with a reply, reports, a press, a
// query and timer ticks, run on the script without a fault.
TEST_F(emulated_host_test, the_well_behaved_probe_breaks_no_rule) {
    load();
    send("RN 7 0 1");
    send("RP 7 1 3");
    host.press("1", "Button");
    host.query("return.all");
    send("ET 1 10");
    ASSERT_TRUE(host.advance(100));
    host.unload();
    // The text after << is evaluated only when the check fails, so front() is not called on the
    // empty list of a run without breaches.
    EXPECT_TRUE(host.ledger().clean()) << host.ledger().breaches().front();
    EXPECT_TRUE(host.warnings().empty());
}

#if defined(VRIX_HOST_DEBUG_OUTPUT)
TEST_F(emulated_host_test, debug_lines_of_the_script_go_into_the_trace) {
    // No script is loaded here; the test calls the debug output function itself, and the line must
    // still arrive in the trace.
    OutputDebugStringA("textGet: value returned \"x\" was not the value requested \"value\"");
    // Stops the test if nothing was recorded, since back() on an empty list would be undefined.
    ASSERT_FALSE(log.events().empty());
    EXPECT_EQ(log.events().back().kind, trace_kind::debug);
    EXPECT_EQ(log.events().back().text, "textGet: value returned \"x\" was not the value requested \"value\"");
}
#endif

}  // namespace
}  // namespace vrix_host
