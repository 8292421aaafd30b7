// The command parser: every command form of the protocol read into its fields, and texts that
// are not commands refused with the reason.
#include <gtest/gtest.h>

#include <string>

#include "model/command_parser.h"

namespace vrix_host {
namespace {

// A readable picture of a parsed command, so that a table of cases can say what it expects.
std::string shape(const host_command& command) {
    // The command's texts are views into the command text.
    struct shaper {
        // Copies the view, because std::string has no operator+ for a string_view in every
        // language version the library may be built with.
        static std::string t(std::string_view view) { return std::string(view); }
        std::string operator()(const commands::control_enable& c) const {
            return std::string(c.enable ? "enable" : "disable") + " panel=" + t(c.panel) + " control=" + t(c.control);
        }
        std::string operator()(const commands::panel_load& c) const {
            // The extra field is optional and is printed only when it is there, so a case without
            // " extra=" also checks that none was read.
            return std::string(c.show ? "show" : "init") + " panel=" + t(c.panel) + " file=" + t(c.file) +
                   (c.extra ? " extra=" + t(*c.extra) : "");
        }
        std::string operator()(const commands::crosspoint& c) const {
            // Every field is labelled, so two numbers read in the wrong order give a different
            // text. The extra field is printed without quotes around it: a quote seen in the
            // expected text belongs to the field.
            return "route device=" + std::to_string(c.device) + " source=" + std::to_string(c.source) +
                   " destination=" + std::to_string(c.destination) + " extra=" + t(c.extra) +
                   " flag=" + (c.flag ? "1" : "0");
        }
        std::string operator()(const commands::router_name& c) const {
            return "name device=" + std::to_string(c.device) + " kind=" + std::to_string(c.kind) +
                   " index=" + std::to_string(c.index);
        }
        std::string operator()(const commands::router_poll& c) const {
            return "poll device=" + std::to_string(c.device) + " " + std::to_string(c.first) + ".." +
                   std::to_string(c.last);
        }
        std::string operator()(const commands::router_register& c) const {
            return "register device=" + std::to_string(c.device) + " " + std::to_string(c.first) + ".." +
                   std::to_string(c.last) + (c.add ? " add" : "");
        }
        std::string operator()(const commands::text_put& c) const {
            return "put property=" + t(c.property) + " value=" + t(c.value) + " panel=" + t(c.panel) + " control=" + t(c.control);
        }
        std::string operator()(const commands::text_get& c) const {
            return "get panel=" + t(c.panel) + " control=" + t(c.control) + " property=" + t(c.property);
        }
        std::string operator()(const commands::timer& c) const {
            // A missing interval and an interval of 0 are different commands: "ET 1" prints
            // "stop", while "ET 1 0" prints "every=0". Testing the optional, not the number in it,
            // keeps them apart.
            return "timer id=" + std::to_string(c.id) + (c.interval ? " every=" + std::to_string(*c.interval) : " stop");
        }
        std::string operator()(const commands::device_lookup& c) const { return "device name=" + t(c.name); }
        std::string operator()(const commands::id_list& c) const {
            return "ids panel=" + t(c.panel) + " prefix=" + t(c.prefix);
        }
        std::string operator()(const commands::close_notice&) const { return "close"; }
    };
    // The visitor has no catch-all overload, so a new kind of command does not compile here until
    // it gets a picture of its own.
    return std::visit(shaper{}, command);
}

// The whole picture is compared, so a case checks the kind of command and all its printed fields
// at once. Several cases fix what the parser leaves alone: "RP 1 1000000000 -5" is accepted
// although the last destination lies below the first, and leading zeros and "-0" are plain
// numbers. In "RC 3 5 7 ',' 0' 1" the flag is the final 1 and the quote before it closes the
// field, so the extra text is "' 0", not an empty one followed by flag 0.
TEST(command_parser, reads_every_form_of_the_protocol) {
    const struct {
        const char* text;
        const char* shape;
    } cases[] = {
        {"CD '1' 'Take'", "disable panel=1 control=Take"},
        {"CE '1' 'Undo'", "enable panel=1 control=Undo"},
        {"PI '1' '/panels/J8_xy.vrix_ui'", "init panel=1 file=/panels/J8_xy.vrix_ui"},
        {"PS '1' 'dir//J8_xy.vrix_ui' 'more'", "show panel=1 file=dir//J8_xy.vrix_ui extra=more"},
        {"RC 3 5 7 ',' 0", "route device=3 source=5 destination=7 extra= flag=0"},
        {"RC 3 5 7 ',salvo 2' 1", "route device=3 source=5 destination=7 extra=salvo 2 flag=1"},
        {"RC 3 5 7 ','x' ' 0", "route device=3 source=5 destination=7 extra='x'  flag=0"},
        {"RC -1 0 -7 ',' 0", "route device=-1 source=0 destination=-7 extra= flag=0"},
        {"RC 0003 5 2147483647 ',a b' 1", "route device=3 source=5 destination=2147483647 extra=a b flag=1"},
        {"RC 3 5 7 ',' 0' 1", "route device=3 source=5 destination=7 extra=' 0 flag=1"},
        {"RN 11 0 12", "name device=11 kind=0 index=12"},
        {"RN 0 1 -2147483648", "name device=0 kind=1 index=-2147483648"},
        {"RN 999999999 1 0", "name device=999999999 kind=1 index=0"},
        {"RN 0000000011 0 2147483647", "name device=11 kind=0 index=2147483647"},
        {"RN 11 -0 007", "name device=11 kind=0 index=7"},
        {"RP 11 1 64", "poll device=11 1..64"},
        {"RP 1 1000000000 -5", "poll device=1 1000000000..-5"},
        {"RR 11 1 64", "register device=11 1..64"},
        {"RR 11 1 64 'ADD'", "register device=11 1..64 add"},
        {"TP 'text=CAM 1' '1' 'VidTally'", "put property=text value=CAM 1 panel=1 control=VidTally"},
        {"TP 'text=' '1' 'AudTally'", "put property=text value= panel=1 control=AudTally"},
        {"TP 'select=-1' '1' 'Sources'", "put property=select value=-1 panel=1 control=Sources"},
        // Read from the right: quotes, spaces and '=' in the value arrive unchanged.
        {"TP 'text=it's' '1' 'L'", "put property=text value=it's panel=1 control=L"},
        {"TP 'text=a' 'b' '1' 'L'", "put property=text value=a' 'b panel=1 control=L"},
        {"TP 'text=x=y' '1' 'L'", "put property=text value=x=y panel=1 control=L"},
        {"TP 'text=''' '1' 'L'", "put property=text value='' panel=1 control=L"},
        // The first '=' ends the property, before the eighth byte, at it or past it.
        {"TP 'enabled=a=b' '1' 'L'", "put property=enabled value=a=b panel=1 control=L"},
        {"TP 'property=a=b' '1' 'L'", "put property=property value=a=b panel=1 control=L"},
        {"TP 'statesheet=Lo=Hi' '1' 'L'", "put property=statesheet value=Lo=Hi panel=1 control=L"},
        {"TP '=text' '1' 'L'", "put property= value=text panel=1 control=L"},
        {"TP 'a=' '1' 'L'", "put property=a value= panel=1 control=L"},
        {"TG '1' 'Take' 'value'", "get panel=1 control=Take property=value"},
        {"ET 1 1000", "timer id=1 every=1000"},
        {"ET 1", "timer id=1 stop"},
        {"ET 1 0", "timer id=1 every=0"},
        {"ET -3 2147483647", "timer id=-3 every=2147483647"},
        {"SD 'J8 SDI Router'", "device name=J8 SDI Router"},
        {"SD 'it's'", "device name=it's"},
        {"SD ''", "device name="},
        {"XI '1' 'alm_'", "ids panel=1 prefix=alm_"},
        {"XI '1' ''", "ids panel=1 prefix="},
        {"AS", "close"},
    };
    for (const auto& c : cases) {
        // The parsed command points into the text it was read from. The table's string literals
        // live as long as the program, so the views are still good when shape() reads them.
        const parsed_command parsed = parse_command(c.text);
        // This has to be an ASSERT: the next line dereferences the optional, which must not happen
        // when the parse failed.
        ASSERT_TRUE(parsed.command.has_value()) << c.text << ": " << parsed.problem;
        EXPECT_EQ(shape(*parsed.command), c.shape) << c.text;
    }
}

// The fields of "TP" are found from the right a word at a time: ids and values of every length
// around the word size, with quotes in the value at its ends, give the fields as written.
TEST(command_parser, finds_the_text_put_fields_whatever_their_lengths) {
    // '&' is one bit off the quote: right behind a quote it must not be taken for one.
    const std::string letters = "&BCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
    // Lengths 0 to 25 move the separators across every offset of an eight-byte word and through
    // more than three words. The alphabet has 32 characters, so substr gives an id of exactly the
    // length asked for, and every id that is not empty starts with '&' right behind its opening
    // quote.
    for (std::size_t control = 0; control <= 25; ++control) {
        // The panel lengths sit just below, at and just above one word, with the empty id, a
        // single character and one past two words besides.
        for (std::size_t panel : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                  std::size_t{17}}) {
            // The last value, "a' '&b", contains the very sequence that separates two fields. With
            // panel "&" and control "&B" the command is TP 'text=a' '&b' '&' '&B', and only a
            // search from the right finds that the last two fields are the ids and the rest is
            // value.
            for (const std::string value : {"", "'", "x'", "'&", "it's a 'quote' here", "a' '&b"}) {
                const std::string control_id = letters.substr(0, control);
                const std::string panel_id = letters.substr(0, panel);
                // The text is kept in a variable of its own because the parsed fields are views
                // into it: a temporary built inside the call would be gone before shape() reads
                // them.
                const std::string text = "TP 'text=" + value + "' '" + panel_id + "' '" + control_id + "'";
                const parsed_command parsed = parse_command(text);
                ASSERT_TRUE(parsed.command.has_value()) << text << ": " << parsed.problem;
                EXPECT_EQ(shape(*parsed.command),
                          "put property=text value=" + value + " panel=" + panel_id + " control=" + control_id)
                    << text;
            }
        }
    }
}

// Positions in the messages count from 1, and a text that ends too early is reported one past its
// end: "CD" has two characters, so the missing space is at character 3. Numbers are refused for
// their size and not wrapped: 4294967297 is 2^32 + 1, which would become timer 1 if it were cut to
// 32 bits. A trailing space is an error as well: "ET 1 " asks for an interval and does not count
// as the stop form.
TEST(command_parser, refuses_texts_that_are_not_commands_and_says_why) {
    const struct {
        const char* text;
        // Tells a text whose verb is not one of the protocol's from a known command with bad
        // fields. Verbs are case-sensitive, so "cd" is unknown although "CD" is not.
        bool known_verb;
        // A part of the message, not all of it. Cases where the position matters include "at
        // character N"; the others leave it out.
        const char* problem;
    } cases[] = {
        {"", false, "expected a command verb"},
        {"X", false, "expected a command verb"},
        {"XX '1'", false, "unknown command verb"},
        {"cd '1' 'Take'", false, "unknown command verb"},
        {"CD", true, "expected a space before the panel id at character 3"},
        {"CD '1'", true, "expected a space before the control id at character 7"},
        {"CD  '1' 'Take'", true, "expected ' opening the panel id at character 4"},
        {"CD '1' 'Take", true, "expected ' closing the control id"},
        {"CD '1' 'Take' ", true, "expected the end of the command at character 14"},
        {"CD 1 Take", true, "expected ' opening the panel id"},
        {"RN 11 0", true, "expected a space before the index"},
        {"RN 11 0 x", true, "expected a decimal number for the index"},
        {"RN 11 0 +3", true, "expected a decimal number for the index"},
        {"RN 11 0 3.5", true, "expected the end of the command"},
        {"RN 11 0 2147483648", true, "expected a 32-bit number for the index"},
        {"RN 11 0 99999999999999999999", true, "expected a 32-bit number for the index"},
        {"RN 11 0 3 ", true, "expected the end of the command at character 10"},
        {"RN 11  0 3", true, "expected a decimal number for the kind at character 7"},
        {"RN 11 0 3x", true, "expected the end of the command at character 10"},
        {"RN 11 0 ", true, "expected a decimal number for the index at character 9"},
        {"RN11 0 3", true, "expected a space before the device at character 3"},
        {"RP 11 1", true, "expected a space before the last destination"},
        {"ET 1 ", true, "expected a decimal number for the interval at character 6"},
        {"ET 1 -", true, "expected a decimal number for the interval"},
        {"ET 4294967297", true, "expected a 32-bit number for the timer id"},
        {"RC 3 5 7 '' 0", true, "opening the extra field"},
        {"RC 3 5 7 ',' 2", true, "the flag 0 or 1 at the end"},
        {"RC 3 5 7 ','", true, "opening the extra field"},
        {"RC 3 5 7 ',' 0 ", true, "the flag 0 or 1 at the end"},
        {"RC 3 5 7x ',' 0", true, "a space and ',' opening the extra field at character 9"},
        {"RC 3 5 ',' 0", true, "expected a decimal number for the destination"},
        {"RR 11 1 64 'add'", true, "' 'ADD''"},
        {"ET", true, "expected a space before the timer id"},
        {"ET 1 1000 5", true, "expected the end of the command"},
        {"TP", true, "opening the assignment"},
        {"TP 'text=a'", true, "found fewer fields"},
        {"TP 'text=a' '1'", true, "found two fields"},
        {"TP 'texta' '1' 'L'", true, "expected an assignment 'property=value'"},
        {"TP 'text=a' '1' 'L", true, "' closing the control id at the end"},
        {"TG '1' 'L'", true, "expected a space before the property name"},
        {"SD", true, "opening the device name"},
        {"SD 'J8 SDI Router", true, "closing the device name"},
        {"PI '1' ''", true, "expected a layout file name, found an empty one"},
        {"AS ", true, "expected the end of the command at character 3"},
    };
    for (const auto& c : cases) {
        const parsed_command parsed = parse_command(c.text);
        // EXPECT and not ASSERT, since nothing below needs a command: one text wrongly accepted
        // does not hide the results of the later cases.
        EXPECT_FALSE(parsed.command.has_value()) << c.text;
        EXPECT_EQ(parsed.known_verb, c.known_verb) << c.text;
        // find returns npos when the expected words are not in the message; the failure then
        // prints the message that was given.
        EXPECT_NE(parsed.problem.find(c.problem), std::string::npos)
            << c.text << ": the problem is \"" << parsed.problem << "\"";
    }
}

}  // namespace
}  // namespace vrix_host
