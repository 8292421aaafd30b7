/*
 * Builds a scenario line by line while a session runs. Each step adds its command, then
 * expectations compares the host with the look kept from the last time and adds an "expect" line
 * for each changed property, crosspoint or warning count. The kept look, the kept time and the
 * current panel carry over from call to call, so the order of calls matters: start first, then
 * catch_up before each step. text puts the directives in front of the collected lines.
 */
#include "serve/scenario_recorder.h"

namespace vrix_host::serve {

namespace scenario_words {

// Goes through the text once, so the backslashes it adds are not escaped again: a"b becomes
// "a\"b".
std::string quoted_text(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string word(const std::string& text) {
    // An empty text would vanish from the line as a bare word, so it is written as "".
    if (text.empty() || text[0] == '#') return quoted_text(text);
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.' || c == '/' || c == ':' || c == '+';
        if (!plain) return quoted_text(text);
    }
    return text;
}

// Falls back to the number when the name is empty or shared, or when the number is outside the
// list. With names A, B, B, entry 1 gives "A" in quotes, 2 gives 2 and 0 gives 0.
std::string entry(const std::vector<std::string>& names, int32_t number) {
    if (number >= 1 && static_cast<std::size_t>(number) <= names.size()) {
        const std::string& name = names[static_cast<std::size_t>(number) - 1];
        std::size_t same = 0;
        for (const std::string& n : names) same += n == name ? 1 : 0;
        if (!name.empty() && same == 1) return quoted_text(name);
    }
    return std::to_string(number);
}

std::string router(const facility& devices, const device& r) {
    std::size_t same = 0;
    // The router itself is among the devices counted, so a name that is its own alone gives 1, not
    // 0.
    for (const device& d : devices.devices()) same += d.name == r.name ? 1 : 0;
    return !r.name.empty() && same == 1 ? quoted_text(r.name) : std::to_string(r.number);
}

std::string pick(const std::string& list, const std::vector<std::string>& rows, int32_t row) {
    return "pick " + word(list) + " " + entry(rows, row);
}

std::string choose(const std::string& menu, const std::string& entry) {
    return "choose " + word(menu) + " " + word(entry);
}

std::string set(const std::string& alarm, int32_t value) {
    return "set " + word(alarm) + " " + std::to_string(value);
}

std::string route(const facility& devices, const device& r, int32_t source, int32_t destination) {
    return "route " + router(devices, r) + " " + entry(r.sources, source) + " " + entry(r.destinations, destination);
}

}  // namespace scenario_words

namespace {

using namespace scenario_words;

const control_state* find_control(const emulated_host& host, const std::string& panel, const std::string& id) {
    const panel_state* p = host.panels().find(panel);
    return p == nullptr ? nullptr : p->find(id);
}

}  // namespace

void scenario_recorder::start(const emulated_host& host, const facility& as_loaded) {
    // An empty panel model makes every panel new to the first comparison, so controls are measured
    // against their layout values. Crosspoints start from the loaded facility and warnings from 0.
    last_ = look_of(panel_model(), as_loaded, 0);
    time_ = host.now();
    lines_.push_back("");
    lines_.push_back("# What start-up showed.");
    expectations(host);
}

void scenario_recorder::catch_up(const emulated_host& host) {
    // No wait is written when no time has passed, but the expectations below still run, since the
    // look may have changed without the clock.
    if (host.now() > time_) {
        lines_.push_back("");
        lines_.push_back("wait " + std::to_string(host.now() - time_) + "ms");
        ++steps_;
        time_ = host.now();
    }
    expectations(host);
}

// Leaves time_ alone when nothing changed, so quiet ticks add up into one later wait. With time_
// at 1000, a quiet tick at 1100 and a change at 1500 give a single "wait 500ms".
void scenario_recorder::ticked(const emulated_host& host) {
    if (host.now() <= time_) return;
    if (changes(last_, look_of(host.panels(), host.facility(), host.warning_count())).empty()) return;
    catch_up(host);
}

void scenario_recorder::step(const std::string& line, const emulated_host& host, const std::string& panel) {
    lines_.push_back("");
    if (!panel.empty()) on_panel(panel);
    lines_.push_back(line);
    ++steps_;
    // Moves the kept time on without writing a wait. Time that passed before the step is lost from
    // the scenario unless catch_up has already written it.
    time_ = host.now();
    expectations(host);
}

void scenario_recorder::note(const std::string& text) {
    std::string one_line = text;
    for (char& c : one_line) {
        // Blanked before quoting, so the reader sees spaces rather than \n or \t escapes. A note
        // is not counted as a step.
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    }
    lines_.push_back("");
    lines_.push_back("note " + quoted_text(one_line));
}

// Writes a panel line only when the panel differs from the one the lines before it apply to. That
// starts as "1", so lines for panel 1 at the top need none.
void scenario_recorder::on_panel(const std::string& panel) {
    if (panel == panel_) return;
    lines_.push_back("panel " + word(panel));
    panel_ = panel;
}

void scenario_recorder::expectations(const emulated_host& host) {
    host_look now = look_of(host.panels(), host.facility(), host.warning_count());
    const look_change change = changes(last_, now);
    for (const control_change& c : change.controls) {
        // The look holds only the selected row's number; the live control is needed for the rows
        // that give it a name.
        const control_state* control = find_control(host, c.panel, c.control);
        if (control == nullptr) continue;
        on_panel(c.panel);
        const std::string id = word(c.control);
        for (property p : c.changed) {
            switch (p) {
            case property::text: lines_.push_back("expect text " + id + " " + quoted_text(c.now.text)); break;
            case property::pixmap: lines_.push_back("expect pixmap " + id + " " + quoted_text(c.now.pixmap)); break;
            case property::statesheet:
                lines_.push_back("expect statesheet " + id + " " + word(c.now.statesheet));
                break;
            case property::select:
                // Rows count from 1, so 0 and the initial -1 both mean that nothing is selected.
                lines_.push_back("expect selected " + id + " " +
                                 (c.now.select < 1 ? std::string("none") : entry(control->rows, c.now.select)));
                break;
            case property::enabled:
                lines_.push_back(std::string(c.now.enabled ? "expect enabled " : "expect disabled ") + id);
                break;
            case property::alarm: lines_.push_back("expect alarm " + id + " " + quoted_text(c.now.alarm)); break;
            case property::value:
                lines_.push_back("expect value " + id + " " + std::to_string(c.now.value));
                break;
            }
        }
    }
    for (const crosspoint_change& x : change.crosspoints) {
        const device* r = host.facility().find(x.router);
        if (r == nullptr) continue;
        // Source 0 means no source and becomes "none"; other sources and the destination go by
        // name where it is unique.
        lines_.push_back("expect crosspoint " + router(host.facility(), *r) + " " + entry(r->destinations, x.destination) +
                         " " + (x.after == 0 ? std::string("none") : entry(r->sources, x.after)));
    }
    if (change.warnings_changed) lines_.push_back("expect warnings " + std::to_string(now.warnings));
    // Kept last, after the warning count was read from it. The next call then reports only what
    // changes from here on.
    last_ = std::move(now);
}

std::string scenario_recorder::text() const {
    std::string out =
        "# A session of the panel in vrix_host serve, recorded as a scenario: the operator's actions,\n"
        "# the crosspoints and alarm states set from outside and the time that passed, each followed\n"
        "# by what the panel and the routers showed after it. Play it with: vrix_host run FILE\n";
    // Directives that were not given are left out, and the paths are quoted because they may hold
    // spaces.
    if (directives_.library) out += "library " + quoted_text(directives_.library->string()) + "\n";
    if (directives_.facility) out += "facility " + quoted_text(directives_.facility->string()) + "\n";
    if (directives_.layout_dir) out += "layout-dir " + quoted_text(directives_.layout_dir->string()) + "\n";
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

}  // namespace vrix_host::serve
