// A scenario: a small line-based script of operator actions, outside changes, time passing,
// host queries and expectations, run against the emulated host (docs/scenarios.md).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/panel_model.h"
#include "scenario/command_match.h"

namespace vrix_host::scenario {

struct control_ref {
    std::string panel;    // from the last "panel" directive, "1" before any
    std::string control;
};

// A device, a source or a destination, by number or by name.
struct named_ref {
    std::optional<int32_t> number;
    std::string name;
};

struct pick_step { control_ref list; named_ref row; bool force = false; };
struct deselect_step { control_ref list; bool force = false; };
struct press_step { control_ref control; bool toggle = false; bool force = false; };
struct choose_step { control_ref menu; std::string entry; bool force = false; };
struct set_step { control_ref control; int32_t value = 0; };       // the facility sets an alarm's value
struct event_step { control_ref control; std::string command; };  // a raw control event
struct route_step { named_ref router; named_ref source; named_ref destination; };
struct wait_step { int64_t ms = 0; };
struct query_step { std::string text; };
struct note_step { std::string text; };
struct show_step {};
struct unload_step {};

struct expect_property { control_ref control; property which = property::text; std::string value; };
struct expect_enabled { control_ref control; bool enabled = true; };
struct expect_selected { control_ref list; std::optional<named_ref> row; };  // none: no selection
struct expect_crosspoint { named_ref router; named_ref destination; std::optional<named_ref> source; };
struct expect_sent { command_pattern command; bool sent = true; };
struct expect_commands { std::vector<command_pattern> commands; };
struct expect_answer { std::optional<std::string> answer; };                  // nullopt: none
struct expect_warnings { int64_t count = 0; };
struct expect_warning { std::string fragment; };
struct expect_timer { int32_t id = 0; bool running = true; };

using action = std::variant<pick_step, deselect_step, press_step, choose_step, set_step, event_step, route_step,
                            wait_step, query_step,
                            note_step, show_step, unload_step, expect_property, expect_enabled,
                            expect_selected, expect_crosspoint, expect_sent, expect_commands,
                            expect_answer, expect_warnings, expect_warning, expect_timer>;

struct step {
    int line = 0;
    std::string text;  // the line as written, for the trace
    action what;
};

// Expectations check the state; every other step does something.
bool is_expectation(const action& what);

struct scenario_file {
    std::string file;               // as shown in messages
    std::filesystem::path folder;   // paths in directives are relative to it
    std::optional<std::filesystem::path> library;
    std::optional<std::filesystem::path> facility;
    std::optional<std::filesystem::path> layout_dir;
    std::vector<step> steps;
};

// Errors are input_error naming the file, the line and what was expected.
scenario_file parse_scenario(const std::string& text, const std::string& file,
                             const std::filesystem::path& folder);
scenario_file load_scenario(const std::filesystem::path& path);

}  // namespace vrix_host::scenario
