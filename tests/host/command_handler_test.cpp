// What each command does to the host's state and what it answers: the panel model, the
// routers and their reports, the timers, device lookups and id lists.
#include <gtest/gtest.h>

#include <string>

#include "host_test_support.h"
#include "model/command_handler.h"

namespace vrix_host {
namespace {

// Each test gets a fixture object of its own, so routes, registrations, timers and panel changes
// made in one test cannot reach the next. SetUp loads panel '1' from the probe layout; the tests
// then send command texts and read the effect either from the outcome or straight from the
// facility, panel and timer objects.
class command_handler_test : public ::testing::Test {
protected:
    void SetUp() override {
        const command_outcome loaded = handler.handle("PI '1' '" + testing::probe_layout() + "'");
        // These checks are fatal on purpose: a fatal failure in SetUp keeps the test body from
        // running, so control() is not reached with panel '1' absent.
        ASSERT_EQ(loaded.reply, "OK");
        ASSERT_EQ(loaded.kind, reply_kind::kept);
        ASSERT_TRUE(loaded.warnings.empty());
    }

    // The command must be taken without warning; returns its reply.
    std::optional<std::string> ok(const std::string& text) {
        command_outcome outcome = handler.handle(text);
        // The streamed part is evaluated only when the expectation fails, that is when there is at
        // least one warning, so front() is not called on an empty list.
        EXPECT_TRUE(outcome.warnings.empty()) << text << ": " << outcome.warnings.front();
        // Kept so that a test can look at the kind and the reports after the call. Only ok() sets
        // it; a direct handler.handle() leaves the outcome of the previous ok() here.
        last = outcome;
        return outcome.reply;
    }

    // Looks the control up anew on each call, so a check made after a reload sees the panel now
    // loaded. Both lookups are dereferenced unchecked: panel '1' must be loaded and the id must
    // exist in it.
    const control_state& control(const std::string& id) { return *panels.find("1")->find(id); }

    // `command` must give exactly the one warning that ends with `warning`, or none when it is
    // empty.
    void expect_warning(const char* command, const char* warning) {
        const command_outcome outcome = handler.handle(command);
        if (*warning == '\0') {
            EXPECT_TRUE(outcome.warnings.empty()) << command << ": " << outcome.warnings.front();
        } else {
            // Guards the index below. A fatal failure here leaves only this helper; the test that
            // called it goes on with its next statement.
            ASSERT_EQ(outcome.warnings.size(), 1u) << command;
            // A warning repeats the whole command in quotes, then a colon and the reason: for CD
            // '1' 'Nope' it starts with 'CD '1' 'Nope'': and goes on with the missing control.
            EXPECT_EQ(outcome.warnings[0], "'" + std::string(command) + "': " + warning);
        }
    }

