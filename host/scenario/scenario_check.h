// `vrix_host check`: resolves every name a scenario uses (panels, controls, rows, routers,
// sources, destinations, statesheets and images) against the layout and the facility files,
// without loading a script, so that a misspelt name is found before a run. On request it lists
// what the panels and the facility offer, for writing scenarios.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "scenario/scenario.h"
#include "scenario/scenario_names.h"

namespace vrix_host::scenario {

struct check_settings {
    std::filesystem::path facility;
    // The layout files; when none is given, every *.vrix_ui file in `layout_dir`, by name.
    std::vector<std::filesystem::path> layouts;
    std::filesystem::path layout_dir;
    bool list = false;  // list the panels' controls and the facility's devices first
};

// Checks `scenario` (none: only lists) and writes each name that does not resolve as
// "FILE:LINE: what is wrong", then one line of outcome, to `out`. Returns exit_passed when
// every name resolves, exit_unusable when one does not or a file cannot be used (that message
// goes to `err`).
int check_scenario(const std::optional<scenario_file>& scenario, const check_settings& settings, std::ostream& out,
                   std::ostream& err);

// The check itself: writes each name of `scenario` that does not resolve against `names` to
// `out` as "FILE:LINE: what is wrong" and returns how many there were.
std::size_t check_names(const scenario_file& scenario, const scenario_names& names, std::ostream& out);

}  // namespace vrix_host::scenario
