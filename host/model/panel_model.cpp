/*
 * Turns layout files into live panels and applies checked property changes to their controls. A
 * load takes the parsed layout from a cache kept by path, copies each control's starting values
 * into a control_state, and builds hash indexes over the control ids and statesheet names for
 * later lookups to probe. The states point into the layout, so each panel also holds a shared_ptr
 * to it. A new value is checked before anything is written, which is why a refusal leaves the
 * control as it was.
 */
#include "model/panel_model.h"

#include <charconv>
#include <cstring>

#include "model/input_error.h"
#include "model/json_location.h"
#include "model/message_text.h"

namespace vrix_host {

const char* property_name(property p) {
    switch (p) {
    case property::text: return "text";
    case property::pixmap: return "pixmap";
    case property::statesheet: return "statesheet";
    case property::select: return "select";
    case property::enabled: return "enabled";
    case property::alarm: return "alarm";
    case property::value: return "value";
    }
    return "text";
}

// set_checked tests the control's type by itself and does not call this, so a property tied to one
// type has to be handled in both places.
bool control_state::has(property p) const {
    switch (p) {
    case property::select: return type() == control_type::list;
    case property::alarm:
    case property::value: return type() == control_type::alarm;
    default: return true;
    }
}

// Does not ask has(): select on a control that is not a list gives whatever the field holds, -1 by
// default.
std::string control_state::get(property p) const {
    switch (p) {
    case property::text: return text;
    case property::pixmap: return pixmap;
    case property::statesheet: return statesheet;
    case property::select: return std::to_string(select);
    case property::enabled: return enabled ? "1" : "0";
    case property::alarm: return alarm;
    case property::value: return std::to_string(value);
    }
    return {};
}

namespace {

// Positions + 1 of `count` ids by their hash, as panel_state keeps its indexes.
template <typename IdAt>
std::vector<uint32_t> index_of(std::size_t count, IdAt id_at) {
    // A power of two lets a mask stand in for the remainder, and twice the count leaves empty
    // slots, which end every probe. Four ids give 8 slots, five give 16. No ids still give 8
    // zeros, so a built index is never empty.
    std::size_t length = 8;
    while (length < 2 * count) length *= 2;
    std::vector<uint32_t> index(length, 0);
    for (std::size_t position = 0; position < count; ++position) {
        // A taken slot sends the id on to the next one, wrapping at the end: with 8 slots, slot 7
        // is followed by 0. Lookups must walk the same way. Of two equal ids the earlier is met
        // first.
        std::size_t slot = panel_ids::hash(id_at(position)) & (length - 1);
        while (index[slot] != 0) slot = (slot + 1) & (length - 1);
        index[slot] = static_cast<uint32_t>(position + 1);
    }
    return index;
}

}  // namespace

bool panel_state::has_statesheet(std::string_view name) const {
    // An empty index means that none was built, not that the panel has no statesheets.
    if (statesheet_index.empty()) return definition->statesheets.find(name) != definition->statesheets.end();
    const std::size_t mask = statesheet_index.size() - 1;
    for (std::size_t slot = panel_ids::hash(name) & mask; statesheet_index[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t position = statesheet_index[slot] - 1;
        if (position < statesheet_names.size() && panel_ids::same(*statesheet_names[position], name)) return true;
    }
    return false;
}

// Writes `problem` only when it refuses. After a success it may still hold an earlier message, so
// callers must go by the return value.
bool panel_state::set_checked(control_state& control, property p, std::string_view value, std::string& problem) const {
    const auto take = put_text;
    auto refuse = [&](std::string why) {
        problem = std::move(why);
        return false;
    };
    switch (p) {
    case property::text:
        take(control.text, value);
        return true;
    case property::pixmap:
        // An empty value clears the pixmap and needs no look-up.
        if (!value.empty() && !definition->has_image(value)) {
            return refuse("image " + in_quotes(value) + " is not among the images of panel " + in_quotes(id));
        }
        take(control.pixmap, value);
        return true;
    case property::statesheet:
        // A control's statesheet is always one of the panel's (the layout's are checked when it
        // is read) or none: the value it already has needs no look-up.
        if (panel_ids::same(control.statesheet, value)) return true;
        if (!value.empty() && !has_statesheet(value)) {
            return refuse("statesheet " + in_quotes(value) + " is not among the statesheets of panel " + in_quotes(id));
        }
        take(control.statesheet, value);
        return true;
    case property::select: {
        if (control.type() != control_type::list) {
            return refuse("control " + in_quotes(control.id()) + " is a " + control_type_name(control.type()) +
                          " and has no selection");
        }
        int32_t row = 0;
        // from_chars stops at the first character it cannot use, so the end has to be compared as
        // well: "3x" parses as 3 but is refused. A leading space or plus sign fails too, as does
        // an empty value.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), row);
        // With four rows, -1 and 1 to 4 pass while 0 and 5 are refused. Testing row < 1 first
        // keeps a negative number from becoming a huge one in the cast.
        if (error != std::errc() || end != value.data() + value.size() ||
            (row != -1 && (row < 1 || static_cast<std::size_t>(row) > control.rows.size()))) {
            return refuse("select=" + escaped(value) + " is neither -1 nor a row of " + in_quotes(control.id()) +
                          " (1 to " + std::to_string(control.rows.size()) + ")");
        }
        control.select = row;
        return true;
    }
    case property::enabled:
        // Only these four spellings are taken, in lower case; "True" is refused.
        if (value == "1" || value == "true") {
            control.enabled = true;
        } else if (value == "0" || value == "false") {
            control.enabled = false;
        } else {
            return refuse("enabled=" + escaped(value) + " is neither 1 nor 0");
        }
        return true;
    case property::alarm:
    case property::value: {
        if (control.type() != control_type::alarm) {
            return refuse("control " + in_quotes(control.id()) + " is a " + control_type_name(control.type()) +
                          " and has no " + property_name(p) + " (only alarm controls have one)");
        }
        if (p == property::alarm) {
            take(control.alarm, value);
            return true;
        }
        int32_t state = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), state);
        // A number too large for 32 bits, such as 2147483648, comes back as an error and is
        // refused, not cut down.
        if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
            return refuse("value=" + escaped(value) + " is not a state (a decimal integer, -2147483648 to 2147483647)");
        }
        control.value = state;
        return true;
    }
    }
    return refuse("unknown property");
}

