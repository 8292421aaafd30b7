// Scenario runs under the supervisor, against scripts that crash and hang: the report, the
// trace written up to the script's last command (standard output and the JSON trace, both to
// files), the summary line, the JSON summary record and exit status 1.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host_test_support.h"
#include "scenario/scenario_parser.h"
#include "scenario/supervised_run.h"
#include "temp_file.h"

namespace vrix_host::scenario {
namespace {

using namespace std::chrono_literals;
using supervisor::testing::temp_file;

// Plays scenarios through run_supervised against probe libraries that crash or hang at a chosen
// point, and checks that the report, the trace and the JSON records survive the script.
// run_supervised_probe hands the supervisor two temporary files for the trace and the JSON, reads
// them back once the run is over and returns everything as one outcome. The tests then compare the
// same event as told in the trace, in the error stream and in the summary record.
struct supervised_outcome {
    int status;
    std::string out;
    std::string err;
    std::vector<nlohmann::json> json;
};

// The timeout is the time one call into the script may take before it counts as hung. The default
// of 10 seconds leaves room for scripts that do return; the test with hanging scripts passes a
// short one, as it has to sit the time out.
supervised_outcome run_supervised_probe(const std::string& text, const std::string& fault,
                                        std::chrono::milliseconds timeout = 10s) {
    const scenario_file s = parse_scenario(text, "t.scenario", PROBE_DATA_DIR);
    run_settings settings;
    settings.library = vrix_host::testing::probe_script(fault);
    settings.facility = vrix_host::testing::probe_data("probe_facility.json");
    settings.layout_dir = PROBE_DATA_DIR;
    // Files and not string streams, because a child process writes the trace: what it put into a
    // stream in its own memory would be lost with it.
    temp_file out, json;
    supervised_output output;
    output.out_fd = out.fd();
    output.json_fd = json.fd();
    output.call_timeout = timeout;
    std::ostringstream err;
    const int status = run_supervised(s, settings, output, err);
    // Read after run_supervised has returned, so the content has both the trace and the report
    // that follows it. The JSON list starts empty and is filled below.
    supervised_outcome result{status, out.content(), err.str(), {}};
    // One record stands on each line. parse throws on a line that is cut short, so a record left
    // half written by a crash fails the test.
    std::istringstream lines(json.content());
    std::string line;
    while (std::getline(lines, line)) result.json.push_back(nlohmann::json::parse(line));
    return result;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(supervised_run, a_run_that_ends_by_itself_is_as_without_the_supervisor) {
    const supervised_outcome r = run_supervised_probe("press Button\nexpect text Event \"1/Button/press/\"\n", "none");
    EXPECT_EQ(r.status, exit_passed) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "   > TP 'text=1/Button/press/' '1' 'Event'\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\nPASSED\n")) << r.out;
    ASSERT_FALSE(r.json.empty());
    EXPECT_EQ(r.json.back()["type"], "summary");
    EXPECT_EQ(r.json.back()["outcome"], "PASSED");
    EXPECT_EQ(r.json.back()["expectations"], 1);
    EXPECT_EQ(r.json.back()["exit_status"], 0);
    // Records are numbered from 1 without a gap, so the number of the last one equals the count of
    // lines.
    EXPECT_EQ(r.json.back()["seq"], r.json.size());
}

// Each misbehaving script: the scenario that provokes it, what the report says, and the last
// command the trace must show before it.
TEST(supervised_run, a_script_that_crashes_or_hangs_ends_the_run_with_a_report) {
    const struct {
        const char* fault;
        const char* scenario;
        const char* outcome;
        const char* mark;  // the report's line in the trace: the mark, then the message
        // The same sentence is expected in three places: behind the mark in the trace, behind
        // "vrix_host: " in the error stream, and as "problem" in the summary record.
        const char* message;
        // For the destructor case this is the heading of the step instead of a command: the probe
        // hangs before it sends "AS", so "unload" brings no command to look for.
        const char* last_command;
    } cases[] = {
        {"crash_on_tick", "expect text Tick \"\"\nevent send \"cmd=ET 1 1000\"\nwait 2s\nexpect text Tick \"x\"\n",
         "CRASHED", "!! CRASH: ",
         "the script crashed (SIGSEGV) during the timer tick of timer 1 at 1000 ms, t.scenario:3; the "
         "last command it sent: 'TP 'text=tick 1' '1' 'Tick''",
         "   > TP 'text=tick 1' '1' 'Tick'\n"},
        {"hang_in_entry", "press Button\n", "HUNG", "!! HANG: ",
         "the script hung (no return within 300 ms) during load_vrix_client_script at 0 ms; the last "
         "command it sent: 'PI '1' '" PROBE_DATA_DIR "/probe.vrix_ui''",
         "   > PI '1' '" PROBE_DATA_DIR "/probe.vrix_ui'   => \"OK\" (kept)\n"},
        {"hang_on_press", "expect text Event \"\"\npress Button\nexpect text Event \"x\"\n", "HUNG", "!! HANG: ",
         "the script hung (no return within 300 ms) during the control event 1/Button press at 0 ms, "
         "t.scenario:2; the last command it sent: 'TP 'text=1/Button/press/' '1' 'Event''",
         "   > TP 'text=1/Button/press/' '1' 'Event'\n"},
        {"hang_in_destructor", "expect text Event \"\"\nunload\n", "HUNG", "!! HANG: ",
         "the script hung (no return within 300 ms) during the script's destructor at 0 ms, t.scenario:2",
         "== unload "},
    };
    for (const auto& c : cases) {
        // The 300 ms must agree with "no return within 300 ms" in the messages above. The crash
        // case is not slowed by it, since its 2 seconds of waiting pass on the scenario's clock.
        const supervised_outcome r = run_supervised_probe(c.scenario, c.fault, 300ms);
        EXPECT_EQ(r.status, exit_failed) << c.fault;
        // The trace up to the script's last command, then the report.
        const std::size_t last = r.out.find(c.last_command);
        const std::size_t report = r.out.find(std::string(c.mark) + c.message + "\n");
        EXPECT_NE(last, std::string::npos) << c.fault << "\n" << r.out;
        EXPECT_NE(report, std::string::npos) << c.fault << "\n" << r.out;
        // Finding both texts is not enough: the command has to come first, which shows that the
        // trace was already written when the script was lost.
        EXPECT_LT(last, report) << c.fault;
        EXPECT_TRUE(has(r.out, "\nSummary: ")) << c.fault << "\n" << r.out;
        EXPECT_TRUE(r.out.ends_with("\nFAILED\n")) << c.fault << "\n" << r.out;
        EXPECT_TRUE(has(r.err, std::string("vrix_host: ") + c.message + "\n")) << c.fault << "\n" << r.err;
        // The JSON trace has the events up to the last command, then the summary record.
        ASSERT_GE(r.json.size(), 2u) << c.fault;
        // The size check above has to come first, since back() on an empty vector is undefined.
        // Two records are the least that can be right: one event and the summary.
        const nlohmann::json& summary = r.json.back();
        EXPECT_EQ(summary["type"], "summary") << c.fault;
        EXPECT_EQ(summary["outcome"], c.outcome) << c.fault;
        EXPECT_EQ(summary["exit_status"], exit_failed) << c.fault;
        EXPECT_EQ(summary["problem"], c.message) << c.fault;
        EXPECT_EQ(summary["seq"], r.json.size()) << c.fault << ": the numbering goes on from the child's";
    }
}

TEST(supervised_run, the_summary_after_a_crash_has_the_counts_so_far) {
    const supervised_outcome r = run_supervised_probe(
        "expect text Tick \"\"\nexpect text Tick \"no\"\npress Hidden\nevent send \"cmd=RN 7 0 1\"\n"
        "event send \"cmd=ET 1 10\"\nwait 1s\n",
        "crash_on_tick");
    EXPECT_EQ(r.status, exit_failed);
    EXPECT_TRUE(has(r.out, "\nSummary: 2 expectation(s), 1 failed; 1 action(s) not possible; 0 warning(s); 0 "
                           "protocol breach(es); replies: 1 given, 1 handed back, 0 null hand-back(s)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "  crashed: the script crashed (SIGSEGV) during the timer tick of timer 1 at 10 ms, t.scenario:6"))
        << r.out;
    const nlohmann::json& summary = r.json.back();
    EXPECT_EQ(summary["expectations"], 2);
    EXPECT_EQ(summary["failed"], 1);
    EXPECT_EQ(summary["refused"], 1);
    EXPECT_EQ(summary["replies_given"], 1);
    // The clock stands at the tick that crashed, 10 ms, and not at the end of the 1 second wait.
    EXPECT_EQ(summary["time_ms"], 10);
}

}  // namespace
}  // namespace vrix_host::scenario
