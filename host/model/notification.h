// What the host sends the script: control events, router reports, timer ticks and host
// queries, as values the host queues and delivers one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace vrix_host {

struct control_event {
    std::string panel;
    std::string control;
    std::string command;  // dotted-command text: "index=3", "press"
};

struct router_report {
    int32_t device = 0;
    int32_t index = 0;  // the destination
    int32_t value = 0;  // the source now on it
    std::string text;   // the source's name
};

struct timer_tick {
    int32_t id = 0;
    int64_t time_ms = 0;  // on the host's clock
};

struct host_query {
    std::string text;  // dotted-command text: "return.all"
};

using notification = std::variant<control_event, router_report, timer_tick, host_query>;

// "control event 1/Sources index=3", "router report device 1 destination 5 = source 3 'CAM 3'",
// "timer 1 tick at 1000 ms", "host query 'return=all'".
std::string describe(const notification& n);
// Appends describe(n) to `out`.
void append_description(std::string& out, const notification& n);

}  // namespace vrix_host
