/*
 * Turns a layout file into panel and control definitions, refusing with an input_error at the line
 * of the offending value whatever breaks the format. Reading goes from the layout to its panels
 * and from each panel to its controls, every level checking its keys before using them. A panel's
 * statesheets and images are read before its controls, which are checked against them. The result
 * keeps the source text and the path of each control, so that a line can still be found after the
 * JSON tree is gone.
 */
#include "model/layout.h"

#include <cstdint>
#include <set>

#include "model/input_error.h"
#include "model/json_file.h"
#include "model/message_text.h"

namespace vrix_host {

// The names match the ones read_control() accepts for "type"; a new type has to be added in both
// places.
const char* control_type_name(control_type type) {
    switch (type) {
    case control_type::list: return "list";
    case control_type::button: return "button";
    case control_type::toggle: return "toggle";
    case control_type::label: return "label";
    case control_type::alarm: return "alarm";
    case control_type::menu: return "menu";
    }
    // Reached only with a value that is none of the enumerators.
    return "label";
}

// Returns the first match, which is the only one in a panel read here, since read_panel() refuses
// repeated ids. The pointer refers into `controls` and is good only until that vector changes.
const control_definition* panel_definition::find(const std::string& control) const {
    for (const control_definition& c : controls) {
        if (c.id == control) return &c;
    }
    return nullptr;
}

// Compares the whole path as the file gives it, including the leading '/'.
bool panel_definition::has_image(std::string_view path) const {
    for (const std::string& image : images) {
        if (image == path) return true;
    }
    return false;
}

const panel_definition* layout::find(const std::string& panel) const {
    for (const panel_definition& p : panels) {
        if (p.id == panel) return &p;
    }
    return nullptr;
}

namespace {

control_definition read_control(const json_node& node, const panel_definition& panel) {
    node.require_object("a control", {"id", "type", "text", "pixmap", "statesheet", "enabled", "rows",
                                      "value", "command", "entries", "geometry"});
    control_definition c;
    // Kept so that a problem noticed after loading can still be traced to its line.
    c.where = node.where();
    // The id is read first because all later messages name the control by it.
    c.id = node.member("id", "a control").as_string("the control's id");
    // Looked up again so that the error carries the line of the id and not that of the control.
    if (c.id.empty()) node.member("id", "a control").fail_expected("a control id (not empty)");
    const std::string what = "control \"" + escaped(c.id) + "\"";
    const json_node type = node.member("type", what);
    const std::string type_name = type.as_string("the type of " + what);
    if (type_name == "list") {
        c.type = control_type::list;
    } else if (type_name == "button") {
        c.type = control_type::button;
    } else if (type_name == "toggle") {
        c.type = control_type::toggle;
    } else if (type_name == "label") {
        c.type = control_type::label;
    } else if (type_name == "alarm") {
        c.type = control_type::alarm;
    } else if (type_name == "menu") {
        c.type = control_type::menu;
    } else {
        type.fail_expected("the type of " + what + " (list, button, toggle, label, alarm or menu)");
    }
    if (node.has("text")) c.text = node.member("text", what).as_string("the text of " + what);
    if (node.has("enabled")) c.enabled = node.member("enabled", what).as_bool("whether " + what + " is enabled");
    if (node.has("statesheet")) {
        const json_node sheet = node.member("statesheet", what);
        c.statesheet = sheet.as_string("the statesheet of " + what);
        // An empty name skips the lookup and is accepted even when the panel has no statesheets.
        // The pixmap below is treated the same way.
        if (!c.statesheet.empty() && panel.statesheets.count(c.statesheet) == 0) {
            sheet.fail("statesheet \"" + escaped(c.statesheet) + "\" of " + what +
                       " is not among the panel's statesheets");
        }
    }
    if (node.has("pixmap")) {
        const json_node pixmap = node.member("pixmap", what);
        c.pixmap = pixmap.as_string("the pixmap of " + what);
        if (!c.pixmap.empty() && !panel.has_image(c.pixmap)) {
            pixmap.fail("pixmap \"" + escaped(c.pixmap) + "\" of " + what + " is not among the panel's images");
        }
    }
    if (node.has("rows")) {
        const json_node rows = node.member("rows", what);
        if (c.type != control_type::list) rows.fail("only a list has rows; " + what + " is a " + type_name);
        // Rows are either fixed texts, stored in `rows`, or taken from a device, stored in
        // `rows_from`; only one of the two gets set.
        if (rows.value().is_array()) {
            c.rows = rows.as_strings("the rows of " + what);
        } else {
            rows.require_object("the rows of " + what + " (an array of texts, or {\"device\", \"kind\"})",
                                {"device", "kind"});
            row_source from;
            from.device = rows.member("device", "the rows of " + what).as_string("the device of the rows");
            from.kind = rows.member("kind", "the rows of " + what).as_int("the kind of the rows", 0, 1);
            c.rows_from = from;
        }
    }
    if (node.has("value")) {
        const json_node value = node.member("value", what);
        if (c.type != control_type::alarm) value.fail("only an alarm has a value; " + what + " is a " + type_name);
        // The limits are those of int32_t, so a larger number in the file is an error and is not
        // cut down.
        c.value = value.as_int("the value of " + what, INT32_MIN, INT32_MAX);
    }
    if (c.type == control_type::menu) {
        // The event is "COMMAND=ENTRY": a command with '.' or '=' in it would not come back
        // as one name.
        const json_node command = node.member("command", what);
        c.command = command.as_string("the command of " + what);
        if (c.command.empty() || c.command.find_first_of(".=") != std::string::npos) {
            command.fail_expected("the command of " + what + " (a name without '.' or '=')");
        }
        const json_node entries = node.member("entries", what);
        c.entries = entries.as_strings("the entries of " + what);
        // An empty array passes as_strings(), so it has to be refused separately.
        if (c.entries.empty()) entries.fail_expected("the entries of " + what + " (one or more texts)");
        // The event carries the text of the entry, so two equal entries could not be told apart by
        // it.
        std::set<std::string> seen;
        for (const std::string& entry : c.entries) {
            if (!seen.insert(entry).second) {
                entries.fail("entry \"" + escaped(entry) + "\" of " + what + " is listed twice");
            }
        }
    } else {
        // For other types these keys are errors and are not ignored, which shows a control given
        // the wrong type.
        for (const char* key : {"command", "entries"}) {
            if (node.has(key)) {
                node.member(key, what).fail("only a menu has " + std::string(key) + "; " + what + " is a " + type_name);
            }
        }
    }
    if (node.has("geometry")) {
        const json_node geometry = node.member("geometry", what);
        const std::vector<json_node> numbers = geometry.items("the geometry of " + what);
        // The count is checked before the loop, which reads exactly four items. [10, 20, 200, 40]
        // is accepted; three numbers, or a negative one, are not.
        if (numbers.size() != 4) geometry.fail_expected("the geometry of " + what + " as [x, y, width, height]");
        std::array<int32_t, 4> box{};
        for (std::size_t i = 0; i < 4; ++i) box[i] = numbers[i].as_int("a coordinate", 0, 100000);
        c.geometry = box;
    }
    return c;
}

// "#rgb" or "#rrggbb".
bool is_colour(const std::string& text) {
    // The length includes the '#': 4 for "#1af" and 7 for "#1a2b3c". Digits may be in either case.
    if ((text.size() != 4 && text.size() != 7) || text[0] != '#') return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// A statesheet is a description of its look, or {"look", "face", "text"} with the colours
// that a drawn panel gives it.
statesheet_style read_statesheet(const std::string& name, const json_node& node) {
    const std::string what = "statesheet \"" + escaped(name) + "\"";
    statesheet_style style;
    // The short form sets the look alone and leaves both colours at their defaults.
    if (node.value().is_string()) {
        style.look = node.as_string("the look of " + what);
        return style;
    }
    if (!node.value().is_object()) {
        node.fail_expected("the look of " + what + " (a text, or {\"look\", \"face\", \"text\"})");
    }
    node.require_object("the look of " + what, {"look", "face", "text"});
    if (node.has("look")) style.look = node.member("look", what).as_string("the description of " + what);
    // Pairs each key with the address of the field it fills, so both colours go through the same
    // check. An absent key leaves its field as it was, but an empty text is refused as a colour.
    for (const auto& [key, slot] : {std::pair{"face", &style.face}, std::pair{"text", &style.text}}) {
        if (!node.has(key)) continue;
        const json_node colour = node.member(key, what);
        *slot = colour.as_string("the " + std::string(key) + " colour of " + what);
        if (!is_colour(*slot)) {
            colour.fail_expected("the " + std::string(key) + " colour of " + what + " as \"#rgb\" or \"#rrggbb\"");
        }
    }
    return style;
}

panel_definition read_panel(const json_node& node, const std::filesystem::path& image_root) {
    node.require_object("a panel", {"id", "title", "statesheets", "images", "controls"});
    panel_definition p;
    p.id = node.member("id", "a panel").as_string("the panel's id");
    const std::string what = "panel \"" + escaped(p.id) + "\"";
    if (node.has("title")) p.title = node.member("title", what).as_string("the title of " + what);
    if (node.has("statesheets")) {
        for (const auto& [name, look] : node.member("statesheets", what).members("the statesheets of " + what)) {
            // Stored before any control is read, as read_control() looks names up in this map.
            p.statesheets[name] = read_statesheet(name, look);
        }
    }
    if (node.has("images")) {
        for (const json_node& item : node.member("images", what).items("the images of " + what)) {
            const std::string image = item.as_string("an image path");
            if (image.empty() || image.front() != '/') item.fail_expected("an image path beginning with '/'");
            // The leading '/' is removed because joining an absolute path would discard
            // `image_root`: with the root "ui", "/img/a.png" is looked for at ui/img/a.png.
            const std::filesystem::path file = image_root / image.substr(1);
            // An empty root turns the check for the file off; the path must still begin with '/'.
            if (!image_root.empty() && !std::filesystem::is_regular_file(file)) {
                item.fail("image \"" + escaped(image) + "\" not found at " + file.string());
            }
            p.images.push_back(image);
        }
    }
    std::set<std::string> ids;
    for (const json_node& item : node.member("controls", what).items("the controls of " + what)) {
        control_definition c = read_control(item, p);
        // Ids have to be unique within one panel only, since the set is made anew for each. The id
        // is copied into the set before the control is moved.
        if (!ids.insert(c.id).second) item.fail("control \"" + escaped(c.id) + "\" is listed twice");
        p.controls.push_back(std::move(c));
    }
    return p;
}

layout read_layout(const json_document& document, const std::filesystem::path& image_root) {
    const json_node root = root_node(document);
    root.require_object("a panel layout", {"format", "panels"});
    const json_node format = root.member("format", "a panel layout");
    // Checked before the panels, so a file in another format is refused for its format and not for
    // some detail further down.
    if (format.as_string("the format") != "vrix_ui 1") format.fail_expected("the format \"vrix_ui 1\"");
    layout result;
    result.file = document.file();
    // Shares the text with the document, which is destroyed once loading ends, so line_of() can
    // still be used with the stored paths.
    result.source = document.source;
    std::set<std::string> ids;
    for (const json_node& item : root.member("panels", "a panel layout").items("the panels")) {
        panel_definition p = read_panel(item, image_root);
        if (!ids.insert(p.id).second) item.fail("panel \"" + escaped(p.id) + "\" is listed twice");
        result.panels.push_back(std::move(p));
    }
    return result;
}

}  // namespace

layout load_layout(const std::filesystem::path& path) {
    // A bare file name has an empty parent path, which would switch the image check off; "." keeps
    // it on and looks in the current directory.
    return read_layout(read_json_file(path), path.parent_path().empty() ? "." : path.parent_path());
}

layout parse_layout(const std::string& text, const std::string& file,
                    const std::filesystem::path& image_root) {
    return read_layout(parse_json_text(text, file), image_root);
}

}  // namespace vrix_host
