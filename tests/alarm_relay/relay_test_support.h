// What the alarm relay suites share: a panel of their own that can switch the relay on and
// records the events that reach it, and a catcher for the lines written to the debugger output.
#pragma once

#include <string>
#include <vector>

#include "vrix_debug_output.h"
#include "vrix_script_helper.h"

namespace vrix_test {

// One control event as it reached `controlEvent`, its texts copied out of the view.
struct seen_event {
    std::string panel;
    std::string control;
    std::string command;
    std::string value;
    bool operator==(const seen_event&) const = default;
};

// The J8 panel leaves the relay off; a panel that wants it sets `alarmRelay` in its
// constructor, as this one does when asked.
class relay_panel final : public vrix_script_helper {
public:
    relay_panel(vrix_client_callback* host, bool relayOn) : vrix_script_helper(host, "") {
        alarmRelay = relayOn;
    }

    void controlEvent(controlEventView& event) override {
        events.push_back({std::string(static_cast<const char*>(event.panel())),
                          std::string(static_cast<const char*>(event.control())),
                          std::string(static_cast<const char*>(event.command())),
                          std::string(static_cast<const char*>(event.value()))});
    }
    int32_t routerReport(routerReportView&) override { return 0; }
    vrix_string hostQuery(hostQueryView&) override { return vrix_string(); }
    void timerEvent(int32_t) override {}

    std::vector<seen_event> events;
};

// Receives every text written to the debugger output while it lives, byte for byte, in place
// of standard error.
class debug_line_catcher {
public:
    debug_line_catcher() { vrix_set_debug_output_receiver(&receive, this); }
    ~debug_line_catcher() { vrix_set_debug_output_receiver(nullptr, nullptr); }
    debug_line_catcher(const debug_line_catcher&) = delete;
    debug_line_catcher& operator=(const debug_line_catcher&) = delete;

    std::vector<std::string> lines;

private:
    static void receive(const char* text, void* context) {
        static_cast<debug_line_catcher*>(context)->lines.emplace_back(text);
    }
};

}  // namespace vrix_test
