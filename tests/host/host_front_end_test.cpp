// What the emulated host offers front ends that test a script beyond what an operator, the
// routers and the timers produce: the observer's view of who has control, notifications with
// any data, raw calls of the script's callback, and replies rewritten as a bad host would
// give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dottedCommandRecord.h"
#include "host_records.h"
#include "host_test_support.h"
#include "model/emulated_host.h"
#include "model/message_text.h"

namespace vrix_host {
namespace {

// Writes down who has control: "script" and "/script" around each call of the script, "host"
// and "/host" around each call of the host, and each command.
class control_log final : public host_observer {
public:
    void script_called(script_call, const notification*) override { lines.push_back("script"); }
    void script_returned() override { lines.push_back("/script"); }
    void command_received(std::string_view text) override { lines.push_back("command " + std::string(text)); }
    void host_called() override { lines.push_back("host"); }
    void host_returned() override { lines.push_back("/host"); }

    std::vector<std::string> lines;
};

class host_front_end_test : public ::testing::Test {
protected:
    void load(const std::string& fault = "none") { host.load(testing::probe_script(fault), PROBE_DATA_DIR); }
    std::string label(const std::string& id) const { return host.panels().find("1")->find(id)->text; }

    trace_log log;
    emulated_host host{testing::probe_facility(), log};
};

TEST_F(host_front_end_test, the_observer_is_told_when_the_script_calls_the_host_and_when_that_returns) {
    load();
    control_log calls;
    host.set_observer(&calls);
    host.send(control_event{"1", "send", "cmd=RN 7 0 3"});
    host.set_observer(nullptr);
    EXPECT_EQ(calls.lines, (std::vector<std::string>{
                               "script",
                               "host", "command RN 7 0 3", "/host",       // the command
                               "host", "/host",                           // its reply handed back
                               "host", "command TP 'text=S3' '1' 'Reply'", "/host",
                               "/script",
                           }));
}

TEST_F(host_front_end_test, any_notification_reaches_the_script_as_it_is) {
    load();
    host.send(router_report{99, -5, 2147483647, "it's 'quoted'"});
    EXPECT_EQ(label("Report"), "99,-5,2147483647,it's 'quoted'");
    host.send(timer_tick{-2147483647 - 1, 0});
    EXPECT_EQ(label("Tick"), "tick -2147483648");
    host.send(control_event{"7", "Nowhere", "x.y=z"});
    EXPECT_EQ(label("Event"), "7/Nowhere/x/z");
    host.send(host_query{"get.a"});
    host.unload();
    EXPECT_TRUE(host.ledger().clean());
    EXPECT_TRUE(host.warnings().empty());
}

TEST_F(host_front_end_test, a_null_query_text_is_an_empty_query_to_the_script) {
    load();
    EXPECT_EQ(host.query(nullptr), "echo:");
    EXPECT_EQ(log.events().back().kind, trace_kind::answer);
    host.unload();
    EXPECT_TRUE(host.ledger().clean());
}

TEST_F(host_front_end_test, a_raw_call_passes_reason_and_data_through_and_returns_the_result) {
    load();
    const std::size_t before = log.events().size();
    EXPECT_EQ(host.call_raw(8, nullptr), nullptr);
    EXPECT_EQ(log.events()[before].kind, trace_kind::notification);
    EXPECT_EQ(log.events()[before].text, "raw call of the script's callback with reason 8 and data null");
    // The probe answers a query with a fresh buffer, which the raw caller then owns.
    char query[] = "q";
    void* answer = host.call_raw(CB_HOST_QUERY, query);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(static_cast<const char*>(answer), "echo:q");
    host.call_raw(CB_RELEASE, answer);
    host.call_raw(CB_RELEASE, nullptr);
    host.call_raw(CB_TIMER, reinterpret_cast<void*>(static_cast<intptr_t>(3)));
    EXPECT_EQ(label("Tick"), "tick 3");
    host.unload();
    EXPECT_TRUE(host.ledger().clean());
}

TEST_F(host_front_end_test, an_exception_from_a_raw_call_is_a_breach) {
    load("throws");
    controlEventRecord record{};
    const dottedCommandRecord command("press");
    record.panel = "1";
    record.control = "boom";
    record.command = &command;
    EXPECT_EQ(host.call_raw(CB_CONTROL_EVENT, &record), nullptr);
    ASSERT_EQ(host.ledger().breaches().size(), 1u);
    EXPECT_EQ(host.ledger().breaches()[0],
              "an exception left the script's callback (boom) (during the raw call of the script's callback with "
              "reason 2 and data " + address_text(&record) + ")");
    host.unload();
}

TEST_F(host_front_end_test, a_reply_rewriter_answers_in_the_host_s_place_and_the_ledger_keeps_its_rules) {
    std::vector<std::string> asked;
    host.set_reply_rewriter([&](std::string_view command, const std::string& reply) -> std::optional<std::string> {
        asked.push_back(std::string(command) + " -> " + reply);
        if (command.starts_with("SD")) return std::nullopt;
        return "'odd";
    });
    load();
    host.send(control_event{"1", "send", "cmd=RN 7 0 3"});
    EXPECT_EQ(label("Reply"), "'odd");
    host.send(control_event{"1", "send", "cmd=SD 'Probe Router'"});
    EXPECT_EQ(label("Reply"), "(null)");
    host.unload();
    // The kept replies of PI and PS are rewritten too and still not handed back; the fresh one
    // of RN is; commands without a reply (TP, AS) are never asked about.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "PI '1' '" PROBE_DATA_DIR "/probe.vrix_ui' -> OK",
                         "PS '1' '" PROBE_DATA_DIR "/probe.vrix_ui' -> OK",
                         "RN 7 0 3 -> S3",
                         "SD 'Probe Router' -> 7 0",
                     }));
    EXPECT_TRUE(host.ledger().clean()) << host.ledger().breaches().front();
    EXPECT_EQ(host.ledger().null_hand_backs(), 1u);
}

}  // namespace
}  // namespace vrix_host
