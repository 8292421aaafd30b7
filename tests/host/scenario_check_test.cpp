// vrix_host check: every name of a scenario resolved against the probe panel's layout and
// facility without a script, each one that does not named with its line, and the listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host_test_support.h"
#include "scenario/scenario_check.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"

namespace vrix_host::scenario {
namespace {

// Runs the scenario check inside the test process and compares its exit status and the texts it
// writes to two string streams. The helper check() parses the scenario text, points the settings
// at the probe files and hands the three results back together. The tests go from names that
// resolve, through names that do not and a panel id shared by two layout files, to unusable files
// and the listing. The expected texts spell out rows, devices and statesheets of the probe data,
// so a change there has to be followed here.
struct check_outcome {
    int status;
    std::string out;
    std::string err;
};

// Without a text there is no scenario at all, as the listing tests need; an empty string would
// still be parsed as one. Without layouts, the layout files are looked for in layout_dir, where a
// faulty one can be passed over; a file given in layouts must be usable.
check_outcome check(const std::optional<std::string>& text, bool list = false,
                    const std::string& layout_dir = PROBE_DATA_DIR, std::vector<std::filesystem::path> layouts = {}) {
    std::optional<scenario_file> s;
    // The name is a label for messages: the text comes from memory, and the expected problem lines
    // begin with it.
    if (text) s = parse_scenario(*text, "c.scenario", PROBE_DATA_DIR);
    check_settings settings;
    // Inside vrix_host the name testing finds vrix_host::testing, not GoogleTest's global
    // namespace of the same name.
    settings.facility = testing::probe_data("probe_facility.json");
    settings.layout_dir = layout_dir;
    settings.list = list;
    settings.layouts = std::move(layouts);
    std::ostringstream out, err;
    const int status = check_scenario(s, settings, out, err);
    return {status, out.str(), err.str()};
}

TEST(scenario_check, names_that_resolve) {
    // The text has 26 lines but 25 steps, because 'panel 2' is a directive that only changes the
    // panel of the line after it. The unquoted none and the empty statesheet stand for nothing
    // selected, routed or set, so they pass although no row, source or statesheet has such a name.
    const check_outcome r = check(
        "pick List P2\npick List 3\npick Fixed two\ndeselect List\npress Button\ntoggle Toggle\n"
        "event nowhere \"index=1\"\nroute \"Probe Router\" S4 D2\nroute 7 1 3\n"
        "expect text Reply \"\"\nexpect statesheet Button Lo\nexpect statesheet Button \"\"\n"
        "expect pixmap Toggle /images/off.png\nexpect enabled Button\nexpect selected List none\n"
        "expect selected Fixed one\nexpect crosspoint 7 D1 S2\nexpect crosspoint 7 3 none\n"
        "query hello\nexpect answer none\nchoose Menu ack\nset Alarm 4\nexpect value Alarm 4\n"
        "expect alarm Alarm \"\"\npanel 2\nexpect text Other \"\"\n");
    EXPECT_EQ(r.status, exit_passed) << r.out << r.err;
    // The whole output is compared, so one extra line about an unresolved name fails here, not
    // just a wrong count.
    EXPECT_EQ(r.out, "c.scenario: 25 step(s) checked against probe.vrix_ui and probe_facility.json: every name resolves\n");
    // The folder's other layout file is broken; the script does not name it, and it is passed over.
    EXPECT_NE(r.err.find("bad_layout.vrix_ui:9: control \"Same\" is listed twice\nvrix_host: passed over "),
              std::string::npos)
        << r.err;
}

TEST(scenario_check, each_name_that_does_not_resolve_is_named_with_its_line) {
    // All cases are joined into one scenario, so their order matters. The 'expect answer' case
    // relies on no 'query' standing before it, and 'panel 3' has to stay last, since later cases
    // would be looked up in panel 3 too.
    const struct {
        const char* line;
        const char* problem;
    } cases[] = {
        {"pick List P9", "list 'List' has no row 'P9'"},
        {"pick List 4", "list 'List' has no row 4 (it has 3)"},
        {"pick Button 1", "control 'Button' is a button, not a list"},
        {"deselect Nope", "panel '1' has no control 'Nope'"},
        {"press Toggle", "control 'Toggle' is a toggle; 'press' works on a button"},
        {"toggle Button", "control 'Button' is a button; 'toggle' works on a toggle"},
        {"route \"No Router\" 1 1", "the facility has no router 'No Router'"},
        {"route 8 1 1", "the facility has no router 8"},
        {"route 7 S5 D1", "router 'Probe Router' has no source named 'S5'"},
        {"route 7 1 0", "router 'Probe Router' has no destination 0 (1 to 3)"},
        {"expect text Nope \"\"", "panel '1' has no control 'Nope'"},
        {"expect statesheet Button Glow", "statesheet 'Glow' is not among the statesheets of panel '1' (expected of 'Button')"},
        {"expect pixmap Toggle /images/none.png", "image '/images/none.png' is not among the images of panel '1' (expected of 'Toggle')"},
        {"expect disabled Nope", "panel '1' has no control 'Nope'"},
        {"expect selected List P7", "list 'List' has no row 'P7'"},
        {"expect crosspoint 7 D9 none", "router 'Probe Router' has no destination named 'D9'"},
        {"expect crosspoint 7 D1 S9", "router 'Probe Router' has no source named 'S9'"},
        {"expect answer \"x\"", "'expect answer' needs a 'query' before it"},
        {"choose Menu 7", "menu 'Menu' has no entry '7' (it has 'ack', '2')"},
        {"choose Button ack", "control 'Button' is a button; 'choose' works on a menu"},
        {"set Reply 1", "control 'Reply' is a label, not an alarm: it has no value"},
        {"expect value Reply 0", "control 'Reply' is a label and has no value"},
        {"expect alarm Menu ack", "control 'Menu' is a menu and has no alarm"},
        {"panel 3\npress Button", "panel '3' is not in probe.vrix_ui"},
    };
    std::string text;
    std::string expected;
    int line = 1;
    for (const auto& c : cases) {
        text += std::string(c.line) + "\n";
        line += static_cast<int>(std::string(c.line).find('\n') != std::string::npos);
        expected += "c.scenario:" + std::to_string(line) + ": " + c.problem + "\n";
        ++line;
    }
    const check_outcome r = check(text);
    EXPECT_EQ(r.status, exit_unusable);
    // The number of cases serves as both counts: each case holds one step, the 'panel 3' line
    // being none, and gives one problem. A new case with two steps or two faults would need the
    // two counts kept apart. Problems are expected in the order of the lines, the summary last.
    EXPECT_EQ(r.out, expected + "c.scenario: " + std::to_string(std::size(cases)) +
                         " step(s) checked against probe.vrix_ui and probe_facility.json: " +
                         std::to_string(std::size(cases)) + " name(s) do not resolve\n");
}

TEST(scenario_check, a_panel_id_in_two_layout_files_is_taken_from_the_one_the_names_fit) {
    // Both files define a panel '1'. The order given here is also the order in which the messages
    // list the files.
    const std::vector<std::filesystem::path> both = {testing::probe_data("probe.vrix_ui"),
                                                     testing::probe_data("shared_panel/gauges.vrix_ui")};
    // Button appears in every case, so the other names decide: Reply and panel 2 lead to
    // probe.vrix_ui, Level to gauges.vrix_ui. In the last case Nope is left over in either file,
    // and taking gauges.vrix_ui leaves that one name unresolved.
    const struct {
        const char* scenario;
        const char* taken;
        const char* outcome;
    } cases[] = {
        {"press Button\nexpect text Reply \"\"\npanel 2\nexpect text Other \"\"\n", "probe.vrix_ui",
         "3 step(s) checked against probe.vrix_ui and probe_facility.json: every name resolves"},
        {"press Button\nexpect text Level \"\"\n", "gauges.vrix_ui",
         "2 step(s) checked against probe.vrix_ui, gauges.vrix_ui and probe_facility.json: every name resolves"},
        // A name that fits neither is named against the better fit.
        {"press Button\nexpect text Level \"\"\nexpect text Nope \"\"\n", "gauges.vrix_ui",
         "3 step(s) checked against probe.vrix_ui, gauges.vrix_ui and probe_facility.json: 1 name(s) do not resolve"},
    };
    for (const auto& c : cases) {
        const check_outcome r = check(std::string(c.scenario), false, PROBE_DATA_DIR, both);
        EXPECT_NE(r.out.find("c.scenario: panel '1' in more than one layout file (probe.vrix_ui, gauges.vrix_ui); "
                             "taken from " + std::string(c.taken)),
                  std::string::npos)
            << c.scenario << r.out;
        EXPECT_NE(r.out.find(c.outcome), std::string::npos) << c.scenario << r.out;
    }
    EXPECT_NE(check("expect text Nope \"\"\nexpect text Level \"\"\n", false, PROBE_DATA_DIR, both)
                  .out.find("c.scenario:1: panel '1' has no control 'Nope'\n"),
              std::string::npos);
    // The listing shows both files' panels.
    const check_outcome listed = check(std::nullopt, true, PROBE_DATA_DIR, both);
    EXPECT_NE(listed.out.find("Panel 1 \"Probe\" from probe.vrix_ui"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Panel 1 \"Gauges\" from gauges.vrix_ui"), std::string::npos) << listed.out;
}

TEST(scenario_check, files_it_cannot_use) {
    // PROBE_DATA_DIR is a string literal, so the folder is added by literals standing side by
    // side, without a '+'.
    const check_outcome none = check("press Button\n", false, PROBE_DATA_DIR "/images");
    EXPECT_EQ(none.status, exit_unusable);
    EXPECT_NE(none.err.find("no layout file (*.vrix_ui) in '" PROBE_DATA_DIR "/images'"), std::string::npos) << none.err;
    // With its only candidate unreadable, the folder gives two messages: what is wrong in the
    // file, then that no usable file remains.
    const check_outcome broken = check("press Button\n", false, PROBE_DATA_DIR "/broken");
    EXPECT_EQ(broken.status, exit_unusable);
    EXPECT_NE(broken.err.find("probe.vrix_ui:7: expected the type of control \"Reply\""), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("no usable layout file in '" PROBE_DATA_DIR "/broken'"), std::string::npos) << broken.err;
    // A layout file named on its own must be usable.
    const check_outcome named = check("press Button\n", false, PROBE_DATA_DIR, {testing::probe_data("bad_layout.vrix_ui")});
    EXPECT_EQ(named.status, exit_unusable);
    // The check stops before any step is looked at, so not even the summary line is written. The
    // same file found by searching the folder is merely passed over, as names_that_resolve shows.
    EXPECT_EQ(named.out, "");
    EXPECT_NE(named.err.find("bad_layout.vrix_ui:9: control \"Same\" is listed twice"), std::string::npos) << named.err;
}

TEST(scenario_check, the_listing_shows_controls_rows_and_devices) {
    const check_outcome r = check(std::nullopt, true);
    EXPECT_EQ(r.status, exit_passed) << r.err;
    // Parts of the listing are looked for, not the whole of it. A part that spans several lines
    // also pins their order and that nothing stands between them; the images line is repeated in
    // the next part to show that the entries of Menu follow it directly.
    for (const char* part : {
             "Panel 1 \"Probe\" from probe.vrix_ui",
             "  Button   button  yes      \"Press me\"  Hi",
             "  Panel 1:\n    rows of List (3): 1 \"P1\", 2 \"P2\", 3 \"P3\"\n    rows of Fixed (2): 1 \"one\", 2 \"two\"\n"
             "    statesheets (2): \"Hi\", \"Lo\"\n    images (2): \"/images/on.png\", \"/images/off.png\"\n",
             "    images (2): \"/images/on.png\", \"/images/off.png\"\n    entries of Menu (2): \"ack\", \"2\"\n",
             "Panel 2 from probe.vrix_ui",
             "Facility probe_facility.json: 4 device(s)\n  7 \"Probe Router\", router\n"
             "    sources (4): 1 \"S1\", 2 \"S2\", 3 \"S3\", 4 \"S4\"\n    destinations (3): 1 \"D1\", 2 \"D2\", 3 \"D3\"\n",
             "  10 \"Probe Other\", other, second number 42\n",
         }) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n--- in:\n" << r.out;
    }
}

}  // namespace
}  // namespace vrix_host::scenario
