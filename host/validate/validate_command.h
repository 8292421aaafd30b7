// `vrix_host validate`: the options as the command line gives them, and the command itself.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace vrix_host::validate {

// Exit statuses of the command.
inline constexpr int exit_clean = 0;     // nothing failed, crashed or timed out
inline constexpr int exit_failed = 1;    // a check failed, crashed or timed out
inline constexpr int exit_unusable = 2;  // options or input the run cannot use

struct validate_options {
    std::string library;       // empty only with --list
    std::string layout_dir;    // empty: the default folder
    std::string facility;      // empty: the default facility
    std::string default_layout_dir;
    std::string default_facility;
    std::string include;       // regular expressions over the checks' names
    std::string exclude;
    uint64_t seed = 1;
    int64_t events = 1000;
    int64_t timeout_s = 10;
    int64_t max_us = 500;
    int64_t max_load_ms = 2000;
    int jobs = 0;              // 0: as many as the machine has cores
    std::string json_file;
    bool only_failed = false;
    std::string in_process;    // the one check to run in this process
    bool list = false;
    std::string program = "vrix_host";
};

// Runs the command; returns its exit status. The report goes to `out`, errors about the input
// to `err`.
int validate_command(const validate_options& options, std::ostream& out, std::ostream& err);

}  // namespace vrix_host::validate
