// The panels as the operator sees them: for each loaded panel, its controls and their current
// properties (text, pixmap, statesheet, select, enabled; alarm and value of alarm controls) and
// the rows of its lists.
//
// The script changes properties with commands; the operator changes a list's selection by
// picking. The model itself makes no events: a property set by the script never comes back to
// the script as a control event.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/facility.h"
#include "model/layout.h"

namespace vrix_host {

// The hash and the compare of panel and control ids that the lookups below use: inline, since
// every command that names a control looks up its panel and its control.
namespace panel_ids {

// Eight bytes at a time, each word mixed in with a multiply, the last word read so that it
// ends with the id (overlapping the one before); shorter ids are read as a four-byte word at
// each end, or byte by byte below four. The length goes in first.
inline std::size_t hash(std::string_view id) {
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

// Whether `id` is the text `other`. Ids are short: the compare reads both a word at a time
// from each end (overlapping in the middle) instead of calling memcmp.
inline bool same(const std::string& id, std::string_view other) {
    const std::size_t n = id.size();
    if (n != other.size()) return false;
    const char* a = id.data();
    const char* b = other.data();
    if (n > 16) return std::memcmp(a, b, n) == 0;
    if (n >= 8) {
        uint64_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        std::memcpy(&a0, a, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (n >= 4) {
        uint32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        std::memcpy(&a0, a, 4);
        std::memcpy(&a1, a + n - 4, 4);
        std::memcpy(&b0, b, 4);
        std::memcpy(&b1, b + n - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    // Below four bytes the first, the middle and the last byte are all of them.
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

}  // namespace panel_ids

enum class property { text, pixmap, statesheet, select, enabled, alarm, value };

const char* property_name(property p);
// The property of that name, if there is one. Told apart by length first: every command that
// sets a property names one.
inline std::optional<property> property_named(std::string_view name) {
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

// Puts `value` into `text`, which it must not overlap. A text that is already the value is left
// as it is: the same result without a copy. A value no longer than the text is copied over it.
inline void put_text(std::string& text, std::string_view value) {
    if (panel_ids::same(text, value)) return;
    if (value.size() <= text.size()) {
        text.resize(value.size());
        if (!value.empty()) std::memcpy(text.data(), value.data(), value.size());
        return;
    }
    text.assign(value);
}

struct control_state {
    const control_definition* definition = nullptr;
    std::string text;
    std::string pixmap;
    std::string statesheet;
    int32_t select = -1;  // lists: the selected row, 1 to rows.size(); -1 for none
    bool enabled = true;
    std::vector<std::string> rows;
    std::string alarm;  // alarms: the last action text handed to the control
    int32_t value = 0;  // alarms: the state

    const std::string& id() const { return definition->id; }
    control_type type() const { return definition->type; }
    // Whether the control has the property: select only lists, alarm and value only alarms,
    // the others every control.
    bool has(property p) const;
    // The text of a property as "TG" gives it: select and value as decimal numbers, enabled as
    // 1 or 0.
    std::string get(property p) const;
};

struct panel_state {
    std::string id;
    std::filesystem::path file;
    bool shown = false;
    std::shared_ptr<const layout> source;       // keeps `definition` alive
    const panel_definition* definition = nullptr;
    std::vector<control_state> controls;        // in layout order
    // Positions in `controls` + 1 by a hash of the control's id, 0 for none; a power of two
    // long and at most half full. Built by panel_model::load, so that a command finds its
    // control without comparing ids along the list; without it find() goes along the list.
    std::vector<uint32_t> control_index;
    // The names of the panel's statesheets (in `definition`), and their positions + 1 by the
    // same hash, built by panel_model::load: a statesheet set by a command is checked without
    // comparing names down the tree. Without them has_statesheet() asks the tree.
    std::vector<const std::string*> statesheet_names;
    std::vector<uint32_t> statesheet_index;

    bool has_statesheet(std::string_view name) const;

private:
    // Every property but the text, which any value can be.
    bool set_checked(control_state& control, property p, std::string_view value, std::string& problem) const;

public:

    control_state* find(std::string_view control) {
        return const_cast<control_state*>(static_cast<const panel_state&>(*this).find(control));
    }
    const control_state* find(std::string_view control) const;

    // Sets `p` of `control` to `value`. Returns true when done; otherwise puts why the value
    // cannot be taken into `problem` (the caller's, reused from command to command) and the
    // model stays as it was.
    bool set(control_state& control, property p, std::string_view value, std::string& problem) const {
        if (p == property::text) {
            put_text(control.text, value);
            return true;
        }
        return set_checked(control, p, value, problem);
    }
};

class panel_model {
public:
    // Loads panel `id` from the layout file `file` (rows of lists from `facility`), replacing
    // a panel of that id loaded before. A file that cannot be read or used, or that has no
    // panel `id`, throws input_error naming the file.
    void load(std::string_view id, const std::filesystem::path& file, const facility& facility);
    // Loads every panel of the layout file, as `load` does each; returns their ids in file order.
    std::vector<std::string> load_all(const std::filesystem::path& file, const facility& facility);

    panel_state* find(std::string_view panel) {
        return const_cast<panel_state*>(static_cast<const panel_model&>(*this).find(panel));
    }
    const panel_state* find(std::string_view panel) const {
        for (const panel_state& p : panels_) {
            if (panel_ids::same(p.id, panel)) return &p;
        }
        return nullptr;
    }
    const std::vector<panel_state>& panels() const { return panels_; }
    // Changes whenever a load may have moved or replaced panels or controls: a pointer to a
    // panel_state or control_state taken at one generation is valid while it lasts.
    uint64_t generation() const { return generation_; }

private:
    std::shared_ptr<const layout> layout_for(const std::filesystem::path& file);

    std::map<std::string, std::shared_ptr<const layout>> layouts_;  // by the file's path
    std::vector<panel_state> panels_;
    uint64_t generation_ = 0;
};

inline const control_state* panel_state::find(std::string_view control) const {
    if (control_index.empty()) {
        for (const control_state& c : controls) {
            if (panel_ids::same(c.id(), control)) return &c;
        }
        return nullptr;
    }
    const std::size_t mask = control_index.size() - 1;
    for (std::size_t slot = panel_ids::hash(control) & mask; control_index[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t position = control_index[slot] - 1;
        if (position < controls.size() && panel_ids::same(controls[position].id(), control)) return &controls[position];
    }
    return nullptr;
}

}  // namespace vrix_host
