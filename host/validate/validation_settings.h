// What a validation run is given: the library, the files the host reads, and the knobs of the
// checks. The runner reads the files before any check starts, so a bad one is unusable input.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/facility.h"

namespace vrix_host::validate {

struct validation_settings {
    std::filesystem::path library;
    std::filesystem::path layout_dir;     // the path given to the script
    std::filesystem::path facility_file;  // as given, for the replay command
    vrix_host::facility facility;         // read from facility_file
    bool facility_given = false;          // --facility was given (the replay repeats it)
    bool layout_dir_given = false;        // --layout-dir was given
    uint64_t seed = 1;                    // of the random operator stream
    int64_t events = 1000;                // operator actions of the random stream
    std::chrono::milliseconds call_timeout{10000};  // one call of the script
    int64_t max_us = 500;                 // the mean cost of a notification above which to warn
    int64_t max_load_ms = 2000;           // the longest a load (library, entry function, start-up) may take
    int jobs = 1;                         // checks side by side
    std::string program = "vrix_host";    // as the user ran it, for the replay command
};

}  // namespace vrix_host::validate
