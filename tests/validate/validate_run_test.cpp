// Whole runs of "vrix_host validate": the J8 and the alarm overview panels pass every check; each misbehaving probe
// script is caught by the check named for its fault, with its status and message, while the
// rest of the run goes on; a failure's replay command reproduces it; bad input is status 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "validate/checks.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace vrix_host::validate {
namespace {

// Runs the validator program as a user would, through a shell, and judges it by exit status,
// printed output and JSON report. Every run goes through shell(), which gathers these three into a
// `run`; validate_probe() adds the options that suit the probe libraries. Status 0 stands for a
// run without failures, 1 for one with failed, crashed or timed-out checks, and 2 for input it
// cannot work with. Runs write their files into one shared directory under a tag, so two runs that
// may overlap need different tags.
std::string probe(const std::string& fault) { return std::string(PROBE_SCRIPT_DIR) + "/libprobe_script_" + fault + ".so"; }

// Wraps a word in single quotes for the shell. An apostrophe inside closes the quotes, follows
// escaped and opens them again: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that cannot be opened reads as empty, which shell() relies on when a run wrote no report.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct run {
    // Stays -1 unless the shell ended by a normal exit, so it cannot be mistaken for one of the
    // validator's own statuses.
    int status = -1;
    std::string output;  // standard output and error together
    // Stays null when the run wrote no report; tests ask contains("checks") before they look
    // inside.
    nlohmann::json report;

    // Finds a check's entry by name, or gives nullptr when there is no report or no such entry.
    // The pointer leads into `report`, so it is good only as long as this run is.
    const nlohmann::json* check(const std::string& name) const {
        if (!report.contains("checks")) return nullptr;
        for (const nlohmann::json& c : report["checks"]) {
            if (c["name"] == name) return &c;
        }
        return nullptr;
    }
};

// Runs `command` (a shell command line) with "--json FILE" added; `tag` names its files.
run shell(const std::string& command, const std::string& tag) {
    const std::string base = std::string(VALIDATE_WORK_DIR) + "/" + tag;
    const std::string json = base + ".json";
    const std::string output = base + ".out";
    // A report left from an earlier run under the same tag would otherwise be read as this one's
    // if the command writes none.
    std::remove(json.c_str());
    // The options are added at the end, so `command` must be a complete command line that can take
    // more arguments. Standard output is redirected first and standard error then joined to it,
    // which puts both in one file. The call returns when the command has ended, so the files can
    // be read right after it.
    const int raw = std::system((command + " --json " + quoted(json) + " >" + quoted(output) + " 2>&1").c_str());
    run r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.output = read_file(output);
    const std::string text = read_file(json);
    // Runs that stop at bad input may leave no report. A report that is there but is not valid
    // JSON makes parse throw and fails the test.
    if (!text.empty()) r.report = nlohmann::json::parse(text);
    return r;
}

// "vrix_host validate LIBRARY ..." on the probe's facility and the validator's probe layout,
// with a short stream and watchdog, two checks at a time.
run validate_probe(const std::string& library, const std::string& tag, const std::string& more = "") {
    // `more` comes last, behind the fixed options. The one-second timeout given here is also the
    // "within 1 s" that the hanging probe's message is compared with.
    return shell(std::string(VRIX_HOST) + " validate " + quoted(library) + " --layout-dir " + quoted(VALIDATE_DATA_DIR) +
                     " --facility " + quoted(PROBE_FACILITY) + " --events 200 --timeout-s 1 -j 2 " + more,
                 tag);
}

// Every check passed; the cost of a notification depends on the machine: a warning at most,
// never a failure.
void expect_every_check_passed(const run& r) {
    EXPECT_EQ(r.status, 0) << r.output;
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(r.report.contains("checks")) << r.output;
    // Compared with the table of checks in the code, so a check that dropped out of the report is
    // noticed even if all the others passed.
    EXPECT_EQ(r.report["checks"].size(), all_checks().size());
    for (const nlohmann::json& c : r.report["checks"]) {
        const std::string status = c["status"];
        if (c["name"] == "notification-cost") {
            EXPECT_TRUE(status == "passed" || status == "warning") << c.dump();
        } else {
            EXPECT_EQ(status, "passed") << c.dump();
        }
    }
    // Failed, crashed, timed-out and skipped must all be 0; warnings are not part of this text, as
    // the cost check may give one.
    EXPECT_NE(r.output.find("0 failed, 0 crashed, 0 timed-out, 0 skipped"), std::string::npos) << r.output;
    EXPECT_EQ(r.report["exit_status"], 0);
}

