/*
 * Turns one command text into changes on the facility, the panels and the timers, and into an
 * outcome the caller acts on. handle() first tries a short cut for texts whose ending it has seen
 * before; otherwise it parses the text and lets the command's type pick the run() overload.
 * Helpers that look something up return null after adding the warning themselves, so a run() that
 * gets null just returns. The short cut rests on remember_tail(), which run() calls once both ids
 * are found, and on the panels' generation, which tells whether the remembered pointers may still
 * be used.
 */
#include "model/command_handler.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "model/message_text.h"

namespace vrix_host {

namespace {

// Compares byte by byte, so only letters that tolower() maps as single bytes match across case.
// The casts are needed because tolower() is undefined for negative char values.
bool same_but_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Lives for one handle() call: it holds a view of the command text and a reference to the caller's
// outcome, so it must outlive neither.
struct command_handler::context {
    std::string_view text;
    command_outcome& outcome;

    void warn(const std::string& problem) {
        outcome.warnings.push_back(in_quotes(text) + ": " + problem + "; no reply");
        outcome.eventful = true;
    }
    void report(router_report r) {
        outcome.reports.push_back(std::move(r));
        outcome.eventful = true;
    }
    void reply(std::string text_) {
        outcome.reply = std::move(text_);
        outcome.kind = reply_kind::fresh;
    }
    // An empty view still makes a reply, the empty string, which differs from having none.
    void reply(std::string_view text_) {
        outcome.reply.emplace(text_);
        outcome.kind = reply_kind::fresh;
    }
};

command_outcome command_handler::handle(std::string_view text) {
    command_outcome outcome;
    handle(text, outcome);
    return outcome;
}

// The view must stay valid for the whole call, because the parsed command points into it instead
// of copying.
void command_handler::handle(std::string_view text, command_outcome& outcome) {
    outcome.reply.reset();
    outcome.kind = reply_kind::none;
    // Whatever sets one of these fields must also set eventful, or its content would leak into the
    // next command's outcome.
    if (outcome.eventful) [[unlikely]] {
        outcome.warnings.clear();
        outcome.reports.clear();
        outcome.input_failure.reset();
        outcome.closes = false;
        outcome.eventful = false;
    }
    context c{text, outcome};
    // tail_slot() reads the last eight bytes, so shorter texts must not reach the short cuts. When
    // a short cut returns false it has changed nothing and the full parse below takes over.
    if (text.size() >= 8) {
        if (text[0] == 'T' && text[1] == 'P' && text_put_by_tail(text, c)) return;
        if (text[0] == 'C' && (text[1] == 'E' || text[1] == 'D') && enable_by_tail(text)) return;
    }
    // After a short cut parsed_ still holds an earlier command, whose views may be stale; it is
    // read only after this refill.
    parsed_command& parsed = parsed_;
    parse_command(text, parsed);
    if (!parsed.command) [[unlikely]] {
        not_a_command(c, parsed);
        return;
    }
    std::visit([&](const auto& command) { run(c, command); }, *parsed.command);
}

// There is at most one registration per router, so the first match decides. The sign is tested
// before the cast, which would turn a negative number into a huge index.
bool command_handler::registered(int32_t device, int32_t destination) const {
    for (const registration& r : registrations_) {
        if (r.device != device) continue;
        return destination >= 0 && static_cast<std::size_t>(destination) < r.destinations.size() &&
               r.destinations[static_cast<std::size_t>(destination)];
    }
    return false;
}

// Reads the crosspoint as it is now, so a caller reporting a change must make the change first.
router_report command_handler::report_of(int32_t device, int32_t destination) const {
    router_report report;
    report.device = device;
    report.index = destination;
    report.value = facility_.crosspoint(device, destination);
    const vrix_host::device* d = facility_.find(device);
    // Source numbers count from 1: source 3 is sources[2]. With 0 or a number past the list, the
    // report carries the number without a source name.
    if (d != nullptr && report.value >= 1 && static_cast<std::size_t>(report.value) <= d->sources.size()) {
        report.text = d->sources[static_cast<std::size_t>(report.value) - 1];
    }
    return report;
}

const device* command_handler::router(context& c, int32_t number) {
    const device* d = facility_.find(number);
    if (d == nullptr) {
        c.warn("the facility has no device " + std::to_string(number));
        return nullptr;
    }
    if (d->type != device_type::router) {
        c.warn("device " + std::to_string(number) + " (" + in_quotes(d->name) + ") is not a router");
        return nullptr;
    }
    return d;
}

// Accepts only 1 <= first <= last <= count. For a router with 16 destinations, 5 to 16 passes,
// while 0 to 4, 5 to 17 and 6 to 5 are refused. Callers rely on this to loop and index without
// further checks.
bool command_handler::destination_range(context& c, const device& router, int32_t first, int32_t last) {
    const auto count = static_cast<int32_t>(router.destinations.size());
    if (first < 1 || last > count || first > last) {
        c.warn("destinations " + std::to_string(first) + " to " + std::to_string(last) +
               " are not a range of router " + std::to_string(router.number) + " (1 to " +
               std::to_string(count) + ")");
        return false;
    }
    return true;
}

inline panel_state* command_handler::panel(context& c, std::string_view id) {
    panel_state* p = panels_.find(id);
    if (p == nullptr) [[unlikely]] no_panel(c, id);
    return p;
}

inline control_state* command_handler::control(context& c, panel_state& panel, std::string_view id) {
    control_state* s = panel.find(id);
    if (s == nullptr) [[unlikely]] no_control(c, panel, id);
    return s;
}

void command_handler::not_a_command(context& c, const parsed_command& parsed) {
    c.warn(parsed.known_verb ? "malformed command: " + parsed.problem : "unknown command");
}

void command_handler::no_panel(context& c, std::string_view id) {
    c.warn("panel " + in_quotes(id) + " is not loaded");
}

void command_handler::no_control(context& c, const panel_state& panel, std::string_view id) {
    c.warn("panel " + in_quotes(panel.id) + " has no control " + in_quotes(id));
}

void command_handler::run(context& c, const commands::control_enable& command) {
    panel_state* p = panel(c, command.panel);
    if (p == nullptr) return;
    control_state* s = control(c, *p, command.control);
    if (s == nullptr) return;
    s->enabled = command.enable;
    // Only reached when both look-ups succeeded, so a remembered tail has both pointers set.
    remember_tail(command.panel, command.control, *p, *s);
}

void command_handler::run(context& c, const commands::panel_load& command) {
    const std::filesystem::path file(command.file);
    panel_state* p = panels_.find(command.panel);
    // "PS" of the panel that "PI" loaded from the same file shows it as it is.
    if (p == nullptr || !command.show || p->file != file) {
        // A layout that cannot be used leaves the command without a reply: kind and reply keep the
        // empty state handle() gave them, and the error travels in the outcome instead of as a
        // warning.
        try {
            panels_.load(command.panel, file, facility_);
        } catch (const input_error& error) {
            c.outcome.input_failure = error;
            c.outcome.eventful = true;
            return;
        }
        // Looked up again because p is null or was taken before the load.
        p = panels_.find(command.panel);
    }
    if (command.show) p->shown = true;
    // Set directly, since reply() would mark the text as fresh.
    c.outcome.reply = "OK";
    c.outcome.kind = reply_kind::kept;
}

void command_handler::run(context& c, const commands::crosspoint& command) {
    const device* d = router(c, command.device);
    if (d == nullptr) return;
    // The route comes before the report below, which reads the new crosspoint back from the
    // facility.
    if (!facility_.route(command.device, command.source, command.destination)) {
        c.warn("router " + std::to_string(command.device) + " has no crosspoint of source " +
               std::to_string(command.source) + " (1 to " + std::to_string(d->sources.size()) +
               ") onto destination " + std::to_string(command.destination) + " (1 to " +
               std::to_string(d->destinations.size()) + ")");
        return;
    }
    // Every crosspoint made on a registered destination is reported, also one that leaves the
    // source as it was: the router confirms what it did.
    if (registered(command.device, command.destination)) {
        c.report(report_of(command.device, command.destination));
    }
}

void command_handler::run(context& c, const commands::router_name& command) {
    // Does not use router(), because devices that are not routers may have names too; only the
    // type other is refused.
    const device* d = facility_.find(command.device);
    if (d == nullptr) {
        c.warn("the facility has no device " + std::to_string(command.device));
        return;
    }
    if (d->type == device_type::other) {
        c.warn("device " + std::to_string(command.device) + " (" + in_quotes(d->name) + ") has no names");
        return;
    }
    if (command.kind != 0 && command.kind != 1) {
        c.warn("kind " + std::to_string(command.kind) + " is neither 0 (sources) nor 1 (destinations)");
        return;
    }
    // A number without an entry (0, which stands for none, among them) has the empty name.
    const std::vector<std::string>& names = d->entries(command.kind);
    // Index 1 is names[0]. With four names, index 0 or 5 gets an empty reply, not a missing one.
    const bool named = command.index >= 1 && static_cast<std::size_t>(command.index) <= names.size();
    c.reply(named ? std::string_view(names[static_cast<std::size_t>(command.index) - 1]) : std::string_view());
}

void command_handler::run(context& c, const commands::router_poll& command) {
    const device* d = router(c, command.device);
    if (d == nullptr || !destination_range(c, *d, command.first, command.last)) return;
    // Polling does not depend on registration: 3 to 5 yields three reports, in rising order.
    for (int32_t destination = command.first; destination <= command.last; ++destination) {
        c.report(report_of(command.device, destination));
    }
}

void command_handler::run(context& c, const commands::router_register& command) {
    const device* d = router(c, command.device);
    if (d == nullptr || !destination_range(c, *d, command.first, command.last)) return;
    // Without 'ADD' the range replaces what the script registered on this router before.
    registration* r = nullptr;
    // An entry is added only when this loop finds none, which keeps one entry per router.
    for (registration& existing : registrations_) {
        if (existing.device == command.device) r = &existing;
    }
    // Adding may move the vector's entries, so r is taken from the new entry and not kept beyond
    // this call.
    if (r == nullptr) r = &registrations_.emplace_back(registration{command.device, {}});
    // Clears the flags but keeps their number, so the array does not shrink when the new range is
    // lower.
    if (!command.add) r->destinations.assign(r->destinations.size(), false);
    // Flags are indexed by destination number, so last = 8 needs nine of them.
    if (r->destinations.size() < static_cast<std::size_t>(command.last) + 1) {
        r->destinations.resize(static_cast<std::size_t>(command.last) + 1, false);
    }
    for (int32_t destination = command.first; destination <= command.last; ++destination) {
        r->destinations[static_cast<std::size_t>(destination)] = true;
    }
}

// The text must have at least eight bytes; memcpy reads them at any alignment. The shift by 58
// leaves the top six bits, 0 to 63, which fits the 64 slots: a larger knownTails would need a
// smaller shift to use them all.
std::size_t command_handler::tail_slot(std::string_view text) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15ull) >> 58) & (knownTails - 1);
}

