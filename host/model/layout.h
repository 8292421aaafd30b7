// The panel layout file that "PI" and "PS" name: which panels it holds and, for each, its
// controls with their types and first property values, the statesheets the panel knows and
// the images it may show. The format is JSON (docs/host.md).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_location.h"

namespace vrix_host {

enum class control_type {
    list,    // rows to pick from; picking row N sends command "index" with value N
    button,  // pressing sends command "press"
    toggle,  // a button that shows its state with an image; toggling sends command "toggle"
    label,   // shows text; makes no events
    alarm,   // one alarm point of the facility: shows its state, the integer "value" (the
             // facility's stages, for instance 0 quiet, 1 raised, 4 acknowledged), and keeps
             // the last action text handed to it in "alarm"; the facility changes its value
             // from outside, which the script learns as the control event "value=N"
    menu,    // a button with a fixed menu: choosing entry E sends the command "COMMAND=E"
};

const char* control_type_name(control_type type);

// Where a list's rows come from: the names of device `device` of `kind` (0 sources, 1
// destinations), in number order, so that row N is entry N.
struct row_source {
    std::string device;
    int32_t kind = 0;
};

struct control_definition {
    std::string id;
    control_type type = control_type::label;
    std::string text;
    std::string pixmap;
    std::string statesheet;
    bool enabled = true;
    std::optional<row_source> rows_from;  // lists: rows from the facility
    std::vector<std::string> rows;        // lists: fixed rows, when not from the facility
    int32_t value = 0;                    // alarms: the first state
    std::string command;                  // menus: the command name of their events
    std::vector<std::string> entries;     // menus: the entries, in menu order
    std::optional<std::array<int32_t, 4>> geometry;  // x, y, width, height, for a drawn panel
    json_path where;                      // where the control is in the file (see line_of)
};

// A statesheet's look, for a drawn panel: a description, and the colours of the control's face
// and text ("#rgb" or "#rrggbb"; empty where the layout gives none: the usual look).
struct statesheet_style {
    std::string look;
    std::string face;
    std::string text;
};

struct panel_definition {
    std::string id;
    std::string title;
    std::map<std::string, statesheet_style, std::less<>> statesheets;  // by name
    std::vector<std::string> images;                 // paths as the script names them
    std::vector<control_definition> controls;        // in file order: "XI" lists them so

    const control_definition* find(const std::string& id) const;
    bool has_image(std::string_view path) const;
};

struct layout {
    std::string file;  // as shown in messages
    std::shared_ptr<const json_source> source;  // the file's text, for the lines of errors found later
    std::vector<panel_definition> panels;

    const panel_definition* find(const std::string& id) const;
};

// Reads a layout file. Images are looked for under the folder of the file ("/images/a.png" is
// that folder's images/a.png); a missing image is an error. Errors are input_error naming the
// file and the line.
layout load_layout(const std::filesystem::path& path);
layout parse_layout(const std::string& text, const std::string& file,
                    const std::filesystem::path& image_root);

}  // namespace vrix_host