TEST(validate_run, the_j8_panel_passes_every_check) {
    expect_every_check_passed(shell(std::string(VRIX_HOST) + " validate " + quoted(J8_XY_LIBRARY) + " --events 500 -j 2", "j8"));
}

#if defined(ALARM_OVERVIEW_LIBRARY)
// A panel of other controls: alarms whose states the facility sets, a menu, the alarm relay on.
TEST(validate_run, the_alarm_overview_panel_passes_every_check) {
    const run r = shell(std::string(VRIX_HOST) + " validate " + quoted(ALARM_OVERVIEW_LIBRARY) + " --facility " +
                            quoted(ALARM_FACILITY) + " --events 500 -j 2",
                        "alarm_overview");
    expect_every_check_passed(r);
    // The operator stream chose the menu's entries and changed the alarms' states from
    // outside, beside pressing the buttons; the relay answered with its commands.
    const run stream = shell(std::string(VRIX_HOST) + " validate " + quoted(ALARM_OVERVIEW_LIBRARY) + " --facility " +
                                 quoted(ALARM_FACILITY) + " --events 200 --in-process random-operator-stream",
                             "alarm_overview_stream");
    EXPECT_EQ(stream.status, 0) << stream.output;
    // Fragments of the trace, one for each kind of event wanted. They depend on the seed and the
    // number of events: with far fewer events some kind might not be drawn.
    for (const char* part : {": choose '", "' of 1/ActionAll\n", ": outside the panel, alarm 1/alm_", ": press 1/AckAll\n",
                             "<< control event 1/ActionAll alarm=", "> XI '1' 'alm_'"}) {
        EXPECT_NE(stream.output.find(part), std::string::npos) << part;
    }
}
#endif

struct caught_case {
    const char* script;  // the probe's fault, or a library path
    const char* check;   // the check named for it
    const char* status;
    const char* message;  // a part of the check's message
};

// GoogleTest finds this function by its name and uses it to show the parameter of a failed case,
// here by its script.
void PrintTo(const caught_case& c, std::ostream* out) { *out << c.script; }

class caught : public ::testing::TestWithParam<caught_case> {};

// Checks that no script fault of these probes concerns: they must come through every run.
const char* const bystanders[] = {"load-time", "startup-commands", "determinism", "notification-cost"};

TEST_P(caught, by_the_check_named_for_its_fault_and_the_run_goes_on) {
    const caught_case& c = GetParam();
    // A slash tells a library's path from the bare name of a fault: "throws" is turned into the
    // path of its probe, while a path is used as it stands.
    const std::string library = std::string(c.script).find('/') == std::string::npos ? probe(c.script) : c.script;
    // The check's name alone would not do as a tag, since hold_reply and leak_reply share one
    // check; the hash of the script keeps their files apart.
    const run r = validate_probe(library, std::string("caught_") + c.check + "_" + std::to_string(std::hash<std::string>{}(c.script)));
    // A crash or a hang of the script also ends in status 1: the validator itself has to survive
    // it and report.
    EXPECT_EQ(r.status, 1) << r.output;
    ASSERT_TRUE(r.report.contains("checks")) << r.output;
    EXPECT_EQ(r.report["checks"].size(), all_checks().size()) << "every check is reported";
    const nlohmann::json* found = r.check(c.check);
    // Has to stop the test here, as the pointer is used in the lines below.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)["status"], c.status) << found->dump(2);
    // Only a part is looked for, so the expected texts can leave out what varies, such as the
    // address in front of ", which the host never gave it".
    EXPECT_NE((*found)["message"].get<std::string>().find(c.message), std::string::npos) << found->dump(2);
    EXPECT_NE((*found)["replay"].get<std::string>().find("--include '^" + std::string(c.check) + "$'"), std::string::npos);
    for (const char* name : bystanders) {
        const nlohmann::json* other = r.check(name);
        ASSERT_NE(other, nullptr);
        const std::string status = (*other)["status"];
        // A skipped check is accepted too, because some of these libraries yield no script to run
        // it on.
        EXPECT_TRUE(status == "passed" || status == "warning" || status == "skipped") << other->dump(2);
    }
}

