// Garbled and hostile command texts: the host neither crashes nor replies, and warns, naming
// the text. Thousands of random texts and mutations of valid commands go through the parser
// and the handler, and through the host's own callback as a script would send them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "model/command_handler.h"
#include "model/emulated_host.h"
#include "model/message_text.h"

namespace vrix_host {
namespace {

// Feeds command texts to a handler with its own facility, panels and timers, and checks that bad
// ones are turned down without a reply or a report. survive asks parse_command first: a text it
// refuses must pass the checks of expect_refused, one it accepts is simply handled. The random
// tests go through survive, while the listed texts go straight to expect_refused. The state lasts
// for one test, so an accepted command acts on what earlier ones left. The callback test uses an
// emulated_host of its own instead of the handler.
class hostile_commands : public ::testing::Test {
protected:
    void SetUp() override {
        // Loads panel 1, without which commands naming its controls would fail for want of a panel
        // and not for the fault under test. A fatal failure here makes gtest skip the test's body.
        ASSERT_TRUE(handler.handle("PI '1' '" + testing::probe_layout() + "'").reply.has_value());
    }

    // A text that is not a valid command must get no reply and one warning that names it.
    void expect_refused(const std::string& text) {
        const command_outcome outcome = handler.handle(text);
        EXPECT_FALSE(outcome.reply.has_value()) << in_quotes(text);
        // The count is asserted because the next line reads warnings[0].
        ASSERT_EQ(outcome.warnings.size(), 1u) << in_quotes(text);
        EXPECT_EQ(outcome.warnings[0].rfind(in_quotes(text), 0), 0u) << outcome.warnings[0];
        EXPECT_TRUE(outcome.reports.empty()) << in_quotes(text);
        EXPECT_FALSE(outcome.closes) << in_quotes(text);
    }

    // Whatever the text, handling it must not crash; texts the parser refuses are refused.
    void survive(const std::string& text) {
        // An accepted text may be carried out or turned down by the handler, so its outcome is
        // left unchecked; only getting through the call counts.
        if (parse_command(text).command) {
            (void)handler.handle(text);
        } else {
            expect_refused(text);
        }
    }

    facility devices = testing::probe_facility();
    panel_model panels;
    timer_service timers;
    // Members are built in the order they are declared, so the handler has to come after the three
    // it is given.
    command_handler handler{devices, panels, timers};
    // The fixed seed makes each test start from the same engine state on every run, so a failure
    // can be repeated.
    std::mt19937 random{20240611};
};

// Starting points for the mutations, some both with and without their last argument, as in ET 1
// and ET 1 1000.
const std::vector<std::string> valid_commands = {
    "CD '1' 'Button'", "CE '1' 'Button'", "RC 7 1 2 ',' 0", "RN 7 0 1", "RN 9 1 2", "RP 7 1 3",
    "RR 7 1 3", "RR 7 1 3 'ADD'", "TP 'text=hello' '1' 'Reply'", "TP 'select=-1' '1' 'List'",
    "TG '1' 'Reply' 'text'", "ET 1 1000", "ET 1", "SD 'Probe Router'", "XI '1' 'alm_'",
};

TEST_F(hostile_commands, random_bytes_are_refused) {
    std::uniform_int_distribution<int> length(0, 80);
    // Zero is left out because a command passed to the callback as a bare pointer ends at its
    // first zero byte.
    std::uniform_int_distribution<int> byte(1, 255);
    for (int i = 0; i < 20000; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), ' ');
        for (char& c : text) c = static_cast<char>(byte(random));
        survive(text);
    }
}

TEST_F(hostile_commands, mutations_of_valid_commands_never_crash_and_broken_ones_are_refused) {
    const std::string alphabet = "' =,.-0123456789ACDEGINPRSTXa\x01\xff";
    std::uniform_int_distribution<int> pick_char(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> kind(0, 4);
    for (const std::string& valid : valid_commands) {
        for (int i = 0; i < 2000; ++i) {
            std::string text = valid;
            // One, two or three edits in turn: i = 0 gives 1, i = 2 gives 3, and i = 3 gives 1
            // again.
            const int edits = 1 + i % 3;
            // An edit may empty the text; the loop then stops, since size() - 1 would wrap around
            // to a huge position.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
                const std::size_t where = at(random);
                switch (kind(random)) {
                case 0: text.erase(where, 1); break;
                case 1: text.insert(where, 1, alphabet[static_cast<std::size_t>(pick_char(random))]); break;
                case 2: text[where] = alphabet[static_cast<std::size_t>(pick_char(random))]; break;
                case 3: text.resize(where); break;
                // Repeats up to five characters in place, fewer near the end, where substr stops.
                // "ET 1" with where 3 becomes "ET 11".
                default: text.insert(where, text.substr(where, 5)); break;
                }
            }
            survive(text);
        }
    }
}

