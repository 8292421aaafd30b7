// The panels of the model as a readable table: one row per control with its type, whether it
// is enabled, and its text, statesheet, pixmap and selection.
#pragma once

#include <ostream>

#include "model/panel_model.h"

namespace vrix_host {

void write_panel_table(std::ostream& out, const panel_model& panels);

}  // namespace vrix_host