    facility devices = testing::probe_facility();
    panel_model panels;
    timer_service timers;
    // Must stay declared after the three objects it is given, since members are built in the order
    // of declaration. The handler works on these very objects, which is why tests can check a
    // command's effect on them directly.
    command_handler handler{devices, panels, timers};
    command_outcome last;
};

TEST_F(command_handler_test, text_put_sets_properties_as_they_are_sent) {
    EXPECT_EQ(ok("TP 'text=CAM 1' '1' 'Reply'"), std::nullopt);
    EXPECT_EQ(control("Reply").text, "CAM 1");
    // Quotes inside a value are not escaped, so the text cannot simply end at the next quote; all
    // three inner quotes must arrive in the control.
    ok("TP 'text=it's 'quoted' here' '1' 'Reply'");
    EXPECT_EQ(control("Reply").text, "it's 'quoted' here");
    // Nothing after the equals sign is a valid assignment that empties the text; only a missing
    // equals sign makes the command malformed.
    ok("TP 'text=' '1' 'Reply'");
    EXPECT_EQ(control("Reply").text, "");
    ok("TP 'statesheet=Lo' '1' 'Button'");
    EXPECT_EQ(control("Button").statesheet, "Lo");
    ok("TP 'pixmap=/images/off.png' '1' 'Toggle'");
    EXPECT_EQ(control("Toggle").pixmap, "/images/off.png");
    ok("TP 'select=2' '1' 'List'");
    EXPECT_EQ(control("List").select, 2);
    // -1 is taken like any other selection; it is also what TG answers for the List of a freshly
    // loaded layout.
    ok("TP 'select=-1' '1' 'List'");
    EXPECT_EQ(control("List").select, -1);
    ok("TP 'enabled=0' '1' 'Button'");
    EXPECT_FALSE(control("Button").enabled);
}

TEST_F(command_handler_test, a_refused_property_leaves_the_model_as_it_was) {
    const command_outcome outcome = handler.handle("TP 'statesheet=Nope' '1' 'Button'");
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0],
              "'TP 'statesheet=Nope' '1' 'Button'': statesheet 'Nope' is not among the statesheets of panel '1'; "
              "no reply");
    // "Hi" is the statesheet from the layout, so the name was checked against the panel's
    // statesheets before anything was stored.
    EXPECT_EQ(control("Button").statesheet, "Hi");
}

// A text put to a control that an earlier one named is read and refused exactly as any other:
// each case follows text puts to that control and to others.
TEST_F(command_handler_test, a_text_put_after_others_to_its_control_is_read_as_any_other) {
    // The accepted rows fix how the assignment is cut. The property ends at the first equals sign,
    // so text=x=y stores "x=y". The ids are the last two quoted parts, so a value that itself
    // contains ' '1' 'Reply' keeps it. Each refused row expects "p", the text Reply had before.
    const struct {
        const char* command;
        // Positions in these messages count from 1. The command with a trailing blank is 24
        // characters long, so character 25 is the place just past its end; in TP'text=b' character
        // 3 is the quote found where the space should be.
        const char* warning;  // the warning's end; empty: none
        const char* text;     // of Reply afterwards
    } cases[] = {
        {"TP 'text=b' '1' 'Reply'", "", "b"},
        {"TP 'text=a' '1' 'Reply'' '1' 'Reply'", "", "a' '1' 'Reply'"},
        {"TP 'text=x=y' '1' 'Reply'", "", "x=y"},
        {"TP 'text=' '1' 'Reply'", "", ""},
        {"TP '' '1' 'Reply'", "malformed command: expected an assignment 'property=value', found ''; no reply", "p"},
        {"TP 'textb' '1' 'Reply'", "malformed command: expected an assignment 'property=value', found 'textb'; no reply", "p"},
        {"TP 'colour=b' '1' 'Reply'", "unknown property 'colour' (known: text, pixmap, statesheet, select, enabled; "
                                      "alarm and value of alarm controls); no reply", "p"},
        {"TP 'select=1' '1' 'Reply'", "control 'Reply' is a label and has no selection; no reply", "p"},
        {"TP 'text=b' '11' 'Reply'", "panel '11' is not loaded; no reply", "p"},
        {"TP 'text=b' '1' 'XReply'", "panel '1' has no control 'XReply'; no reply", "p"},
        {"TP 'text=b' '1' 'Reply' ", "malformed command: expected ' closing the control id at the end at character 25; no reply", "p"},
        {"TP'text=b' '1' 'Reply'", "malformed command: expected a space and ' opening the assignment at character 3; no reply", "p"},
    };
    for (const auto& c : cases) {
        // These three commands run before every row, so rows do not depend on each other: Button
        // holds "q", Reply holds "p", and Reply is the control named last when the row's command
        // arrives.
        ok("TP 'text=q' '1' 'Button'");
        ok("TP 'text=p' '1' 'Reply'");
        ok("TP 'enabled=1' '1' 'Reply'");
        expect_warning(c.command, c.warning);
        EXPECT_EQ(control("Reply").text, c.text) << c.command;
        // Button was named earlier as well; its unchanged "q" shows that the row's text did not
        // land on the wrong control.
        EXPECT_EQ(control("Button").text, "q") << c.command;
    }
}

