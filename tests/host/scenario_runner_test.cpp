// Scenario runs against the probe script: what the reader sees and the exit status.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "host_test_support.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"

namespace vrix_host::scenario {
namespace {

// Plays short scenario texts against a probe script library inside the test process and compares
// the exit status and fragments of the printed report with what a user should see. A text passes
// through run_with, which parses it, fills in default settings, lets the caller change them and
// plays it into two string streams; run is the short form that sets just the fault and strictness.
// Settings and streams are made anew per call, so no case sees the settings or output of another.
// The last test calls run_scenario directly, because it needs a facility file and a library that
// the helpers do not offer.
struct run_outcome {
    int status;
    std::string out;
    std::string err;
};

// Plays the text once and returns what it left behind. The name "t.scenario" given to the parser
// is the prefix of messages about a step, which is why the tests look for "t.scenario:1:" and the
// like; changing it here breaks those checks.
run_outcome run_with(const std::string& text, const std::function<void(run_settings&)>& adjust) {
    const scenario_file s = parse_scenario(text, "t.scenario", PROBE_DATA_DIR);
    run_settings settings;
    settings.library = vrix_host::testing::probe_script("none");
    settings.facility = vrix_host::testing::probe_data("probe_facility.json");
    settings.layout_dir = PROBE_DATA_DIR;
    // Comes after the defaults, so that a value set by the caller wins. run depends on this order
    // to replace the library built with "none".
    adjust(settings);
    std::ostringstream out, err;
    const int status = run_scenario(s, settings, out, err);
    return {status, out.str(), err.str()};
}

// The lambda holds references to the parameters, which is sound because run_with calls it before
// it returns and does not keep it.
run_outcome run(const std::string& text, const std::string& fault = "none", bool strict = false) {
    return run_with(text, [&](run_settings& settings) {
        settings.library = vrix_host::testing::probe_script(fault);
        settings.strict = strict;
    });
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(scenario_runner, a_passing_run_prints_trace_table_and_summary) {
    // The probe takes the value behind "cmd=" as a command: it sends "RN 7 0 2", gets "S2", hands
    // the reply back because the verb is "RN", and then shows the text on "Reply" with a "TP"
    // command. The expectation in the second line reads the result of that whole round trip.
    const run_outcome r = run("event send \"cmd=RN 7 0 2\"\nexpect text Reply S2\n");
    EXPECT_EQ(r.status, exit_passed) << r.out << r.err;
    EXPECT_NE(r.out.find("== t.scenario:1: event send \"cmd=RN 7 0 2\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   > RN 7 0 2   => \"S2\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   ok   expect text Reply S2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Final panel:\nPanel 1 \"Probe\" from probe.vrix_ui, shown"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Reply    label   yes      \"S2\""), std::string::npos) << r.out;
    // One reply is counted although the probe also sends "PI", "PS" and "TP" in this run and
    // releases nothing for them. The count therefore covers the "RN" reply alone.
    EXPECT_NE(r.out.find("Summary: 1 expectation(s), 0 failed; 0 warning(s); 0 protocol breach(es); replies: 1 "
                         "given, 1 handed back, 0 null hand-back(s)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("PASSED"), std::string::npos);
}

TEST(scenario_runner, a_failed_expectation_or_refused_action_fails_the_run) {
    const run_outcome r = run("expect text Reply \"x\"\npress Hidden\nexpect enabled Button\n");
    EXPECT_EQ(r.status, exit_failed);
    EXPECT_NE(r.out.find("  failed: t.scenario:1: expect text Reply \"x\": found \"\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  failed: t.scenario:2: press Hidden: not possible: control 'Hidden' is disabled"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("FAILED"), std::string::npos);
}

TEST(scenario_runner, command_sequences_with_wildcards) {
    // A press of "Button" makes the probe send exactly one command, the "TP" that shows
    // "1/Button/press/" on "Event". The text ends in a slash because the value of a press is
    // empty. The four runs hold this one command against the exact line, a wildcard, an empty list
    // and a wrong line.
    EXPECT_EQ(run("press Button\nexpect commands\n \"TP 'text=1/Button/press/' '1' 'Event'\"\nend\n").status,
              exit_passed);
    EXPECT_EQ(run("press Button\nexpect commands\n ...\nend\n").status, exit_passed);
    // An empty list is a claim of its own, that the step sent nothing, and not a check left blank.
    // One command was sent, so it fails.
    EXPECT_EQ(run("press Button\nexpect commands\nend\n").status, exit_failed);
    const run_outcome r = run("press Button\nexpect commands\n \"AS\"\nend\n");
    EXPECT_EQ(r.status, exit_failed);
    // The difference lists the expected line with a minus and the sent one with a plus, so a
    // reader sees both sides without playing the run again.
    EXPECT_NE(r.out.find("   FAIL t.scenario:2: expect commands: the last step sent 1 command(s); expected (-) against "
                         "sent (+):\n"
                         "          - \"AS\"\n"
                         "          + \"TP 'text=1/Button/press/' '1' 'Event'\"\n"),
              std::string::npos)
        << r.out;
}

TEST(scenario_runner, menus_and_alarm_states_from_outside) {
    // The probe shows panel, control, command name and value, so the menu choice arrives as
    // command "alarm" with value "ack", and setting the alarm as command "value" with value 5. The
    // last event goes the other way: there the script itself sends the alarm action "ack".
    const run_outcome r = run("choose Menu ack\nexpect text Event 1/Menu/alarm/ack\n"
                              "set Alarm 5\nexpect value Alarm 5\nexpect text Event 1/Alarm/value/5\n"
                              "event send \"cmd=TP 'alarm=ack' '1' 'Alarm'\"\nexpect alarm Alarm ack\n");
    EXPECT_EQ(r.status, exit_passed) << r.out << r.err;
    EXPECT_NE(r.out.find("outside the panel: alarm 'Alarm' of panel '1' goes to state 5"), std::string::npos) << r.out;
    // The final panel shows each alarm's state and its last action.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  control +type +.* selected +value +alarm\n"))) << r.out;
    // State and action are kept apart: the state stays 5 although the script sent "ack" after it
    // was set. Column widths are left open with " +", so that a longer name elsewhere in the table
    // does not break the check.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n  Alarm +alarm +yes +\"Door\" +5 +\"ack\"\n"))) << r.out;
    EXPECT_EQ(run("expect value Alarm 2\n").status, exit_failed);
}

TEST(scenario_runner, many_wildcards_do_not_stall_the_run) {
    // Backtracking would try every way to share the text among the stars, and the commands
    // among the "..." lines.
    std::string many_runs = "press Button\nexpect commands\n";
    for (int k = 0; k < 24; ++k) many_runs += "  ...\n";
    // The one command of the press is not this text, so no way of sharing commands among the 24
    // "..." lines can succeed. A match would end the search early; a mismatch makes a backtracking
    // search try them all.
    many_runs += "  \"not sent\"\nend\n";
    // The twelve stars need a "Z" at the end, while the sent command ends in a quote, so the
    // pattern fails too and "not-sent" holds. The second press gives the command list a step of
    // its own.
    const run_outcome r = run("press Button\nexpect not-sent like \"************Z\"\n" + many_runs);
    EXPECT_EQ(r.status, exit_failed) << r.out;
    EXPECT_NE(r.out.find("   ok   expect not-sent like \"************Z\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("          - \"not sent\"\n"), std::string::npos) << r.out;
}

TEST(scenario_runner, expectations_on_commands_see_their_step_among_steps_without_any) {
    // Quiet, so that only the record of the step reads the commands, and only for the steps
    // whose expectations need them.
    const struct {
        const char* scenario;
        // The third case separates the steps: its first expectation passes on the first press, but
        // "not-sent" must look at the last press, which did send a "TP", so the run fails. In the
        // fourth a note stands between, which does not act, so the command of the press is still
        // there to be matched.
        int status;
    } cases[] = {
        {"press Button\npress Button\nexpect sent like \"TP 'text=1/Button/*\"\n", exit_passed},
        {"press Button\nexpect sent like \"TP*\"\npress Button\npress Button\n"
         "expect commands\n  \"TP 'text=1/Button/press/' '1' 'Event'\"\nend\n",
         exit_passed},
        {"press Button\nexpect commands\n  ...\nend\npress Button\npress Button\nexpect not-sent like \"TP*\"\n",
         exit_failed},
        {"press Button\nexpect commands\n  ...\nend\nnote a note\nexpect sent like \"TP*\"\n", exit_passed},
    };
    for (const auto& c : cases) {
        // Without quiet the trace would read the commands of all steps anyway, and a step whose
        // commands were not recorded for its expectation could go unnoticed.
        const run_outcome r = run_with(c.scenario, [](run_settings& settings) { settings.quiet = true; });
        EXPECT_EQ(r.status, c.status) << c.scenario << "\n" << r.out << r.err;
    }
}

TEST(scenario_runner, a_breach_fails_the_run_and_warnings_only_when_strict) {
    // With this fault the probe calls CB_RELEASE twice on the same reply. strict keeps its default
    // false here, so the breach alone fails the run.
    const run_outcome breach = run("event send \"cmd=RN 7 0 1\"\n", "double_release");
    EXPECT_EQ(breach.status, exit_failed);
    EXPECT_NE(breach.out.find("!! BREACH: the script handed back the reply to 'RN 7 0 1' a second time"),
              std::string::npos)
        << breach.out;
    // "RN 7" lacks the arguments that the other calls give, which brings a warning and no breach.
    // The same text passes here and fails in the next line, where strict is the sole difference.
    EXPECT_EQ(run("event send \"cmd=RN 7\"\n").status, exit_passed);
    EXPECT_EQ(run("event send \"cmd=RN 7\"\n", "none", true).status, exit_failed);
}

TEST(scenario_runner, names_that_do_not_exist_make_the_run_unusable) {
    const struct {
        const char* text;
        // A fragment looked for in the error stream, not in the trace. Where it ends in a newline
        // it also pins the end of the message: for "route 7 1 0" nothing may follow "(1 to 3)", so
        // the valid source 1 is not blamed along with destination 0. Rows, sources and
        // destinations count from 1, hence 0 is refused just as a number past the end is.
        const char* message;
    } cases[] = {
        {"press Nope", "t.scenario:1: panel '1' has no control 'Nope'"},
        {"pick List P9", "t.scenario:1: list 'List' has no row 'P9'"},
        {"pick List 9", "t.scenario:1: list 'List' has no row 9 (it has 3)"},
        {"toggle Button", "t.scenario:1: control 'Button' is a button; 'toggle' works on a toggle"},
        {"route \"No Router\" 1 1", "t.scenario:1: the facility has no router 'No Router'"},
        {"route 7 S9 1", "t.scenario:1: router 'Probe Router' has no source named 'S9'"},
        // Only the part that does not exist is named.
        {"route 7 1 0", "t.scenario:1: router 'Probe Router' has no destination 0 (1 to 3)\n"},
        {"route 7 0 D1", "t.scenario:1: router 'Probe Router' has no source 0 (1 to 4)\n"},
        {"route 7 S1 4", "t.scenario:1: router 'Probe Router' has no destination 4 (1 to 3)\n"},
        {"pick List 0", "t.scenario:1: list 'List' has no row 0 (it has 3)"},
        {"expect selected List 4", "t.scenario:1: list 'List' has no row 4 (it has 3)"},
        {"pick Button 1", "t.scenario:1: control 'Button' is a button, not a list"},
        {"expect crosspoint 7 9 none", "t.scenario:1: router 'Probe Router' has no destination 9"},
        {"expect answer none", "t.scenario:1: 'expect answer' needs a 'query' before it"},
        {"choose Menu 7", "t.scenario:1: menu 'Menu' has no entry '7' (it has 'ack', '2')"},
        {"choose Button ack", "t.scenario:1: control 'Button' is a button; 'choose' works on a menu"},
        {"set Reply 1", "t.scenario:1: control 'Reply' is a label, not an alarm: it has no value"},
        {"expect value Reply 0", "t.scenario:1: control 'Reply' is a label and has no value"},
        {"panel 2\nexpect text Other \"\"", "t.scenario:2: panel '2' is not loaded"},
        {"event send \"cmd=PI '1' 'missing.vrix_ui'\"", "missing.vrix_ui: the panel layout file does not exist"},
    };
    for (const auto& c : cases) {
        const run_outcome r = run(c.text);
        // A wrong name is a mistake in the scenario and says nothing about the script, so it has a
        // status apart from exit_failed.
        EXPECT_EQ(r.status, exit_unusable) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
    }
}

TEST(scenario_runner, the_summary_counts_expectations_and_actions_that_were_not_possible_apart) {
    const struct {
        const char* text;
        // In the second case "enabled Button" holds and the other four expectations do not, which
        // gives 5 and 4; the refused press is counted as an action and leaves both numbers alone.
        // The third case shows that the part about actions is left out when there are none.
        const char* summary;
    } cases[] = {
        {"press Hidden\n", "Summary: 0 expectation(s), 0 failed; 1 action(s) not possible; 0 warning(s);"},
        {"expect enabled Button\nexpect enabled Hidden\nexpect text Event \"x\"\nexpect disabled Button\n"
         "expect selected List 1\npress Hidden\n",
         "Summary: 5 expectation(s), 4 failed; 1 action(s) not possible; 0 warning(s);"},
        {"expect enabled Button\n", "Summary: 1 expectation(s), 0 failed; 0 warning(s);"},
    };
    for (const auto& c : cases) {
        const run_outcome r = run(c.text);
        EXPECT_TRUE(has(r.out, c.summary)) << c.text << "\n" << r.out;
    }
}

TEST(scenario_runner, a_wait_that_needs_more_ticks_than_one_wait_delivers_fails_and_stops_the_run) {
    // Timer 1 ticks every millisecond, so a wait of 1000 ms needs 1000 ticks. The limit of 100 is
    // reached at 100 ms, and the clock stays there.
    const run_outcome r = run_with("event send \"cmd=ET 1 1\"\nwait 1s\nexpect text Tick \"tick 1\"\npress Button\n",
                                   [](run_settings& settings) { settings.max_ticks_per_wait = 100; });
    EXPECT_EQ(r.status, exit_failed);
    EXPECT_TRUE(has(r.out, "   FAIL t.scenario:2: wait 1s: not possible: the timers ticked 100 times, the most one "
                           "wait delivers (--max-ticks), and more were due; the clock stands at 100 ms of 1000\n"
                           "-- the run stops here: the steps after this wait are not played\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "press Button")) << r.out;
    // The expectation after the wait is not counted because it was not played; the one impossible
    // action is the wait itself.
    EXPECT_TRUE(has(r.out, "Summary: 0 expectation(s), 0 failed; 1 action(s) not possible;")) << r.out;
    // Exactly as many ticks as the limit is no fault.
    EXPECT_EQ(run_with("event send \"cmd=ET 1 10\"\nwait 1s\n",
                       [](run_settings& settings) { settings.max_ticks_per_wait = 100; })
                  .status,
              exit_passed);
}

TEST(scenario_runner, the_final_table_shows_the_crosspoints_that_changed_by_name) {
    // The table compares the state before the run with the state after it, not the single routes:
    // D3 goes to S3 and then to S1, and has one row from none to S1.
    const run_outcome changed = run("route \"Probe Router\" S4 D2\nroute 7 S3 D3\nroute 7 S1 D3\nroute 7 S2 D1\n");
    EXPECT_TRUE(has(changed.out, "Crosspoints changed during the run:\n"
                                 "  Router 7 \"Probe Router\"\n"
                                 "    destination  before  after\n"
                                 "    -----------  ------  -----\n"
                                 "    2 D2         none    4 S4\n"
                                 "    3 D3         none    1 S1\n"
                                 "\nSummary:"))
        << changed.out;  // D1 was routed S2 again: no change
    EXPECT_TRUE(has(run("press Button\n").out, "Crosspoints changed during the run: none\n"));
}

TEST(scenario_runner, quiet_runs_print_failures_and_the_summary_but_no_trace_or_table) {
    const run_outcome r = run_with("press Button\nexpect text Event \"x\"\nshow\n",
                                   [](run_settings& settings) { settings.quiet = true; });
    EXPECT_EQ(r.status, exit_failed);
    EXPECT_TRUE(has(r.out, "   FAIL t.scenario:2: expect text Event \"x\"")) << r.out;
    EXPECT_TRUE(has(r.out, "Summary: 1 expectation(s), 1 failed;")) << r.out;
    // One fragment for each kind of output that quiet holds back: the final table, the
    // crosspoints, the trace of commands, and the panel that "show" would print even in the middle
    // of the run.
    for (const char* absent : {"Final panel", "Crosspoints changed", "   > TP", "Panel 1"}) {
        EXPECT_FALSE(has(r.out, absent)) << absent << "\n" << r.out;
    }
}

TEST(scenario_runner, expectations_check_the_last_step_that_acted_whatever_notes_and_tables_come_between) {
    EXPECT_EQ(run("press Button\nnote between\nshow\nexpect sent like \"TP 'text=1/Button/*\"\n"
                  "expect commands\n  \"TP 'text=1/Button/press/' '1' 'Event'\"\nend\n"
                  "expect not-sent \"AS\"\n")
                  .status,
              exit_passed);
    // A step that sent nothing leaves nothing from the one before.
    EXPECT_EQ(run("press Button\nwait 1s\nexpect not-sent like \"TP*\"\nexpect commands\nend\n").status, exit_passed);
    // No timer is running, so the wait sends nothing. It still counts as a step that acted, and
    // the "TP" of the press before it can no longer be matched.
    EXPECT_EQ(run("press Button\nwait 1s\nexpect sent like \"TP*\"\n").status, exit_failed);
    // Warnings of the last step, by a fragment, and all warnings so far by count.
    EXPECT_EQ(run("event send \"cmd=RN 7\"\nexpect warning \"malformed command\"\nexpect warnings 1\n"
                  "press Button\nexpect warnings 1\n")
                  .status,
              exit_passed);
    // The warning belongs to the event step, and the press after it is now the last one. "expect
    // warnings" would still count 1 here, since it looks at the whole run.
    EXPECT_EQ(run("event send \"cmd=RN 7\"\npress Button\nexpect warning \"malformed\"\n").status, exit_failed);
}

TEST(scenario_runner, unusable_files_and_libraries) {
    const scenario_file s = parse_scenario("show\n", "t.scenario", PROBE_DATA_DIR);
    run_settings settings;
    settings.library = vrix_host::testing::probe_script("none");
    // The library is a working one, so the facility file is the sole cause of the refusal.
    settings.facility = vrix_host::testing::probe_data("bad_facility.json");
    settings.layout_dir = PROBE_DATA_DIR;
    std::ostringstream out, err;
    EXPECT_EQ(run_scenario(s, settings, out, err), exit_unusable);
    EXPECT_NE(err.str().find("bad_facility.json:6: expected the number of device \"Broken\""), std::string::npos)
        << err.str();

    // The good facility goes back in before the library is changed; otherwise the second run could
    // stop at the facility again and prove nothing about the library.
    settings.facility = vrix_host::testing::probe_data("probe_facility.json");
    settings.library = std::string(PROBE_SCRIPT_DIR) + "/libno_export_script.so";
    // Fresh streams, so that the message of the first run cannot be mistaken for one of the
    // second.
    std::ostringstream out2, err2;
    EXPECT_EQ(run_scenario(s, settings, out2, err2), exit_unusable);
    EXPECT_NE(err2.str().find("does not export load_vrix_client_script"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace vrix_host::scenario
