// A `vrix_host serve` session: the emulated host with the panel loaded on the host's thread,
// the web server in front of it, the live feed to the pages and the scenario recorder.
//
// The whole session is one call, run_serve: settings in, exit status out. It loads the panel as
// `vrix_host run` does (the same emulated host and ledger), prints the URL, serves until
// SIGINT or SIGTERM, then unloads the script (its "AS" and the ledger's check happen), prints
// the summary and returns 0 when the ledger is clean, 1 when it is not, 2 for unusable input.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "serve/serve_settings.h"
#include "supervisor/status_board.h"

namespace vrix_host::serve {

int run_serve(const serve_settings& settings, std::ostream& out, std::ostream& err);

// "Summary: 3 operator action(s), 0 refused; 1 crosspoint(s) made from outside; 0 warning(s);
// 0 protocol breach(es); replies: 9 given, 9 handed back, 0 null hand-back(s)" and the line
// end, with "2 alarm state(s) set from outside; " after the crosspoints when there were such:
// what a session counted, at its end, or from the board of one that the script ended.
void write_session_summary(std::ostream& out, const supervisor::board_counts& counts);

// The session in parts, for tests and for run_serve.
class serve_session {
public:
    serve_session(serve_settings settings, std::ostream& out, std::ostream& err);
    ~serve_session();
    serve_session(const serve_session&) = delete;
    serve_session& operator=(const serve_session&) = delete;

    // Reads the facility, binds the address, loads the script and starts serving. Returns 0,
    // or exit_unusable after saying on `err` what was wrong.
    int start();
    // The page's address, once started: "http://127.0.0.1:8080/".
    const std::string& url() const { return url_; }
    int port() const;
    // Whether the web server still serves (it stops by itself only when it fails).
    bool serving() const;
    // Ends the session: every event stream, the server, then the script; prints the summary
    // (and the final panel) on `out`, ends the JSON trace with its summary record and returns
    // the exit status. Safe to call once started or not.
    int finish();

private:
    struct parts;
    // finish(), or for a session that cannot go on (`stopped` says why): the summary, then
    // "STOPPED: unusable input", exit_unusable.
    int end(const std::optional<std::string>& stopped);
    // A session that ends before the script was loaded: the JSON trace's summary record only.
    void stopped_before_loading(const std::string& problem);
    serve_settings settings_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<parts> parts_;
    std::string url_;
    bool finished_ = false;
};

}  // namespace vrix_host::serve