// "CE" and "CD" of a control that earlier commands named, read and refused as any other.
TEST_F(command_handler_test, enabling_a_control_that_others_named_is_read_as_any_other) {
    // In the third row character 15 is the trailing blank itself, since the command proper ends at
    // 14. In the fourth, character 4 is the second blank, where the opening quote is expected.
    const struct {
        const char* command;
        const char* warning;  // the warning's end; empty: none
        bool enabled;         // Reply afterwards
    } cases[] = {
        {"CD '1' 'Reply'", "", false},
        {"CE '1' 'Reply'", "", true},
        {"CD '1' 'Reply' ", "malformed command: expected the end of the command at character 15; no reply", true},
        {"CD  '1' 'Reply'", "malformed command: expected ' opening the panel id at character 4; no reply", true},
        {"CD '11' 'Reply'", "panel '11' is not loaded; no reply", true},
        {"CD '1' 'XReply'", "panel '1' has no control 'XReply'; no reply", true},
    };
    // Each of the six rows runs twice, once after a text put to Reply and once after an enable of
    // it, so a row's result must not depend on which kind of command named the control before.
    for (const char* before : {"TP 'text=p' '1' 'Reply'", "CE '1' 'Reply'"}) {
        for (const auto& c : cases) {
            ok("CE '1' 'Button'");
            ok(before);
            // Reply starts every row enabled, so a refused "CD" must leave it true and only the
            // accepted one turns it false.
            ok("CE '1' 'Reply'");
            expect_warning(c.command, c.warning);
            EXPECT_EQ(control("Reply").enabled, c.enabled) << c.command << " after " << before;
            EXPECT_TRUE(control("Button").enabled) << c.command;
        }
    }
}

// A panel loaded again has controls of its own: a text put after it reaches them.
TEST_F(command_handler_test, a_text_put_after_the_panel_is_loaded_again_reaches_the_new_panel) {
    // Both controls are named on the old panel first. Were a later command to write to the old
    // panel's control, control() would still show the layout's values.
    ok("TP 'text=before' '1' 'Reply'");
    ok("TP 'statesheet=Lo' '1' 'Button'");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ok("PI '1' '" + testing::probe_layout() + "'"), "OK");
        // The reload drops what the previous round wrote: Reply is back to its empty text and
        // Button to "Hi", both from the layout. The round's number in the text below keeps one
        // round's value from passing for another's.
        EXPECT_EQ(control("Reply").text, "") << i;
        EXPECT_EQ(control("Button").statesheet, "Hi") << i;
        ok("TP 'text=after " + std::to_string(i) + "' '1' 'Reply'");
        ok("TP 'statesheet=Lo' '1' 'Button'");
        ok("CD '1' 'Button'");
        EXPECT_EQ(control("Reply").text, "after " + std::to_string(i));
        EXPECT_EQ(control("Button").statesheet, "Lo");
        EXPECT_FALSE(control("Button").enabled);
    }
}