// One row for each fault, with the check that has to catch it. Most end as "failed"; the crash and
// the hang have statuses of their own. The messages name the step as well as the fault, such as
// "press 1/Read", so they also depend on the controls in the probe's layout.
INSTANTIATE_TEST_SUITE_P(
    probes, caught,
    ::testing::Values(
        caught_case{"double_release", "second-hand-back", "failed",
                    "press 1/Read: the script handed back the reply to 'RN 7 0 1' a second time (during control event "
                    "1/Read press, after 'RN 7 0 1')"},
        caught_case{"foreign_release", "foreign-hand-back", "failed",
                    ", which the host never gave it (during control event 1/Read press, after 'RN 7 0 1')"},
        caught_case{"release_kept", "kept-reply-hand-back", "failed",
                    "load: the script handed back the reply to 'PI '1' '" VALIDATE_DATA_DIR
                    "/probe.vrix_ui'', a text the host keeps"},
        caught_case{"hold_reply", "replies-held-at-unload", "failed",
                    "unload: the script still held the reply to 'RN 7 0 1' (given during control event 1/Read press) "
                    "when it was unloaded"},
        caught_case{"leak_reply", "replies-held-at-unload", "failed",
                    "unload: the script still held the reply to 'RN 7 0 1' (given during control event 1/Read press)"},
        caught_case{"after_close", "command-after-close", "failed",
                    "unload: the script sent 'CD '1' 'Button'' after 'AS' (during unload)"},
        caught_case{"no_close", "close-on-destroy", "failed",
                    "unload at once: the script did not send 'AS' when it was destroyed"},
        caught_case{"empty_answer", "query-answers", "failed",
                    "host query 'return.all': the script answered host query 'return.all' with a buffer holding the empty "
                    "text; an empty answer is null"},
        caught_case{"answer_is_query", "query-answers", "failed",
                    "the script answered host query 'return.all' with the host's own query text"},
        caught_case{"throws", "exceptions", "failed",
                    "press 1/boom: an exception left the script's callback (boom) (during control event 1/boom press)"},
        caught_case{"throw_at_start", "exceptions", "failed",
                    "load: an exception left load_vrix_client_script: the probe gives up its start"},
        caught_case{"null_script", "entry-function", "failed",
                    "load_vrix_client_script returned null: the library made no script"},
        caught_case{"crash_on_tick", "timer-ticks", "crashed",
                    "the script crashed (SIGSEGV) during the timer tick of timer 0 at 0 ms, timer-ticks, step 2: a tick "
                    "of timer 0"},
        caught_case{"hang_on_query", "host-queries", "timed-out",
                    "the script hung (no return within 1 s) during the host query '' at 0 ms"},
        caught_case{PROBE_SCRIPT_DIR "/libno_export_script.so", "exports", "failed",
                    "the library does not export load_vrix_client_script"}),
    [](const ::testing::TestParamInfo<caught_case>& info) {
        std::string name = info.param.check;
        // GoogleTest allows only letters, digits and underscores in these names, so hyphens are
        // replaced. The index keeps two rows for the same check apart, as in
        // replies_held_at_unload_3 and replies_held_at_unload_4.
        for (char& ch : name) ch = ch == '-' ? '_' : ch;
        return name + "_" + std::to_string(info.index);
    });

TEST(validate_run, a_failure_s_replay_command_reproduces_it) {
    const run first = validate_probe(probe("double_release"), "replay_first");
    // One check made for this fault and one that meets it in a random stream, where the replay has
    // to repeat the same events to fail the same way.
    for (const char* name : {"second-hand-back", "random-operator-stream"}) {
        const nlohmann::json* failed = first.check(name);
        ASSERT_NE(failed, nullptr) << first.output;
        ASSERT_EQ((*failed)["status"], "failed") << failed->dump(2);
        // The command is run just as the report gives it, with nothing added but the report and
        // output files; settings such as the layout directory have to be in it already.
        const run again = shell((*failed)["replay"].get<std::string>(), std::string("replay_") + name);
        EXPECT_EQ(again.status, 1) << again.output;
        ASSERT_TRUE(again.report.contains("checks")) << again.output;
        ASSERT_EQ(again.report["checks"].size(), 1u) << "the replay runs that check alone";
        EXPECT_EQ(again.report["checks"][0]["status"], "failed");
        // The same message, and not merely another failure, is what makes it a reproduction.
        EXPECT_EQ(again.report["checks"][0]["message"], (*failed)["message"]);
    }
    // The stream's failure names its seed and the event it happened at.
    EXPECT_NE((*first.check("random-operator-stream"))["message"].get<std::string>().find("seed 1, event "),
              std::string::npos);
}

