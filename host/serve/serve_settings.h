// What a `vrix_host serve` session is told: the panel to load and where from, where to listen,
// and the limits of what it accepts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>

#include "supervisor/status_board.h"

namespace vrix_host::serve {

// Exit statuses of a session.
inline constexpr int exit_clean = 0;     // the session ended and the protocol ledger is clean
inline constexpr int exit_breach = 1;    // the script broke the protocol during the session
inline constexpr int exit_unusable = 2;  // options, files, a library or an address that cannot be used

struct serve_settings {
    std::filesystem::path library;
    std::filesystem::path facility;
    std::filesystem::path layout_dir;  // given to the script as its path prefix; images come from here
    std::filesystem::path assets;      // the page's own files (index.html, panel.css, panel.js)

    // Which of library, facility and layout_dir were given rather than defaults: a recorded
    // scenario names those in its directives, so that `vrix_host run` loads the same.
    bool library_given = false;
    bool facility_given = false;
    bool layout_dir_given = false;

    std::string bind = "127.0.0.1";
    int port = 8080;                   // 0: any free port (the URL printed says which)
    bool paused = false;               // the virtual clock starts paused instead of in real time

    std::size_t max_body = 16 * 1024;  // bytes of a request body at most
    std::size_t max_streams = 8;       // open pages (event streams) at once
    int answer_timeout_s = 10;         // how long a request waits for the host's thread

    std::ostream* trace_json = nullptr;  // the trace as JSON Lines, when asked for
    std::ostream* trace_text = nullptr;  // the trace as readable text, when asked for
    bool table = true;                   // the final panel at the end

    // The status board of the supervised child the session runs in (null: not supervised): the
    // host's thread feeds it, the operator actions name their step on it, and the session takes
    // the supervisor's request to stop from it. It must outlive the session.
    supervisor::status_board* board = nullptr;
};

}  // namespace vrix_host::serve
