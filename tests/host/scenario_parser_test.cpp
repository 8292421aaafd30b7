// The scenario language: each step and expectation read into its fields, and faulty lines
// refused with the file, the line and what was expected.
#include <gtest/gtest.h>

#include <string>

#include "model/input_error.h"
#include "scenario/scenario_parser.h"

namespace vrix_host::scenario {
namespace {

// Feeds short scenario texts to parse_scenario and compares the steps, directives and error
// messages that come out. parsed() supplies the file name that the expected messages begin with
// and a base folder of '.'; only_step() builds on it and takes one line straight to the step type
// a test names. The first two tests read single lines, the next two whole texts in which line
// numbers, blocks and panels matter, and the last one goes through lines that must be refused.
scenario_file parsed(const std::string& text) {
    return parse_scenario(text, "s.scenario", ".");
}

// The returned reference points into a static scenario, one for each step type T. The next call
// with the same T replaces it and ends the life of the earlier step, so check all fields of one
// result before asking for another of its type. Calls with a different T do not disturb it.
template <class T>
const T& only_step(const std::string& line) {
    static scenario_file keep;
    keep = parsed(line);
    EXPECT_EQ(keep.steps.size(), 1u) << line;
    // at() throws when the line gave no step, so the test fails there instead of reading past the
    // end of an empty list.
    const T* step = std::get_if<T>(&keep.steps.at(0).what);
    EXPECT_NE(step, nullptr) << line;
    return *step;
}

TEST(scenario_parser, operator_actions_and_outside_changes) {
    const auto& pick = only_step<pick_step>("pick Sources 3");
    // No 'panel' line came before, so the control belongs to panel '1', the default.
    EXPECT_EQ(pick.list.panel, "1");
    EXPECT_EQ(pick.list.control, "Sources");
    // A row is given by number or by name. The number is optional, and comparing it with 3 also
    // fails when it is absent.
    EXPECT_EQ(pick.row.number, 3);
    EXPECT_FALSE(pick.force);

    const auto& by_name = only_step<pick_step>("pick Sources \"CAM 1\" force");
    EXPECT_FALSE(by_name.row.number.has_value());
    EXPECT_EQ(by_name.row.name, "CAM 1");
    EXPECT_TRUE(by_name.force);

    // A quoted number is a name.
    EXPECT_EQ(only_step<pick_step>("pick Sources \"3\"").row.name, "3");

    EXPECT_EQ(only_step<deselect_step>("deselect Destinations").list.control, "Destinations");
    // 'press' and 'toggle' share one step type and differ in this flag.
    EXPECT_TRUE(only_step<press_step>("toggle videolevel").toggle);
    EXPECT_TRUE(only_step<press_step>("press Take force").force);
    EXPECT_EQ(only_step<event_step>("event Take \"index=3\"").command, "index=3");
    const auto& choose = only_step<choose_step>("choose ActionAll ack");
    EXPECT_EQ(choose.menu.control, "ActionAll");
    EXPECT_EQ(choose.entry, "ack");
    EXPECT_FALSE(choose.force);
    // An entry is always a text, also when it looks like a number.
    EXPECT_EQ(only_step<choose_step>("choose ActionAll 2 force").entry, "2");
    EXPECT_TRUE(only_step<choose_step>("choose ActionAll 2 force").force);
    const auto& set = only_step<set_step>("set alm_ups -2");
    EXPECT_EQ(set.control.control, "alm_ups");
    EXPECT_EQ(set.value, -2);

    const auto& route = only_step<route_step>("route \"J8 SDI Router\" 5 \"MON 2\"");
    EXPECT_EQ(route.router.name, "J8 SDI Router");
    EXPECT_EQ(route.source.number, 5);
    EXPECT_EQ(route.destination.name, "MON 2");

    // A bare number is milliseconds. A fraction is taken with the unit s, 2.5s being 2500 ms,
    // while the faulty lines below show 'wait 1.5' refused.
    EXPECT_EQ(only_step<wait_step>("wait 3500").ms, 3500);
    EXPECT_EQ(only_step<wait_step>("wait 250ms").ms, 250);
    EXPECT_EQ(only_step<wait_step>("wait 2.5s").ms, 2500);
    EXPECT_EQ(only_step<wait_step>("wait 10s").ms, 10000);
    EXPECT_EQ(only_step<query_step>("query return.all").text, "return.all");
    // An unquoted note is put together again from its words, so the three spaces become one.
    EXPECT_EQ(only_step<note_step>("note Pick a source   now").text, "Pick a source now");
}

TEST(scenario_parser, expectations) {
    const auto& text = only_step<expect_property>("expect text VidTally \"CAM 1\"");
    EXPECT_EQ(text.which, property::text);
    EXPECT_EQ(text.value, "CAM 1");
    EXPECT_EQ(only_step<expect_property>("expect statesheet Take QX_TakeLow").which, property::statesheet);
    EXPECT_EQ(only_step<expect_property>("expect pixmap videolevel /images/DisabledTick.png").value,
              "/images/DisabledTick.png");
    EXPECT_EQ(only_step<expect_property>("expect text VidTally \"\"").value, "");
    EXPECT_EQ(only_step<expect_property>("expect value alm_ups 4").which, property::value);
    // The expected value is kept as text, unlike the value of 'set', which is read as an integer.
    EXPECT_EQ(only_step<expect_property>("expect value alm_ups 4").value, "4");
    EXPECT_EQ(only_step<expect_property>("expect alarm alm_ups ack").which, property::alarm);
    EXPECT_FALSE(only_step<expect_enabled>("expect disabled Take").enabled);
    EXPECT_TRUE(only_step<expect_enabled>("expect enabled Undo").enabled);
    // An unquoted none becomes an empty optional, meaning that no row is selected; 'expect
    // crosspoint' treats its source the same way.
    EXPECT_FALSE(only_step<expect_selected>("expect selected Sources none").row.has_value());
    EXPECT_EQ(only_step<expect_selected>("expect selected Sources 4").row->number, 4);
    EXPECT_FALSE(only_step<expect_crosspoint>("expect crosspoint 11 3 none").source.has_value());
    EXPECT_EQ(only_step<expect_crosspoint>("expect crosspoint 11 3 \"CAM 1\"").source->name, "CAM 1");
    EXPECT_TRUE(only_step<expect_sent>("expect sent \"CE '1' 'Take'\"").sent);
    EXPECT_FALSE(only_step<expect_sent>("expect not-sent \"ET 1\"").sent);
    const auto& like = only_step<expect_sent>("expect sent like \"PI '1' '*/J8_xy.vrix_ui'\"");
    // The '*' stands for '/opt/panels' here. The next command has no '/' before the file name, and
    // the pattern asks for one, so it does not match.
    EXPECT_TRUE(like.command.matches("PI '1' '/opt/panels/J8_xy.vrix_ui'"));
    EXPECT_FALSE(like.command.matches("PI '1' 'J8_xy.vrix_ui'"));
    EXPECT_FALSE(only_step<expect_answer>("expect answer none").answer.has_value());
    // Quotes make the difference: none alone expects no answer, "none" expects an answer with that
    // text.
    EXPECT_EQ(only_step<expect_answer>("expect answer \"none\"").answer, "none");
    EXPECT_EQ(only_step<expect_warnings>("expect warnings 0").count, 0);
    EXPECT_EQ(only_step<expect_warning>("expect warning \"malformed\"").fragment, "malformed");
    EXPECT_FALSE(only_step<expect_timer>("expect timer 1 stopped").running);
}

TEST(scenario_parser, command_blocks_comments_directives_and_panels) {
    // This text mixes what must be skipped with what must be kept. The '#' after the facility path
    // begins a comment, while the one in 'text=#1' is inside quotes and belongs to the command.
    const scenario_file s = parsed(
        "# a comment\n"
        "library ../lib/libj8_xy.so\n"
        "facility \"my facility.json\"   # the devices\n"
        "layout-dir panels\n"
        "\n"
        "press Take\n"
        "expect commands\n"
        "  \"CD '1' 'Take'\"\n"
        "  ...\n"
        "  like \"RN * 0 *\"\n"
        "  # comments and blank lines are allowed inside\n"
        "\n"
        "  \"TP 'text=#1' '1' 'VidTally'\"\n"
        "end\n"
        "panel 2\n"
        "press Other\n");
    // Paths compare element by element, so a './' put in front from the base folder would make
    // these three fail.
    EXPECT_EQ(s.library, std::filesystem::path("../lib/libj8_xy.so"));
    EXPECT_EQ(s.facility, std::filesystem::path("my facility.json"));
    EXPECT_EQ(s.layout_dir, std::filesystem::path("panels"));
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].line, 6);
    const auto& block = std::get<expect_commands>(s.steps[1].what);
    // The block is one step with four entries, its comment and blank line leaving none. The '...'
    // is an entry of its own, of kind any.
    ASSERT_EQ(block.commands.size(), 4u);
    EXPECT_EQ(block.commands[0].how, command_pattern::kind::exact);
    EXPECT_EQ(block.commands[0].text, "CD '1' 'Take'");
    EXPECT_EQ(block.commands[1].how, command_pattern::kind::any);
    // The two '*' stand for 21 and 3. The next command has 1 where the pattern has a fixed 0, so
    // it is refused.
    EXPECT_TRUE(block.commands[2].matches("RN 21 0 3"));
    EXPECT_FALSE(block.commands[2].matches("RN 21 1 3"));
    EXPECT_EQ(block.commands[3].text, "TP 'text=#1' '1' 'VidTally'");
    EXPECT_EQ(std::get<press_step>(s.steps[2].what).control.panel, "2");
    EXPECT_TRUE(is_expectation(s.steps[1].what));
    EXPECT_FALSE(is_expectation(s.steps[0].what));
}