// A text or statesheet sent again, or one of the same length as before, leaves exactly that
// value; after a shorter one a longer one is whole again.
TEST_F(command_handler_test, a_property_sent_again_or_replaced_keeps_exactly_the_value_sent) {
    // Rows build on each other, with no reset between them, so their order matters: each expects
    // the property it does not touch as the rows before left it. "CAM 12" and "MIC 34" have the
    // same length, so comparing lengths alone would wrongly keep the old text.
    const struct {
        const char* command;
        const char* text;
        const char* statesheet;
    } steps[] = {
        {"TP 'statesheet=Hi' '1' 'Button'", "Press me", "Hi"},
        {"TP 'statesheet=Lo' '1' 'Button'", "Press me", "Lo"},
        {"TP 'statesheet=Lo' '1' 'Button'", "Press me", "Lo"},
        {"TP 'statesheet=' '1' 'Button'", "Press me", ""},
        {"TP 'text=CAM 12' '1' 'Button'", "CAM 12", ""},
        {"TP 'text=CAM 12' '1' 'Button'", "CAM 12", ""},
        {"TP 'text=MIC 34' '1' 'Button'", "MIC 34", ""},
        {"TP 'text=X' '1' 'Button'", "X", ""},
        {"TP 'text=a longer text than any before it' '1' 'Button'", "a longer text than any before it", ""},
        {"TP 'text=' '1' 'Button'", "", ""},
    };
    for (const auto& step : steps) {
        ok(step.command);
        EXPECT_EQ(control("Button").text, step.text) << step.command;
        EXPECT_EQ(control("Button").statesheet, step.statesheet) << step.command;
    }
    // The statesheet is empty at this point. An empty name is accepted as a value, but an unknown
    // one is refused and must leave the empty one in place.
    const command_outcome refused = handler.handle("TP 'statesheet=Nope' '1' 'Button'");
    EXPECT_EQ(refused.warnings.size(), 1u);
    EXPECT_EQ(control("Button").statesheet, "");
}

TEST_F(command_handler_test, enable_and_disable) {
    ok("CD '1' 'Button'");
    EXPECT_FALSE(control("Button").enabled);
    ok("CE '1' 'Button'");
    EXPECT_TRUE(control("Button").enabled);
    const command_outcome unknown = handler.handle("CD '1' 'Nope'");
    ASSERT_EQ(unknown.warnings.size(), 1u);
    EXPECT_EQ(unknown.warnings[0], "'CD '1' 'Nope'': panel '1' has no control 'Nope'; no reply");
}

TEST_F(command_handler_test, router_names_and_package_entries) {
    // The number after the device picks the list: 0 for sources, 1 for destinations. The entry
    // number counts from 1, so 3 gives "S3".
    EXPECT_EQ(ok("RN 7 0 3"), "S3");
    EXPECT_EQ(last.kind, reply_kind::fresh);
    EXPECT_EQ(ok("RN 7 1 1"), "D1");
    // Entries of device 9 come back as one text, with the comma and the dash as they stand.
    EXPECT_EQ(ok("RN 9 0 2"), "-,3");
    EXPECT_EQ(ok("RN 9 1 2"), "2,-");
    EXPECT_EQ(ok("RN 8 1 2"), "Q2");
    // Numbers without an entry, 0 among them, have the empty name.
    EXPECT_EQ(ok("RN 7 0 0"), "");
    EXPECT_EQ(ok("RN 7 0 5"), "");
    EXPECT_EQ(ok("RN 7 0 -1"), "");
}

TEST_F(command_handler_test, a_crosspoint_is_reported_only_on_registered_destinations) {
    // Device 7, source 3, destination 2. Nothing is registered yet, so the crosspoint changes but
    // no report is made.
    EXPECT_EQ(ok("RC 7 3 2 ',' 0"), std::nullopt);
    EXPECT_EQ(devices.crosspoint(7, 2), 3);
    EXPECT_TRUE(last.reports.empty());

    ok("RR 7 2 3");
    ok("RC 7 4 2 ',' 0");
    ASSERT_EQ(last.reports.size(), 1u);
    EXPECT_EQ(last.reports[0].device, 7);
    // In a report the index is the destination, the value the source now routed to it, and the
    // text that source's name: here 2, 4 and "S4".
    EXPECT_EQ(last.reports[0].index, 2);
    EXPECT_EQ(last.reports[0].value, 4);
    EXPECT_EQ(last.reports[0].text, "S4");

    // Routing the same source again is confirmed with a report as well.
    ok("RC 7 4 2 ',' 0");
    EXPECT_EQ(last.reports.size(), 1u);

    // Without 'ADD' a registration replaces the earlier one; with it, it adds.
    ok("RR 7 1 1");
    // Destination 2 was registered above and is gone now. The 'ADD' that follows must leave 1
    // registered next to 3.
    EXPECT_FALSE(handler.registered(7, 2));
    ok("RR 7 3 3 'ADD'");
    EXPECT_TRUE(handler.registered(7, 1));
    EXPECT_TRUE(handler.registered(7, 3));
}