TEST_F(hostile_commands, hostile_texts_get_no_reply_and_a_warning) {
    // Some of these are broken in form, others are well formed but ask for something that is not
    // there, as CE '1' 'Nope' does beside the valid CE '1' 'Button'.
    const std::vector<std::string> texts = {
        std::string(1 << 20, 'A'),
        "TP '" + std::string(100000, '\'') ,
        "TP " + std::string(5000, '\''),
        "TP '" + std::string(2000, '=') + "' '1' 'Reply' '",
        "SD '" + std::string(70000, ' '),
        "RN 2147483647 2147483647 2147483647",
        "RN -2147483648 0 0",
        "RN 7 2 1",
        "RN 10 0 1",
        "RN 99 0 1",
        "RP 7 -2147483648 2147483647",
        "RR 7 1 2000000000",
        "RR 7 3 1",
        "RP 8 1 2",
        "RC 7 9 1 ',' 0",
        "RC 7 1 4 ',' 0",
        "RC 99 1 1 ',' 0",
        "ET 1 -5",
        "CE '1' 'Nope'",
        "CD '9' 'Button'",
        "XI '9' ''",
        "TG '1' 'Reply' 'nonsense'",
        "TG '1' 'Reply' 'select'",
        "TP 'select=99' '1' 'List'",
        "TP 'select=0' '1' 'List'",
        "TP 'select=1' '1' 'Reply'",
        "TP 'select=1x' '1' 'List'",
        "TP 'colour=red' '1' 'Reply'",
        "TP 'statesheet=Nope' '1' 'Button'",
        "TP 'pixmap=/images/missing.png' '1' 'Toggle'",
        "TP 'enabled=maybe' '1' 'Button'",
        "PI '1' '" + testing::probe_data("no_such_layout.vrix_ui") + "' 'x' 'y'",
        "\x01\x02\x03",
        "\xff\xfe\xfd",
        "AS AS",
        "  ",
        "'",
    };
    for (const std::string& text : texts) expect_refused(text);

    // A panel its layout file lacks gets no reply either; the file is unusable input for the run.
    const command_outcome no_panel = handler.handle("PS '7' '" + testing::probe_layout() + "'");
    EXPECT_FALSE(no_panel.reply.has_value());
    ASSERT_TRUE(no_panel.input_failure.has_value());
    EXPECT_EQ(no_panel.input_failure->file(), testing::probe_layout());
}

TEST_F(hostile_commands, the_host_callback_refuses_them_as_a_script_would_send_them) {
    trace_log log;
    emulated_host host(testing::probe_facility(), log);
    // CE '1' 'Button' is among the valid commands above, yet it is refused here because this host
    // has loaded no panel.
    const std::vector<std::string> texts = {"", "Z", "RN", "TP 'x' 'y'", "CE '1' 'Button'",
                                            std::string(300, '\x7f'), "RN 7 0 1 2"};
    for (const std::string& text : texts) {
        const std::size_t before = host.warnings().size();
        EXPECT_EQ(host.callback(const_cast<char*>(text.c_str()), CB_COMMAND), nullptr) << in_quotes(text);
        EXPECT_EQ(host.warnings().size(), before + 1) << in_quotes(text);
    }
    // A null text and an unknown reason are warned about too.
    EXPECT_EQ(host.callback(nullptr, CB_COMMAND), nullptr);
    EXPECT_EQ(host.callback(nullptr, 42), nullptr);
    // Seven texts with one warning each and the two calls above make nine.
    EXPECT_EQ(host.warnings().size(), texts.size() + 2);
    EXPECT_NE(host.warnings().back().find("reason 42"), std::string::npos);
    EXPECT_TRUE(host.ledger().clean());
}

}  // namespace
}  // namespace vrix_host