bool command_handler::text_put_by_tail(std::string_view text, context& c) {
    // Different tails can share a slot, as those of panels 'P1' and 'XP1' with control 'C1' do, so
    // the slot is only a candidate until the whole tail compares equal.
    const known_tail& known = tails_[tail_slot(text)];
    const std::size_t n = known.tail.size();
    // "TP '" and an assignment before the tail.
    if (known.control == nullptr || known.generation != panels_.generation() || text.size() < n + 4 ||
        text[2] != ' ' || text[3] != '\'' || std::memcmp(text.data() + text.size() - n, known.tail.data(), n) != 0) {
        return false;
    }
    // Read as the parser reads it: the ids hold no quote, so the tail's gaps are the last two;
    // the property ends at the assignment's first '='.
    const std::string_view assignment = text.substr(4, text.size() - n - 4);
    // For "TP 'text=On' 'P1' 'C1'" the text has 22 bytes and the tail 11, which leaves 22 - 11 - 4
    // = 7 bytes: "text=On".
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) return false;
    const std::optional<property> p = property_named(assignment.substr(0, equals));
    // An unknown property goes back to the full path, which words the warning.
    if (!p) return false;
    // A value that set() refuses still counts as handled: the full path would only try it again
    // and warn twice.
    if (!known.panel->set(*known.control, *p, assignment.substr(equals + 1), problem_)) c.warn(problem_);
    return true;
}