// One outcome refilled for every command, as the host keeps it: what a command caused is gone
// at the next, whichever came before.
TEST_F(command_handler_test, a_refilled_outcome_holds_only_what_its_last_command_caused) {
    // Without this registration the last cause, a route to destination 1, would make no report and
    // so would not be eventful.
    ok("RR 7 1 3");
    command_outcome outcome;
    const char* const causes[] = {"RP 7 1 2", "CD '1' 'Nope'", "AS", "PI '1' 'no such file.vrix_ui'", "RC 7 2 1 ',' 0"};
    for (const char* cause : causes) {
        // This form fills the caller's outcome instead of returning a new one, so the handler
        // itself has to clear what the previous command left.
        handler.handle(cause, outcome);
        EXPECT_TRUE(outcome.eventful) << cause;
        // A text put to a known control causes no warning, report, failure, close or reply, so
        // whatever is still set afterwards is left over from the cause.
        handler.handle("TP 'text=x' '1' 'Reply'", outcome);
        EXPECT_FALSE(outcome.eventful) << "after " << cause;
        EXPECT_TRUE(outcome.warnings.empty()) << "after " << cause;
        EXPECT_TRUE(outcome.reports.empty()) << "after " << cause;
        EXPECT_FALSE(outcome.input_failure.has_value()) << "after " << cause;
        EXPECT_FALSE(outcome.closes) << "after " << cause;
        EXPECT_FALSE(outcome.reply.has_value()) << "after " << cause;
    }
    handler.handle("RN 7 0 1", outcome);
    EXPECT_EQ(outcome.reply, "S1");
    // A reply alone does not make an outcome eventful.
    EXPECT_FALSE(outcome.eventful);
}

TEST_F(command_handler_test, a_poll_reports_every_destination_of_the_range) {
    // No destination is registered in this test: a poll reports its whole range regardless.
    ok("RP 7 1 3");
    ASSERT_EQ(last.reports.size(), 3u);
    EXPECT_EQ(last.reports[0].value, 2);
    EXPECT_EQ(last.reports[0].text, "S2");
    EXPECT_EQ(last.reports[1].index, 2);
    // Destination 2 has no source. It is still reported, with value 0 and an empty name, rather
    // than left out.
    EXPECT_EQ(last.reports[1].value, 0);
    EXPECT_EQ(last.reports[1].text, "");
}

TEST_F(command_handler_test, device_lookup_answers_number_and_second_number) {
    EXPECT_EQ(ok("SD 'Probe Router'"), "7 0");
    EXPECT_EQ(ok("SD 'Probe Other'"), "10 42");
    // An unknown name gets no reply, and a warning: the facility lacks a device the script needs.
    const struct {
        const char* text;
        const char* warning;
    } unknown[] = {
        {"SD 'No Such Device'", "'SD 'No Such Device'': the facility has no device named 'No Such Device'; no reply"},
        {"SD 'probe router'", "'SD 'probe router'': the facility has no device named 'probe router' (names are "
                              "exact: the facility has 'Probe Router'); no reply"},
        {"SD ''", "'SD ''': the facility has no device named ''; no reply"},
    };
    for (const auto& c : unknown) {
        const command_outcome outcome = handler.handle(c.text);
        EXPECT_FALSE(outcome.reply.has_value()) << c.text;
        // Comparing the whole list checks the number of warnings along with their words. Another
        // spelling of a known name appears only as a hint in the warning; it does not answer the
        // lookup.
        EXPECT_EQ(outcome.warnings, std::vector<std::string>{c.warning}) << c.text;
    }
}

