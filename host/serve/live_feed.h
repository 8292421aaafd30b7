// What the page is told: the whole state when it opens (the panels drawn from their layout
// with their properties now, the routers, the clock, the ledger, the recent trace), and after
// that the updates: what changed after each job and each delivery of ticks, with the trace
// events that came meanwhile. Everything here runs on the host's thread.
//
// As the host's trace sink, it turns every event into a JSON entry at once (the line the text
// trace would print, its kind and its time), and keeps no reference to the event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/trace.h"
#include "serve/event_hub.h"
#include "serve/host_thread.h"
#include "serve/panel_look.h"

namespace vrix_host::serve {

class live_feed : public trace_sink {
public:
    // Updates go to `hub`; the last `trace_kept` trace entries are kept for pages that open later.
    explicit live_feed(event_hub& hub, std::size_t trace_kept = 2000) : hub_(hub), trace_kept_(trace_kept) {}

    void record(const trace_event& event) override;

    // After the load: what the first update is measured against.
    void start(host_context& context);
    // After a job or ticks: publishes an update when anything changed or was traced.
    void publish(host_context& context);
    // The whole state now, numbered with the last update it includes. Texts may hold bytes
    // that are not UTF-8: dump with error_handler_t::replace.
    nlohmann::json state(host_context& context);
    uint64_t seq() const { return seq_; }

    // The number of steps recorded so far, shown on the page.
    void recorded_steps(std::size_t steps) { recorded_steps_ = steps; }

private:
    event_hub& hub_;
    const std::size_t trace_kept_;
    uint64_t seq_ = 0;
    uint64_t trace_seq_ = 0;
    std::vector<nlohmann::json> pending_;  // trace entries since the last update
    std::deque<nlohmann::json> recent_;    // the last trace entries, for the whole state
    host_look last_;
    std::optional<nlohmann::json> last_clock_;
    std::size_t recorded_steps_ = 0;
    std::size_t published_steps_ = 0;
    std::size_t published_breaches_ = 0;
};

// The JSON of parts of the state, for the state document and the updates.
nlohmann::json panel_json(const panel_state& panel);
nlohmann::json control_json(const control_state& control);
nlohmann::json routers_json(const facility& devices);
nlohmann::json clock_json(const clock_state& clock);
nlohmann::json ledger_json(const emulated_host& host);

}  // namespace vrix_host::serve
