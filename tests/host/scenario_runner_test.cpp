// Scenario runs against the probe script: what the reader sees and the exit status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host_test_support.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"

namespace vrix_host::scenario {
namespace {

struct run_outcome {
    int status;
    std::string out;
    std::string err;
};

run_outcome run(const std::string& text, const std::string& fault = "none", bool strict = false) {
    const scenario_file s = parse_scenario(text, "t.scenario", PROBE_DATA_DIR);
    run_settings settings;
    settings.library = vrix_host::testing::probe_script(fault);
    settings.facility = vrix_host::testing::probe_data("probe_facility.json");
    settings.layout_dir = PROBE_DATA_DIR;
    settings.strict = strict;
    std::ostringstream out, err;
    const int status = run_scenario(s, settings, out, err);
    return {status, out.str(), err.str()};
}

TEST(scenario_runner, a_passing_run_prints_trace_table_and_summary) {
    const run_outcome r = run("event send \"cmd=RN 7 0 2\"\nexpect text Reply S2\n");
    EXPECT_EQ(r.status, exit_passed) << r.out << r.err;
    EXPECT_NE(r.out.find("== t.scenario:1: event send \"cmd=RN 7 0 2\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   > RN 7 0 2   => \"S2\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   ok   expect text Reply S2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Final panel:\nPanel 1 \"Probe\" from probe.vrix_ui, shown"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Reply    label   yes      \"S2\""), std::string::npos) << r.out;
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
    EXPECT_EQ(run("press Button\nexpect commands\n \"TP 'text=1/Button/press/' '1' 'Event'\"\nend\n").status,
              exit_passed);
    EXPECT_EQ(run("press Button\nexpect commands\n ...\nend\n").status, exit_passed);
    EXPECT_EQ(run("press Button\nexpect commands\nend\n").status, exit_failed);
    const run_outcome r = run("press Button\nexpect commands\n \"AS\"\nend\n");
    EXPECT_EQ(r.status, exit_failed);
    EXPECT_NE(r.out.find("   FAIL t.scenario:2: expect commands: the last step sent 1 command(s); expected (-) against "
                         "sent (+):\n"
                         "          - \"AS\"\n"
                         "          + \"TP 'text=1/Button/press/' '1' 'Event'\"\n"),
              std::string::npos)
        << r.out;
}

TEST(scenario_runner, many_wildcards_do_not_stall_the_run) {
    // Backtracking would try every way to share the text among the stars, and the commands
    // among the "..." lines.
    std::string many_runs = "press Button\nexpect commands\n";
    for (int k = 0; k < 24; ++k) many_runs += "  ...\n";
    many_runs += "  \"not sent\"\nend\n";
    const run_outcome r = run("press Button\nexpect not-sent like \"************Z\"\n" + many_runs);
    EXPECT_EQ(r.status, exit_failed) << r.out;
    EXPECT_NE(r.out.find("   ok   expect not-sent like \"************Z\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("          - \"not sent\"\n"), std::string::npos) << r.out;
}

TEST(scenario_runner, a_breach_fails_the_run_and_warnings_only_when_strict) {
    const run_outcome breach = run("event send \"cmd=RN 7 0 1\"\n", "double_release");
    EXPECT_EQ(breach.status, exit_failed);
    EXPECT_NE(breach.out.find("!! BREACH: the script handed back the reply to 'RN 7 0 1' a second time"),
              std::string::npos)
        << breach.out;
    EXPECT_EQ(run("event send \"cmd=RN 7\"\n").status, exit_passed);
    EXPECT_EQ(run("event send \"cmd=RN 7\"\n", "none", true).status, exit_failed);
}

TEST(scenario_runner, names_that_do_not_exist_make_the_run_unusable) {
    const struct {
        const char* text;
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
        {"panel 2\nexpect text Other \"\"", "t.scenario:2: panel '2' is not loaded"},
        {"event send \"cmd=PI '1' 'missing.vrix_ui'\"", "missing.vrix_ui: the panel layout file does not exist"},
    };
    for (const auto& c : cases) {
        const run_outcome r = run(c.text);
        EXPECT_EQ(r.status, exit_unusable) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
    }
}

TEST(scenario_runner, unusable_files_and_libraries) {
    const scenario_file s = parse_scenario("show\n", "t.scenario", PROBE_DATA_DIR);
    run_settings settings;
    settings.library = vrix_host::testing::probe_script("none");
    settings.facility = vrix_host::testing::probe_data("bad_facility.json");
    settings.layout_dir = PROBE_DATA_DIR;
    std::ostringstream out, err;
    EXPECT_EQ(run_scenario(s, settings, out, err), exit_unusable);
    EXPECT_NE(err.str().find("bad_facility.json:6: expected the number of device \"Broken\""), std::string::npos)
        << err.str();

    settings.facility = vrix_host::testing::probe_data("probe_facility.json");
    settings.library = std::string(PROBE_SCRIPT_DIR) + "/libno_export_script.so";
    std::ostringstream out2, err2;
    EXPECT_EQ(run_scenario(s, settings, out2, err2), exit_unusable);
    EXPECT_NE(err2.str().find("does not export load_vrix_client_script"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace vrix_host::scenario