TEST_F(command_handler_test, text_get_and_id_lists) {
    ok("TP 'text=a=b' '1' 'Reply'");
    EXPECT_EQ(ok("TG '1' 'Reply' 'text'"), "text=a=b");
    EXPECT_EQ(ok("TG '1' 'Hidden' 'enabled'"), "enabled=0");
    EXPECT_EQ(ok("TG '1' 'List' 'select'"), "select=-1");
    // 'all' gives one property per line in a fixed order, and properties without a value keep
    // their line.
    EXPECT_EQ(ok("TG '1' 'Button' 'all'"), "text=Press me\npixmap=\nstatesheet=Hi\nenabled=1");
    // The last argument is a prefix of the ids. No match is answered with an empty reply, which
    // differs from no reply at all.
    EXPECT_EQ(ok("XI '1' 'alm_'"), "alm_1,alm_2");
    EXPECT_EQ(ok("XI '1' 'zzz'"), "");
    // An empty prefix matches every control. Only the first 17 characters are compared, exactly
    // "List,Fixed,Button", so the check does not depend on the controls after them; the order is
    // plainly not alphabetical.
    EXPECT_EQ(ok("XI '1' ''").value_or("").substr(0, 17), "List,Fixed,Button");
}

TEST_F(command_handler_test, alarm_controls_keep_the_action_handed_to_them_and_their_state) {
    EXPECT_EQ(control("Alarm").value, 1);  // from the layout
    EXPECT_EQ(ok("TP 'alarm=ack' '1' 'Alarm'"), std::nullopt);
    EXPECT_EQ(control("Alarm").alarm, "ack");
    ok("TP 'value=4' '1' 'Alarm'");
    EXPECT_EQ(control("Alarm").value, 4);
    EXPECT_EQ(ok("TG '1' 'Alarm' 'value'"), "value=4");
    EXPECT_EQ(ok("TG '1' 'Alarm' 'alarm'"), "alarm=ack");
    // States outside the facility's stages are kept as they are: acknowledgement resets them.
    ok("TP 'value=-2' '1' 'Alarm'");
    EXPECT_EQ(ok("TG '1' 'Alarm' 'value'"), "value=-2");
    ok("TP 'alarm=' '1' 'Alarm'");
    // An alarm control lists its two extra properties after the common four, and an emptied action
    // still has its line.
    EXPECT_EQ(ok("TG '1' 'Alarm' 'all'"), "text=Door\npixmap=\nstatesheet=\nenabled=1\nalarm=\nvalue=-2");
    // The other controls have neither property.
    EXPECT_EQ(ok("TG '1' 'Menu' 'all'"), "text=Set\npixmap=\nstatesheet=\nenabled=1");
}

TEST_F(command_handler_test, alarm_properties_that_cannot_be_taken_are_warned_about) {
    // A row may give just the beginning of its warning, because only that many characters are
    // compared. 2147483648 is one more than the largest state accepted.
    const struct {
        const char* command;
        const char* warning;
    } cases[] = {
        {"TP 'value=raised' '1' 'Alarm'",
         "'TP 'value=raised' '1' 'Alarm'': value=raised is not a state (a decimal integer, -2147483648 to "
         "2147483647); no reply"},
        {"TP 'value=' '1' 'Alarm'", "'TP 'value=' '1' 'Alarm'': value= is not a state"},
        {"TP 'value=1.5' '1' 'Alarm'", "'TP 'value=1.5' '1' 'Alarm'': value=1.5 is not a state"},
        {"TP 'value= 2' '1' 'Alarm'", "'TP 'value= 2' '1' 'Alarm'': value= 2 is not a state"},
        {"TP 'value=2147483648' '1' 'Alarm'", "'TP 'value=2147483648' '1' 'Alarm'': value=2147483648 is not a state"},
        {"TP 'value=1' '1' 'Reply'",
         "'TP 'value=1' '1' 'Reply'': control 'Reply' is a label and has no value (only alarm controls have one); "
         "no reply"},
        {"TP 'alarm=ack' '1' 'alm_1'",
         "'TP 'alarm=ack' '1' 'alm_1'': control 'alm_1' is a label and has no alarm (only alarm controls have one)"},
        {"TG '1' 'Menu' 'value'", "'TG '1' 'Menu' 'value'': control 'Menu' has no property 'value'; no reply"},
    };
    for (const auto& c : cases) {
        const command_outcome outcome = handler.handle(c.command);
        EXPECT_FALSE(outcome.reply.has_value()) << c.command;
        ASSERT_EQ(outcome.warnings.size(), 1u) << c.command;
        EXPECT_EQ(outcome.warnings[0].substr(0, std::string(c.warning).size()), c.warning);
    }
    // Five refused values were sent to this control, and it still has the state from the layout.
    EXPECT_EQ(control("Alarm").value, 1);
    EXPECT_EQ(control("alm_1").text, "first");
}