TEST(validate_run, in_process_runs_one_check_with_its_trace_for_a_debugger) {
    // The command is spelled out because validate_probe would add the number of events, the
    // timeout and the parallel jobs, which this run does without.
    const run r = shell(std::string(VRIX_HOST) + " validate " + quoted(probe("double_release")) + " --layout-dir " +
                            quoted(VALIDATE_DATA_DIR) + " --facility " + quoted(PROBE_FACILITY) +
                            " --in-process second-hand-back",
                        "in_process");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("RN 7 0 1"), std::string::npos) << "the exchange trace is printed";
    EXPECT_NE(r.output.find("failed     second-hand-back"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("0 passed, 1 failed"), std::string::npos) << r.output;
    // The report is written in this mode too, holding the one check that ran.
    ASSERT_EQ(r.report["checks"].size(), 1u);
    EXPECT_EQ(r.report["checks"][0]["status"], "failed");
}

TEST(validate_run, only_failed_leaves_out_every_check_that_did_not_fail) {
    const run r = validate_probe(probe("no_close"), "only_failed", "--only-failed");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("failed     close-on-destroy"), std::string::npos) << r.output;
    // The spaces belong to the column of a check's own line. The closing summary also says
    // "passed", but with a comma behind it, so it does not match.
    EXPECT_EQ(r.output.find("passed     "), std::string::npos) << r.output;
    // The JSON report still has every check.
    EXPECT_EQ(r.report["checks"].size(), all_checks().size());
}

TEST(validate_run, the_list_names_every_check) {
    const run r = shell(std::string(VRIX_HOST) + " validate --list", "list");
    EXPECT_EQ(r.status, 0);
    for (const check_definition& check : all_checks()) {
        // The space after the name keeps a check from being found merely as the beginning of a
        // longer name.
        EXPECT_NE(r.output.find(std::string(check.name) + " "), std::string::npos) << check.name;
    }
}

TEST(validate_run, unusable_input_is_status_2_with_what_was_wrong) {
    const std::string host = std::string(VRIX_HOST) + " validate ";
    // Usable files for the rows that test something else, so that the one bad argument is what
    // stops the run.
    const std::string probe_files =
        " --layout-dir " + quoted(VALIDATE_DATA_DIR) + " --facility " + quoted(PROBE_FACILITY);
    // Each row spoils one thing: the library, the layout directory, the facility, the choice of
    // checks or a number, and in the last row the library is left out altogether. The broken
    // layout has to be reported with file and line, as in "probe.vrix_ui:7".
    const struct {
        std::string command;
        const char* says;
    } cases[] = {
        {host + "/does/not/exist.so", "the library /does/not/exist.so does not exist"},
        {host + quoted(VALIDATE_DATA_DIR), "is a directory"},
        {host + quoted(VALIDATE_DATA_DIR "/probe.vrix_ui") + probe_files, "does not load"},
        {host + quoted(probe("none")) + " --layout-dir " + quoted(BROKEN_LAYOUT_DIR) + " --facility " +
             quoted(PROBE_FACILITY),
         "probe.vrix_ui:7: expected the type of control \"Reply\""},
        {host + quoted(probe("none")) + " --layout-dir /does/not/exist", "is not a directory"},
        {host + quoted(probe("none")) + " --facility " + quoted(VALIDATE_DATA_DIR "/probe.vrix_ui"), "probe.vrix_ui"},
        {host + quoted(probe("none")) + probe_files + " --include '['", "is not a regular expression"},
        {host + quoted(probe("none")) + probe_files + " --include nothing-is-called-this", "leave no check to run"},
        {host + quoted(probe("none")) + probe_files + " --in-process no-such-check", "there is no check no-such-check"},
        {host + quoted(probe("none")) + probe_files + " --events 0", "take a number of 1 or more"},
        {host, "LIBRARY is required"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Numbered tags keep each command's output in a file of its own, to be looked at after a
        // failure.
        const run r = shell(c.command, "unusable_" + std::to_string(n++));
        // Status 2 sets input that cannot be used apart from status 1, where checks ran and found
        // something.
        EXPECT_EQ(r.status, 2) << c.command << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.command << "\n" << r.output;
    }
}

}  // namespace
}  // namespace vrix_host::validate
