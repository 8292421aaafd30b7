// What the host's tests share: the probe panel's files, the test scripts and a facility.
#pragma once

#include <string>

#include "model/facility.h"

namespace vrix_host::testing {

inline std::string probe_data(const std::string& name) { return std::string(PROBE_DATA_DIR) + "/" + name; }
inline std::string probe_layout() { return probe_data("probe.vrix_ui"); }
inline facility probe_facility() { return load_facility(probe_data("probe_facility.json")); }
// The test script library built with PROBE_FAULT_<fault>, "none" for the well-behaved one.
inline std::string probe_script(const std::string& fault) {
    return std::string(PROBE_SCRIPT_DIR) + "/libprobe_script_" + fault + ".so";
}

}  // namespace vrix_host::testing