TEST_F(command_handler_test, timers_start_and_stop) {
    ok("ET 1 1000");
    EXPECT_TRUE(timers.running(1));
    EXPECT_EQ(timers.interval(1), 1000);
    // Without an interval the same command stops the timer.
    ok("ET 1");
    EXPECT_FALSE(timers.running(1));
    ok("ET 2");  // stopping a timer that does not run is no fault
}

TEST_F(command_handler_test, panel_show_of_the_loaded_file_keeps_its_state) {
    ok("TP 'text=kept' '1' 'Reply'");
    // Showing the file already loaded under this id must not load it again: a reload, as "PI"
    // does, would empty Reply's text.
    EXPECT_EQ(ok("PS '1' '" + testing::probe_layout() + "'"), "OK");
    EXPECT_EQ(last.kind, reply_kind::kept);
    EXPECT_TRUE(panels.find("1")->shown);
    EXPECT_EQ(control("Reply").text, "kept");
    // Another panel of the same file.
    EXPECT_EQ(ok("PI '2' '" + testing::probe_layout() + "'"), "OK");
    EXPECT_NE(panels.find("2")->find("Other"), nullptr);
}

TEST_F(command_handler_test, a_layout_file_that_cannot_be_used_is_an_input_failure) {
    const command_outcome missing = handler.handle("PI '1' '" + testing::probe_data("nothing.vrix_ui") + "'");
    EXPECT_FALSE(missing.reply.has_value());
    ASSERT_TRUE(missing.input_failure.has_value());
    // Only part of the message is compared, so the wording around it may vary.
    EXPECT_NE(std::string(missing.input_failure->what()).find("the panel layout file does not exist"),
              std::string::npos);

    const command_outcome broken = handler.handle("PI '1' '" + testing::probe_data("bad_layout.vrix_ui") + "'");
    // Fatal, because the next line reads through the optional, which must hold a value.
    ASSERT_TRUE(broken.input_failure.has_value());
    EXPECT_EQ(broken.input_failure->line(), 9);

    // This file loads well under ids '1' and '2'; what fails is the panel id, and the message
    // names the ids the file does have.
    const command_outcome no_panel = handler.handle("PI '3' '" + testing::probe_layout() + "'");
    EXPECT_FALSE(no_panel.reply.has_value());
    ASSERT_TRUE(no_panel.input_failure.has_value());
    EXPECT_EQ(no_panel.input_failure->file(), testing::probe_layout());
    EXPECT_EQ(no_panel.input_failure->message(), "the panel layout file has no panel '3' (its panels: '1', '2')");
}

TEST_F(command_handler_test, close_notice) {
    // Closing is only flagged in the outcome; acting on it is left to whoever called the handler.
    const command_outcome outcome = handler.handle("AS");
    EXPECT_TRUE(outcome.closes);
    EXPECT_FALSE(outcome.reply.has_value());
}

}  // namespace
}  // namespace vrix_host