TEST(scenario_parser, a_byte_order_mark_and_line_ends_of_cr_lf_are_no_part_of_the_lines) {
    // The three texts cover the mark alone, the mark with CR LF, and CR LF without a final line
    // end. A word placed right after \xBF must not begin with a hex digit, as C++ would read that
    // letter into the escape; 'press' is fine, 'deselect' would not be.
    for (const char* text : {"\xEF\xBB\xBFpress Take\nwait 1s\n", "\xEF\xBB\xBFpress Take\r\nwait 1s\r\n",
                             "press Take\r\nwait 1s"}) {
        const scenario_file s = parsed(text);
        ASSERT_EQ(s.steps.size(), 2u) << text;
        EXPECT_EQ(std::get<press_step>(s.steps[0].what).control.control, "Take") << text;
        // The kept text of the line shows a mark or a CR left behind, even one that did not spoil
        // the reading of the words.
        EXPECT_EQ(s.steps[0].text, "press Take") << text;
        EXPECT_EQ(s.steps[1].line, 2) << text;
    }
    // Only at the start of the file: elsewhere the bytes are part of a word.
    EXPECT_THROW(parsed("press Take\n\xEF\xBB\xBFwait 1s\n"), input_error);
}

TEST(scenario_parser, faulty_lines_name_the_line_and_what_was_expected) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"press Take\n\npres Take", "s.scenario:3: expected 'press CONTROL [force]', found 'pres Take'"},
        {"pick Sources", "s.scenario:1: expected 'pick LIST ROW [force]', found 'pick Sources'"},
        {"pick Sources 1 2", "s.scenario:1: expected 'pick LIST ROW [force]', found 'pick Sources 1 2'"},
        {"press", "s.scenario:1: expected 'press CONTROL [force]', found 'press'"},
        {"wait soon", "s.scenario:1: expected 'wait DURATION' with a DURATION such as 1000, 250ms or 2.5s, found 'wait soon'"},
        {"wait -5", "s.scenario:1: expected 'wait DURATION'"},
        {"wait 1.5", "s.scenario:1: expected 'wait DURATION'"},
        {"dance Take", "s.scenario:1: expected a step (pick, deselect, press, toggle, choose, set, event, route, wait, "
                       "query, note, show, unload, expect) or a directive (panel, library, facility, layout-dir), "
                       "found 'dance Take'"},
        {"expect txt VidTally \"\"", "s.scenario:1: expected 'expect text CONTROL TEXT', found 'expect txt VidTally \"\"'"},
        {"expect colour Take red", "s.scenario:1: expected 'expect' and one of text, statesheet"},
        {"choose ActionAll", "s.scenario:1: expected 'choose MENU ENTRY [force]', found 'choose ActionAll'"},
        {"choose ActionAll ack now", "s.scenario:1: expected 'choose MENU ENTRY [force]'"},
        {"set alm_ups raised",
         "s.scenario:1: expected 'set CONTROL VALUE' with a VALUE such as 1 or -2 (a 32-bit integer), found "
         "'set alm_ups raised'"},
        {"set alm_ups \"1\"", "s.scenario:1: expected 'set CONTROL VALUE'"},
        {"set alm_ups 4294967296", "s.scenario:1: expected 'set CONTROL VALUE'"},
        {"expect value alm_ups", "s.scenario:1: expected 'expect value CONTROL VALUE'"},
        {"expect", "s.scenario:1: expected 'expect WHAT ...', found 'expect'"},
        {"expect text VidTally", "s.scenario:1: expected 'expect text CONTROL TEXT'"},
        {"expect warnings some", "s.scenario:1: expected 'expect warnings COUNT'"},
        {"expect timer 1 paused", "s.scenario:1: expected 'expect timer ID running|stopped'"},
        {"note \"unclosed", "s.scenario:1: expected '\"' closing the text that begins at character 6"},
        {"note \"a\"b", "s.scenario:1: expected a space after the closing '\"' at character 8"},
        {"note \"\\q\"", "s.scenario:1: expected one of \\\" \\\\ \\n \\t in a quoted text, found '\\q'"},
        {"press Take\nfacility f.json", "s.scenario:2: expected 'facility PATH' before the first step, found it after"},
        {"library a.so\nlibrary b.so", "s.scenario:2: expected one 'library' line, found a second"},
        {"expect commands\n  \"AS\"\n", "s.scenario:1: expected 'end' closing 'expect commands', found the end of the file"},
        {"expect commands\n  AS\nend", "s.scenario:2: expected '\"COMMAND TEXT\" (one quoted command), like \"PATTERN\", '...' or 'end'', found 'AS'"},
        {"press Take force now", "s.scenario:1: expected 'press CONTROL [force]'"},
        {"press Take strongly", "s.scenario:1: expected 'press CONTROL [force]', found 'press Take strongly'"},
    };
    for (const auto& c : cases) {
        try {
            parsed(c.text);
            // Reached only when parsing did not throw. The failure is recorded without ending the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const input_error& error) {
            // Only the beginning of the error is compared, as far as the expected message goes.
            // That lets a case stop before the 'found' part, but a message cut short in the table
            // also checks less.
            EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.message).size()), c.message) << c.text;
        }
    }
}

}  // namespace
}  // namespace vrix_host::scenario
