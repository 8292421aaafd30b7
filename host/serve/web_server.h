// The HTTP side of `vrix_host serve`: the page and its assets, the layout folder's images, the
// state document, the event stream of updates, and the operator's actions, each answered by
// handing a job to the host's thread and waiting for its result. Built on cpp-httplib.
//
// Threads: the server's worker threads run the handlers; each open event stream holds one of
// them for as long as the page is open, so the pool has room for max_streams streams and the
// other requests besides. stop() closes the event hub first, which wakes every stream at once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "serve/event_hub.h"
#include "serve/host_thread.h"
#include "serve/live_feed.h"
#include "serve/scenario_recorder.h"
#include "serve/serve_settings.h"

namespace vrix_host::serve {

// What the actions of a session counted, on the host's thread.
struct action_counts {
    std::size_t done = 0;
    std::size_t refused = 0;  // disabled controls, panels not shown: nothing was delivered
    std::size_t routes = 0;   // crosspoints made from outside the panel
    std::size_t alarm_states = 0;  // alarm states set from outside the panel
};

// The parts of a session the handlers use. `feed`, `recorder` and `counts` are used only in
// jobs on the host's thread.
struct session_parts {
    const serve_settings& settings;
    host_thread& host;
    event_hub& hub;
    live_feed& feed;
    scenario_recorder& recorder;
    action_counts& counts;
};

class web_server {
public:
    explicit web_server(session_parts parts);
    ~web_server();
    web_server(const web_server&) = delete;
    web_server& operator=(const web_server&) = delete;

    // Binds the listening socket: none when done, otherwise why not ("port 8080 on 127.0.0.1
    // is in use ...").
    std::optional<std::string> bind(const std::string& address, int port);
    int port() const { return port_; }
    // Serves until stop(); call on a thread of its own after bind().
    void listen();
    // Whether listen() has begun serving; stop() before that would not reach it.
    bool listening() const;
    // Ends every event stream and stops the server; listen() returns.
    void stop();

private:
    struct impl;
    std::unique_ptr<impl> impl_;
    int port_ = 0;
};

}  // namespace vrix_host::serve
