#include "model/notification.h"

#include "model/message_text.h"

namespace vrix_host {

namespace {

struct describer {
    std::string operator()(const control_event& e) const {
        return "control event " + escaped(e.panel) + "/" + escaped(e.control) + " " + escaped(e.command);
    }
    std::string operator()(const router_report& r) const {
        return "router report device " + std::to_string(r.device) + " destination " +
               std::to_string(r.index) + " = source " + std::to_string(r.value) + " " + in_quotes(r.text);
    }
    std::string operator()(const timer_tick& t) const {
        return "timer " + std::to_string(t.id) + " tick at " + std::to_string(t.time_ms) + " ms";
    }
    std::string operator()(const host_query& q) const { return "host query " + in_quotes(q.text); }
};

}  // namespace

std::string describe(const notification& n) {
    return std::visit(describer{}, n);
}

}  // namespace vrix_host
