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

std::optional<property> property_named(std::string_view name) {
    // Told apart by length first: every command that sets a property names one.
    // Within a case the length is known: the compare is one of a few bytes.
    auto is = [&](const auto& known) { return std::memcmp(name.data(), known, sizeof known - 1) == 0; };
    switch (name.size()) {
    case 4:
        if (is("text")) return property::text;
        break;
    case 5:
        if (is("alarm")) return property::alarm;
        if (is("value")) return property::value;
        break;
    case 6:
        if (is("pixmap")) return property::pixmap;
        if (is("select")) return property::select;
        break;
    case 7:
        if (is("enabled")) return property::enabled;
        break;
    case 10:
        if (is("statesheet")) return property::statesheet;
        break;
    default: break;
    }
    return std::nullopt;
}

bool control_state::has(property p) const {
    switch (p) {
    case property::select: return type() == control_type::list;
    case property::alarm:
    case property::value: return type() == control_type::alarm;
    default: return true;
    }
}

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

// Eight bytes at a time, each word mixed in with a multiply, the last word read so that it
// ends with the id (overlapping the one before); shorter ids are read as a four-byte word at
// each end, or byte by byte below four. The length goes in first.
std::size_t id_hash(std::string_view id) {
    constexpr uint64_t mix = 0x9E3779B97F4A7C15ull;
    const char* p = id.data();
    const std::size_t n = id.size();
    uint64_t h = (n + 1) * mix;
    auto take = [&](uint64_t word) {
        h = (h ^ word) * mix;
        h ^= h >> 29;
    };
    if (n >= 8) {
        uint64_t word = 0;
        for (std::size_t at = 0; at + 8 < n; at += 8) {
            std::memcpy(&word, p + at, 8);
            take(word);
        }
        std::memcpy(&word, p + n - 8, 8);
        take(word);
    } else if (n >= 4) {
        uint32_t first = 0;
        uint32_t last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        take(static_cast<uint64_t>(first) << 32 | last);
    } else if (n > 0) {
        take(static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16 |
             static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 | static_cast<unsigned char>(p[n - 1]));
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

std::vector<uint32_t> index_of(const std::vector<control_state>& controls) {
    std::size_t length = 8;
    while (length < 2 * controls.size()) length *= 2;
    std::vector<uint32_t> index(length, 0);
    for (std::size_t position = 0; position < controls.size(); ++position) {
        std::size_t slot = id_hash(controls[position].id()) & (length - 1);
        while (index[slot] != 0) slot = (slot + 1) & (length - 1);
        index[slot] = static_cast<uint32_t>(position + 1);
    }
    return index;
}

}  // namespace

const control_state* panel_state::find(std::string_view control) const {
    if (control_index.empty()) {
        for (const control_state& c : controls) {
            if (c.id() == control) return &c;
        }
        return nullptr;
    }
    const std::size_t mask = control_index.size() - 1;
    for (std::size_t slot = id_hash(control) & mask; control_index[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t position = control_index[slot] - 1;
        if (position < controls.size() && controls[position].id() == control) return &controls[position];
    }
    return nullptr;
}

control_state* panel_state::find(std::string_view control) {
    return const_cast<control_state*>(static_cast<const panel_state&>(*this).find(control));
}

std::string panel_state::set(control_state& control, property p, std::string_view value) const {
    switch (p) {
    case property::text:
        control.text = value;
        return {};
    case property::pixmap:
        if (!value.empty() && !definition->has_image(value)) {
            return "image " + in_quotes(value) + " is not among the images of panel " + in_quotes(id);
        }
        control.pixmap = value;
        return {};
    case property::statesheet:
        if (!value.empty() && definition->statesheets.find(value) == definition->statesheets.end()) {
            return "statesheet " + in_quotes(value) + " is not among the statesheets of panel " + in_quotes(id);
        }
        control.statesheet = value;
        return {};
    case property::select: {
        if (control.type() != control_type::list) {
            return "control " + in_quotes(control.id()) + " is a " + control_type_name(control.type()) +
                   " and has no selection";
        }
        int32_t row = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), row);
        if (error != std::errc() || end != value.data() + value.size() ||
            (row != -1 && (row < 1 || static_cast<std::size_t>(row) > control.rows.size()))) {
            return "select=" + escaped(value) + " is neither -1 nor a row of " + in_quotes(control.id()) +
                   " (1 to " + std::to_string(control.rows.size()) + ")";
        }
        control.select = row;
        return {};
    }
    case property::enabled:
        if (value == "1" || value == "true") {
            control.enabled = true;
        } else if (value == "0" || value == "false") {
            control.enabled = false;
        } else {
            return "enabled=" + escaped(value) + " is neither 1 nor 0";
        }
        return {};
    case property::alarm:
    case property::value: {
        if (control.type() != control_type::alarm) {
            return "control " + in_quotes(control.id()) + " is a " + control_type_name(control.type()) +
                   " and has no " + property_name(p) + " (only alarm controls have one)";
        }
        if (p == property::alarm) {
            control.alarm = value;
            return {};
        }
        int32_t state = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), state);
        if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
            return "value=" + escaped(value) + " is not a state (a decimal integer, -2147483648 to 2147483647)";
        }
        control.value = state;
        return {};
    }
    }
    return "unknown property";
}

std::shared_ptr<const layout> panel_model::layout_for(const std::filesystem::path& file) {
    std::error_code ignored;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ignored);
    const std::string key = canonical.empty() ? file.string() : canonical.string();
    auto found = layouts_.find(key);
    if (found != layouts_.end()) return found->second;
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) {
        throw input_error(file.string(), 0, "the panel layout file does not exist");
    }
    auto loaded = std::make_shared<const layout>(load_layout(file));
    layouts_[key] = loaded;
    return loaded;
}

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
    panel.control_index = index_of(panel.controls);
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
    for (const panel_definition& p : layout_for(file)->panels) {
        load(p.id, file, facility);
        ids.push_back(p.id);
    }
    return ids;
}

panel_state* panel_model::find(std::string_view panel) {
    for (panel_state& p : panels_) {
        if (p.id == panel) return &p;
    }
    return nullptr;
}

const panel_state* panel_model::find(std::string_view panel) const {
    for (const panel_state& p : panels_) {
        if (p.id == panel) return &p;
    }
    return nullptr;
}

}  // namespace vrix_host