std::shared_ptr<const layout> panel_model::layout_for(const std::filesystem::path& file) {
    std::error_code ignored;
    // Different spellings of one path should share one layout. weakly_canonical also accepts a
    // path that does not exist; if it fails, the result is empty and the path as given becomes the
    // key.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ignored);
    const std::string key = canonical.empty() ? file.string() : canonical.string();
    auto found = layouts_.find(key);
    // A hit returns before the file is looked at, so a layout edited or deleted after its first
    // load stays as first read for the life of this model.
    if (found != layouts_.end()) return found->second;
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        throw input_error(file.string(), 0, "the panel layout file does not exist");
    }
    auto loaded = std::make_shared<const layout>(load_layout(file));
    // Entered only once load_layout has returned: a file that throws is read again at the next
    // attempt.
    layouts_[key] = loaded;
    return loaded;
}

// Builds the whole panel in a local first. Whatever throws on the way leaves the loaded panels and
// the generation untouched.
void panel_model::load(std::string_view id, const std::filesystem::path& file, const facility& facility) {
    std::shared_ptr<const layout> source = layout_for(file);
    const panel_definition* definition = source->find(std::string(id));
    if (definition == nullptr) {
        // The script and its layout file do not belong together: nothing the scenario does
        // can be played on a panel that is not there.
        std::string known;
        for (const panel_definition& p : source->panels) known += (known.empty() ? "" : ", ") + in_quotes(p.id);
        throw input_error(source->file, 0,
                          "the panel layout file has no panel " + in_quotes(id) +
                              (known.empty() ? " (it has no panels)" : " (its panels: " + known + ")"));
    }
    panel_state panel;
    panel.id = id;
    panel.file = file;
    panel.source = source;
    panel.definition = definition;
    for (const control_definition& c : definition->controls) {
        control_state state;
        state.definition = &c;
        state.text = c.text;
        state.pixmap = c.pixmap;
        state.statesheet = c.statesheet;
        state.enabled = c.enabled;
        state.rows = c.rows;
        state.value = c.value;
        if (c.rows_from) {
            // The rows are copied from the facility's names at load time, in place of any the
            // layout gave.
            const device* names = facility.find(c.rows_from->device);
            if (names == nullptr || names->type == device_type::other) {
                throw input_error(source->file, line_of(*source->source, c.where),
                                  "the rows of list \"" + escaped(c.id) + "\" come from device \"" +
                                      escaped(c.rows_from->device) +
                                      "\", which the facility does not have (or which has no names)");
            }
            state.rows = names->entries(c.rows_from->kind);
        }
        panel.controls.push_back(std::move(state));
    }
    // Built after the last control is in. The index holds positions, not pointers, so it stays
    // right when the panel is moved into panels_.
    panel.control_index =
        index_of(panel.controls.size(), [&](std::size_t at) -> const std::string& { return panel.controls[at].id(); });
    // The binding is a reference, so this is the address of the name inside the layout, which
    // panel.source keeps alive.
    for (const auto& [name, style] : definition->statesheets) panel.statesheet_names.push_back(&name);
    panel.statesheet_index = index_of(panel.statesheet_names.size(),
                                      [&](std::size_t at) -> const std::string& { return *panel.statesheet_names[at]; });
    // Both ways of storing the panel below can invalidate pointers: a replacement overwrites the
    // old controls, and push_back may move every panel.
    ++generation_;
    // A reloaded panel keeps its place in the order but starts afresh, with `shown` false.
    for (panel_state& existing : panels_) {
        if (existing.id == id) {
            existing = std::move(panel);
            return;
        }
    }
    panels_.push_back(std::move(panel));
}

std::vector<std::string> panel_model::load_all(const std::filesystem::path& file, const facility& facility) {
    std::vector<std::string> ids;
    // The returned shared_ptr is a temporary; the entry in layouts_ is what keeps these panels
    // alive during the loop. If one load throws, the panels loaded before it stay.
    for (const panel_definition& p : layout_for(file)->panels) {
        load(p.id, file, facility);
        ids.push_back(p.id);
    }
    return ids;
}

}  // namespace vrix_host