bool command_handler::enable_by_tail(std::string_view text) {
    // "CE" and "CD" are their verb and the tail without its first quote: " 'panel' 'control'".
    const known_tail& known = tails_[tail_slot(text)];
    const std::size_t n = known.tail.size();
    // The null test must come first: an unused entry has an empty tail, and n - 1 would wrap. The
    // length must match exactly, as the two verb letters stand where the tail has its one quote:
    // "CE 'P1' 'C1'" has 12 bytes, its tail 11.
    if (known.control == nullptr || known.generation != panels_.generation() || text.size() != n + 1 ||
        std::memcmp(text.data() + 2, known.tail.data() + 1, n - 1) != 0) {
        return false;
    }
    // handle() lets only 'E' or 'D' through as the second letter, so anything but 'E' means
    // disable.
    known.control->enabled = text[1] == 'E';
    return true;
}

// Both ids must be views into the same command text, because the tail is found by pointer
// arithmetic around them, not rebuilt from the ids.
void command_handler::remember_tail(std::string_view panel_id, std::string_view control_id, panel_state& panel,
                                    control_state& control) {
    // Both ids are views into the command text, which has " '" before the panel id and ends
    // with the control id's closing quote; the tail is that, after a quote.
    const char* const from = panel_id.data() - 2;
    const std::string_view after_quote(from, static_cast<std::size_t>(control_id.data() + control_id.size() + 1 - from));
    // One-letter ids give exactly eight bytes, " 'a' 'b'"; an empty id can give fewer, which
    // tail_slot() could not read.
    if (after_quote.size() < 8) return;
    known_tail& known = tails_[tail_slot(after_quote)];
    // Copied, since the command text need not outlive the call. The quote is added by hand because
    // "CE" and "CD" have none there; that way a tail learned from one verb serves the others. An
    // earlier tail in the slot is overwritten.
    known.tail.assign(1, '\'');
    known.tail.append(after_quote);
    known.panel = &panel;
    known.control = &control;
    known.generation = panels_.generation();
}

