// Reads the command texts that a script sends with CB_COMMAND into typed commands. Pure and
// total: any text, however garbled, gives either a command or the reason it is not one.
//
// The forms, one space before each argument, texts in single quotes, numbers in decimal:
//   CD 'panel' 'control'                 CE 'panel' 'control'
//   PI 'panel' 'file' ['extra']          PS 'panel' 'file' ['extra']
//   RC device source destination ',extra' flag      (flag 0 or 1)
//   RN device kind index                 RP device first last
//   RR device first last ['ADD']         ET id [interval]
//   TP 'property=value' 'panel' 'control'
//   TG 'panel' 'control' 'property'      XI 'panel' 'prefix'
//   SD 'name'                            AS
// "TP" is read from the right: its panel and control are the last two quoted fields, so a
// value that holds quotes arrives unchanged. "SD" takes everything between its first and last
// quote as the name, quotes included.
//
// The texts of a parsed command are views into the command text given to parse_command: they
// are valid as long as that text is, and the host handles a command while the script's text
// is still its argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vrix_host {

namespace commands {

struct control_enable {  // "CE" (enable) and "CD"
    bool enable = true;
    std::string_view panel, control;
};
struct panel_load {  // "PI" and "PS" (show)
    bool show = false;
    std::string_view panel, file;
    std::optional<std::string_view> extra;
};
struct crosspoint {  // "RC"
    int32_t device = 0, source = 0, destination = 0;
    std::string_view extra;
    bool flag = false;
};
struct router_name {  // "RN"
    int32_t device = 0, kind = 0, index = 0;
};
struct router_poll {  // "RP"
    int32_t device = 0, first = 0, last = 0;
};
struct router_register {  // "RR"
    int32_t device = 0, first = 0, last = 0;
    bool add = false;
};
struct text_put {  // "TP"
    std::string_view property, value, panel, control;
};
struct text_get {  // "TG"
    std::string_view panel, control, property;
};
struct timer {  // "ET": start with an interval, stop without
    int32_t id = 0;
    std::optional<int32_t> interval;
};
struct device_lookup {  // "SD"
    std::string_view name;
};
struct id_list {  // "XI"
    std::string_view panel, prefix;
};
struct close_notice {};  // "AS"

}  // namespace commands

using host_command =
    std::variant<commands::control_enable, commands::panel_load, commands::crosspoint,
                 commands::router_name, commands::router_poll, commands::router_register,
                 commands::text_put, commands::text_get, commands::timer, commands::device_lookup,
                 commands::id_list, commands::close_notice>;

struct parsed_command {
    std::optional<host_command> command;  // set when the text is a command
    bool known_verb = false;              // false: the verb itself is unknown
    std::string problem;                  // why it is not, when it is not
};

parsed_command parse_command(std::string_view text);
// The same into `out`, emptied first: a caller that reads every command into one record
// reuses its buffers.
void parse_command(std::string_view text, parsed_command& out);

}  // namespace vrix_host
