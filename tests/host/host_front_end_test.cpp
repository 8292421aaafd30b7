// What the emulated host offers front ends that test a script beyond what an operator, the
// routers and the timers produce: the observer's view of who has control, notifications with
// any data, raw calls of the script's callback, and replies rewritten as a bad host would
// give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_records.h"
#include "host_test_support.h"
#include "model/emulated_host.h"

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
    host.send_control_event({"1", "send", "cmd=RN 7 0 3"});
    host.set_observer(nullptr);
    EXPECT_EQ(calls.lines, (std::vector<std::string>{
                               "script",
                               "host", "command RN 7 0 3", "/host",       // the command
                               "host", "/host",                           // its reply handed back
                               "host", "command TP 'text=S3' '1' 'Reply'", "/host",
                               "/script",
                           }));
}

}  // namespace
}  // namespace vrix_host
