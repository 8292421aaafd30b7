/*
 * Turns the host's state and trace into JSON for open pages, either whole through state() or as
 * numbered updates through publish(). start() takes a baseline of looks, clock and breach count;
 * publish() compares the present with it, sends what differs through the hub and makes the present
 * the new baseline. record() puts trace lines into two lists: pending_, which the next update
 * carries and clears, and recent_, which holds the latest ones for a page that opens later. The
 * calls that take a host_context read the host, so they belong on its thread.
 */
#include "serve/live_feed.h"

namespace vrix_host::serve {

namespace {

using nlohmann::json;

// Texts from the script may hold any bytes; invalid UTF-8 is replaced, never thrown about.
std::string dump(const json& value) {
    // An indent of -1 puts the text on one line, and line breaks inside strings come out escaped.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The properties of a control of `type`: an alarm's state and action text only for alarms.
json look_json(const control_look& look, control_type type) {
    json out = {{"text", look.text},
                {"pixmap", look.pixmap},
                {"statesheet", look.statesheet},
                {"select", look.select},
                {"enabled", look.enabled}};
    if (type == control_type::alarm) {
        out["alarm"] = look.alarm;
        out["value"] = look.value;
    }
    return out;
}

}  // namespace

json control_json(const control_state& c) {
    json out = look_json(look_now(c), c.type());
    out["id"] = c.id();
    out["type"] = control_type_name(c.type());
    out["geometry"] = c.definition->geometry ? json(*c.definition->geometry) : json(nullptr);
    if (c.type() == control_type::list) out["rows"] = c.rows;
    if (c.type() == control_type::menu) {
        out["command"] = c.definition->command;
        out["entries"] = c.definition->entries;
    }
    return out;
}

json panel_json(const panel_state& p) {
    json sheets = json::object();
    for (const auto& [name, style] : p.definition->statesheets) {
        sheets[name] = {{"look", style.look}, {"face", style.face}, {"text", style.text}};
    }
    json controls = json::array();
    for (const control_state& c : p.controls) controls.push_back(control_json(c));
    return {{"id", p.id},
            {"title", p.definition->title},
            {"file", p.file.filename().string()},
            {"shown", p.shown},
            {"statesheets", sheets},
            {"controls", controls}};
}

json routers_json(const facility& devices) {
    json out = json::array();
    for (const device& d : devices.devices()) {
        if (d.type != device_type::router) continue;
        // The first element is left out, so {0, 5, 7} goes out as [5, 7]. An empty vector has no
        // element to skip, hence the offset of 0.
        std::vector<int32_t> on(d.crosspoints.begin() + (d.crosspoints.empty() ? 0 : 1), d.crosspoints.end());
        out.push_back({{"number", d.number},
                       {"name", d.name},
                       {"sources", d.sources},
                       {"destinations", d.destinations},
                       {"crosspoints", on}});
    }
    return out;
}

json clock_json(const clock_state& clock) {
    json timers = json::array();
    for (const auto& [id, interval] : clock.timers) timers.push_back({{"id", id}, {"interval_ms", interval}});
    return {{"now_ms", clock.now_ms},
            {"running", clock.running},
            {"next_due_ms", clock.next_due ? json(*clock.next_due) : json(nullptr)},
            {"timers", timers}};
}

json ledger_json(const emulated_host& host) {
    const ledger& l = host.ledger();
    return {{"warnings", host.warning_count()},
            {"breaches", l.breaches()},
            {"replies_given", l.replies_given()},
            {"replies_handed_back", l.replies_handed_back()},
            {"replies_held", l.replies_held()}};
}

void live_feed::record(const trace_event& e) {
    json entry = {{"n", ++trace_seq_},
                  {"time_ms", e.time_ms},
                  {"kind", trace_kind_name(e.kind)},
                  {"line", text_trace_writer::format(e)}};
    // Copied here because the next line moves the entry away.
    pending_.push_back(entry);
    recent_.push_back(std::move(entry));
    while (recent_.size() > trace_kept_) recent_.pop_front();
}

void live_feed::start(host_context& context) {
    last_ = look_of(context.host.panels(), context.host.facility(), context.host.warning_count());
    last_clock_ = clock_json(context.clock());
    published_breaches_ = context.host.ledger().breach_count();
    // Lines traced before the baseline are not sent as an update; state() still serves them from
    // recent_, as far as trace_kept_ reaches.
    pending_.clear();
}

void live_feed::publish(host_context& context) {
    const emulated_host& host = context.host;
    host_look now = look_of(host.panels(), host.facility(), host.warning_count());
    const look_change change = changes(last_, now);
    json clock = clock_json(context.clock());
    json clock_shape = clock;
    // The time alone must not count as a change, or a running clock would cause an update whenever
    // it had moved. From 1000 to 1400 ms with next_due_ms still 2000 the shapes are equal; once
    // next_due_ms becomes 3000 they differ.
    clock_shape.erase("now_ms");
    json last_shape = last_clock_.value_or(json());
    last_shape.erase("now_ms");
    const bool clock_changed = clock_shape != last_shape;
    const bool breaches_changed = host.ledger().breach_count() != published_breaches_;
    const bool steps_changed = recorded_steps_ != published_steps_;
    if (change.empty() && pending_.empty() && !clock_changed && !breaches_changed && !steps_changed) return;

    // Carries the number seq_ takes on below, so the text and the hub agree on it.
    json update = {{"seq", seq_ + 1}, {"clock", clock}};
    json panels = json::array();
    // A panel new since the last update goes out whole, while "shown" and "controls" carry only
    // what changed in panels.
    for (const std::string& id : change.new_panels) panels.push_back(panel_json(*host.panels().find(id)));
    if (!panels.empty()) update["panels"] = panels;
    json shown = json::array();
    for (const std::string& id : change.shown_panels) shown.push_back({{"panel", id}, {"shown", host.panels().find(id)->shown}});
    if (!shown.empty()) update["shown"] = shown;
    json controls = json::array();
    for (const control_change& c : change.controls) {
        const control_state* control = host.panels().find(c.panel)->find(c.control);
        // The full look is sent even if a single property changed, with the panel and id to find
        // the control by. Geometry and type go out only with a whole panel.
        json item = look_json(c.now, control->type());
        item["panel"] = c.panel;
        item["id"] = c.control;
        controls.push_back(item);
    }
    if (!controls.empty()) update["controls"] = controls;
    json crosspoints = json::array();
    for (const crosspoint_change& x : change.crosspoints) {
        crosspoints.push_back({{"router", x.router}, {"destination", x.destination}, {"source", x.after}});
    }
    if (!crosspoints.empty()) update["crosspoints"] = crosspoints;
    // The reply counts are not compared themselves; they go along when a warning, a breach or a
    // trace line gives reason to send the ledger.
    if (change.warnings_changed || breaches_changed || !pending_.empty()) update["ledger"] = ledger_json(host);
    if (!pending_.empty()) update["trace"] = pending_;
    update["recording"] = {{"steps", recorded_steps_}};

    ++seq_;
    hub_.publish(seq_, dump(update));
    last_ = std::move(now);
    last_clock_ = std::move(clock);
    published_breaches_ = host.ledger().breach_count();
    published_steps_ = recorded_steps_;
    pending_.clear();
}

json live_feed::state(host_context& context) {
    // What changed and was not yet published goes out first, so that no update after this
    // state repeats a part of it.
    publish(context);
    const emulated_host& host = context.host;
    json panels = json::array();
    for (const panel_state& p : host.panels().panels()) panels.push_back(panel_json(p));
    // seq_ is now the number of the last update published, so a stream that passes it to
    // event_hub::next() goes on without a gap: after a state with 12 comes update 13.
    return {{"seq", seq_},
            {"panels", panels},
            {"routers", routers_json(host.facility())},
            {"clock", clock_json(context.clock())},
            {"ledger", ledger_json(host)},
            {"trace", json(recent_)},
            {"recording", {{"steps", recorded_steps_}}}};
}

}  // namespace vrix_host::serve