void command_handler::run(context& c, const commands::text_put& command) {
    const std::optional<property> p = property_named(command.property);
    panel_state* target = panel(c, command.panel);
    if (target == nullptr) return;
    control_state* s = control(c, *target, command.control);
    if (s == nullptr) return;
    // Remembered before the property is checked, since the tail only names the panel and control
    // and holds even when the assignment is refused.
    remember_tail(command.panel, command.control, *target, *s);
    if (!p) {
        c.warn("unknown property " + in_quotes(command.property) +
               " (known: text, pixmap, statesheet, select, enabled; alarm and value of alarm controls)");
        return;
    }
    if (!target->set(*s, *p, command.value, problem_)) c.warn(problem_);
}

void command_handler::run(context& c, const commands::text_get& command) {
    panel_state* target = panel(c, command.panel);
    if (target == nullptr) return;
    control_state* s = control(c, *target, command.control);
    if (s == nullptr) return;
    // Tested before property_named(), so "all" is taken as the list and not as a property name.
    if (command.property == "all") {
        // Every property the control has as "name=value", one to a line.
        std::string all;
        // This order is the order of the lines in the reply. Properties the control lacks are left
        // out, so the reply can be empty.
        for (property p : {property::text, property::pixmap, property::statesheet, property::enabled,
                           property::select, property::alarm, property::value}) {
            if (!s->has(p)) continue;
            if (!all.empty()) all += '\n';
            all += std::string(property_name(p)) + "=" + s->get(p);
        }
        c.reply(std::move(all));
        return;
    }
    const std::optional<property> p = property_named(command.property);
    // A name that is no property and a property this control lacks get the same warning; the first
    // test also guards the dereference in the second.
    if (!p || !s->has(*p)) {
        c.warn("control " + in_quotes(command.control) + " has no property " + in_quotes(command.property));
        return;
    }
    c.reply(std::string(command.property) + "=" + s->get(*p));
}

void command_handler::run(context& c, const commands::timer& command) {
    // A missing interval and 0 both stop the timer; a negative one is refused below and leaves a
    // running timer as it was.
    if (!command.interval || *command.interval == 0) {
        timers_.stop(command.id);
        return;
    }
    if (*command.interval < 0) {
        c.warn("timer interval " + std::to_string(*command.interval) + " is negative");
        return;
    }
    timers_.start(command.id, *command.interval);
}

void command_handler::run(context& c, const commands::device_lookup& command) {
    // An unknown name gets no reply: that is how the host says "not found". The warning tells
    // the reader that the facility lacks a device the script looks for.
    const device* d = facility_.find(command.name);
    if (d != nullptr) {
        c.reply(std::to_string(d->number) + " " + std::to_string(d->second));
        return;
    }
    // Searched only after the exact look-up failed. The hint does not turn into a match: the
    // script still gets no reply. If several names differ only in case, the last one is shown.
    std::string hint;
    for (const device& other : facility_.devices()) {
        if (same_but_case(other.name, command.name)) {
            hint = " (names are exact: the facility has " + in_quotes(other.name) + ")";
        }
    }
    c.warn("the facility has no device named " + in_quotes(command.name) + hint);
}

void command_handler::run(context& c, const commands::id_list& command) {
    panel_state* target = panel(c, command.panel);
    if (target == nullptr) return;
    std::string ids;
    for (const control_state& s : target->controls) {
        // compare() cuts its range at the id's end, so an id shorter than the prefix does not
        // match, and an empty prefix matches every id. Prefix "BT" over BT1, LB1, BT2 gives
        // "BT1,BT2"; no match gives an empty reply.
        if (s.id().compare(0, command.prefix.size(), command.prefix) != 0) continue;
        if (!ids.empty()) ids += ',';
        ids += s.id();
    }
    c.reply(std::move(ids));
}

void command_handler::run(context& c, const commands::close_notice&) {
    // Only flags the close for the caller; timers, panels and registrations stay as they are here.
    c.outcome.closes = true;
    c.outcome.eventful = true;
}

}  // namespace vrix_host
