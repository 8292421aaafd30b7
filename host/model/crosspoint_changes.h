// The crosspoints of the facility's routers that changed during a run, by name: a snapshot of
// every router's crosspoints taken at the start, and a table of the differences at the end,
// per router, each destination with the source on it before and after:
//
//   Crosspoints changed during the run:
//     Router 11 "J8 SDI Router"
//       destination  before   after
//       -----------  -------  -------
//       2 MON 2      2 CAM 2  3 CAM 3
//
// ("Crosspoints changed during the run: none" when nothing changed). A crosspoint that was
// made again with the source it had does not count.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "model/facility.h"

namespace vrix_host {

struct router_crosspoints {
    int32_t router = 0;               // the device number
    std::vector<int32_t> crosspoints;  // as device::crosspoints
};

std::vector<router_crosspoints> crosspoints_of(const facility& facility);

void write_crosspoint_changes(std::ostream& out, const std::vector<router_crosspoints>& before,
                              const facility& after);

}  // namespace vrix_host
