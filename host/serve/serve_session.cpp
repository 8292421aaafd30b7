#include "serve/serve_session.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "model/facility.h"
#include "model/input_error.h"
#include "model/loader.h"
#include "model/message_text.h"
#include "model/panel_table.h"
#include "model/trace.h"
#include "serve/event_hub.h"
#include "serve/host_thread.h"
#include "serve/live_feed.h"
#include "serve/scenario_recorder.h"
#include "serve/web_server.h"
#include "supervisor/abnormal_end.h"

namespace vrix_host::serve {

namespace fs = std::filesystem;

namespace {

// What the end of the session reports, gathered on the host's thread after the unload.
struct session_summary {
    supervisor::board_counts counts;    // the host's part: warnings, breaches, replies
    std::vector<std::string> breaches;  // the first the ledger keeps word for word
    std::string table;
    int64_t time_ms = 0;                // the host's clock at the unload
};

recorded_directives directives_of(const serve_settings& s) {
    recorded_directives d;
    if (s.library_given) d.library = fs::absolute(s.library);
    if (s.facility_given) d.facility = fs::absolute(s.facility);
    if (s.layout_dir_given) d.layout_dir = fs::absolute(s.layout_dir);
    return d;
}

std::string url_of(const std::string& address, int port) {
    // A server on every address is reached at the loopback one from this machine.
    std::string shown = address == "0.0.0.0" ? "127.0.0.1" : address == "::" ? "::1" : address;
    if (shown.find(':') != std::string::npos) shown = "[" + shown + "]";
    return "http://" + shown + ":" + std::to_string(port) + "/";
}

}  // namespace

struct serve_session::parts {
    parts(const serve_settings& settings, facility devices)
        : as_loaded(devices),
          hub(512, settings.max_streams),
          feed(hub),
          recorder(directives_of(settings)),
          host(std::move(devices), trace,
               {settings.library, settings.layout_dir.string(), !settings.paused, settings.board},
               {[this](host_context& c) {
                    recorder.start(c.host, as_loaded);
                    feed.start(c);
                },
                [this, board = settings.board](host_context& c) {
                    recorder.ticked(c.host);
                    feed.recorded_steps(recorder.steps());
                    feed.publish(c);
                    // A report written after a crash counts the actions up to it.
                    if (board != nullptr) {
                        board->counts.actions = counts.done;
                        board->counts.refused = counts.refused;
                        board->counts.routes = counts.routes;
                        board->counts.alarm_states = counts.alarm_states;
                    }
                },
                [this](host_context& c) { collect(c.host); }}),
          web({settings, host, hub, feed, recorder, counts}) {
        trace.add(feed);
        if (settings.trace_json != nullptr) trace.add(json_writer.emplace(*settings.trace_json));
        if (settings.trace_text != nullptr) trace.add(text_writer.emplace(*settings.trace_text));
    }

    void collect(const emulated_host& h) {
        summary.counts.protocol = h.protocol();
        summary.breaches = h.ledger().breaches();
        summary.time_ms = h.now();
        std::ostringstream table;
        write_panel_table(table, h.panels());
        summary.table = table.str();
    }

    facility as_loaded;  // the facility file's crosspoints, before the script ran
    event_hub hub;
    live_feed feed;
    scenario_recorder recorder;
    action_counts counts;
    trace_fanout trace;
    std::optional<json_lines_trace_writer> json_writer;
    std::optional<text_trace_writer> text_writer;
    host_thread host;
    web_server web;
    std::thread listener;
    std::atomic<bool> listening_ended{false};
    session_summary summary;
};

serve_session::serve_session(serve_settings settings, std::ostream& out, std::ostream& err)
    : settings_(std::move(settings)), out_(out), err_(err) {}

serve_session::~serve_session() {
    finish();
}

int serve_session::port() const {
    return parts_ ? parts_->web.port() : 0;
}

int serve_session::start() {
    facility devices;
    try {
        devices = load_facility(settings_.facility);
    } catch (const input_error& error) {
        err_ << "vrix_host: " << error.what() << "\n";
        return exit_unusable;
    }
    std::error_code error;
    if (!fs::is_regular_file(settings_.assets / "index.html", error)) {
        err_ << "vrix_host: the page's files are not at " << settings_.assets.string()
             << " (index.html is missing); --assets names their folder\n";
        return exit_unusable;
    }
    if (!fs::is_directory(settings_.layout_dir, error)) {
        err_ << "vrix_host: the layout folder " << settings_.layout_dir.string() << " is not a folder (--layout-dir)\n";
        return exit_unusable;
    }

    parts_ = std::make_unique<parts>(settings_, std::move(devices));
    if (auto problem = parts_->web.bind(settings_.bind, settings_.port)) {
        err_ << "vrix_host: " << *problem << "\n";
        stopped_before_loading(*problem);
        return exit_unusable;
    }
    parts_->host.start();
    try {
        parts_->host.wait_loaded();
    } catch (const load_error& e) {
        err_ << "vrix_host: " << e.what() << "\n";
        stopped_before_loading(e.what());
        return exit_unusable;
    }
    // A layout file that the script names and that cannot be used leaves no panel to draw.
    const auto [unusable, loaded] = parts_->host.call(
        [](host_context& c) { return std::pair{c.host.input_failure(), c.host.loaded()}; },
        std::chrono::seconds(settings_.answer_timeout_s));
    if (!loaded) {
        err_ << "vrix_host: the library made no script; there is no panel to serve\n";
        return finish();
    }
    if (unusable) {
        const int status = end(std::string(unusable->what()));
        err_ << "vrix_host: " << unusable->what() << "\n"
             << "vrix_host: the script names its layout file with the path it was given, "
             << in_quotes(settings_.layout_dir.string()) << "; --layout-dir sets it\n";
        return status;
    }

    parts_->listener = std::thread([this] {
        parts_->web.listen();
        parts_->listening_ended = true;
    });
    // stop() reaches the server only once it listens.
    while (!parts_->web.listening() && !parts_->listening_ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    url_ = url_of(settings_.bind, parts_->web.port());
    return 0;
}

bool serve_session::serving() const {
    return parts_ && parts_->listener.joinable() && !parts_->listening_ended;
}

int serve_session::finish() {
    return end(std::nullopt);
}

int serve_session::end(const std::optional<std::string>& stopped) {
    if (finished_ || !parts_) return exit_unusable;
    finished_ = true;
    parts& p = *parts_;
    // The streams and the server first, so that no handler waits for the host while it ends.
    p.web.stop();
    if (p.listener.joinable()) p.listener.join();
    p.host.stop();
    if (p.text_writer) p.text_writer->flush();

    supervisor::board_counts counts = p.summary.counts;
    counts.actions = p.counts.done;
    counts.refused = p.counts.refused;
    counts.routes = p.counts.routes;
    counts.alarm_states = p.counts.alarm_states;
    if (settings_.table) out_ << "\nFinal panel:\n" << p.summary.table;
    out_ << "\n";
    write_session_summary(out_, counts);
    for (const std::string& breach : p.summary.breaches) out_ << "  breach: " << breach << "\n";
    if (counts.protocol.breaches > p.summary.breaches.size()) {
        out_ << "  and " << counts.protocol.breaches - p.summary.breaches.size() << " more breach(es)\n";
    }
    const bool clean = counts.protocol.breaches == 0;
    const int status = stopped ? exit_unusable : clean ? exit_clean : exit_breach;
    const char* const outcome = stopped ? "STOPPED" : clean ? "PASSED" : "FAILED";
    run_summary summary = supervisor::summary_of(counts);
    summary.outcome = outcome;
    summary.exit_status = status;
    summary.problem = stopped.value_or("");
    summary.time_ms = p.summary.time_ms;
    p.trace.summary(summary);
    out_ << (stopped ? "STOPPED: unusable input" : outcome) << std::endl;
    return status;
}

void serve_session::stopped_before_loading(const std::string& problem) {
    parts_->host.stop();  // what the host's thread traced is all written before the summary
    run_summary summary;
    summary.outcome = "STOPPED";
    summary.exit_status = exit_unusable;
    summary.problem = problem;
    parts_->trace.summary(summary);
    parts_.reset();
}

void write_session_summary(std::ostream& out, const supervisor::board_counts& c) {
    out << "Summary: " << c.actions << " operator action(s), " << c.refused << " refused; " << c.routes
        << " crosspoint(s) made from outside; ";
    if (c.alarm_states > 0) out << c.alarm_states << " alarm state(s) set from outside; ";
    write_protocol_counts(out, c.protocol);
    out << "\n";
}

namespace {

// The supervisor asks a child whose script hangs to stop with SIGTERM, as a user may ask for
// a clean end: its request ends the child at once, through the supervisor's handler (which
// writes out what the outputs hold), from the calling thread.
void stop_as_the_supervisor_asks() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    raise(SIGTERM);
}

}  // namespace

int run_serve(const serve_settings& settings, std::ostream& out, std::ostream& err) {
    // SIGINT and SIGTERM are taken here, by a thread that waits for them, not by a handler:
    // every thread the session starts inherits this mask, so none of them is interrupted.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &stop_signals, &before);
    // A page that goes away mid-write is a failed write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);

    // The user's signal ends the session cleanly; the supervisor's request to stop a hung
    // script ends it at once, also while the session is loading the script or unloading it.
    std::atomic<int> asked{0};
    std::atomic<bool> over{false};
    std::thread taker([&] {
        while (!over) {
            siginfo_t info{};
            const timespec tick{0, 100 * 1000 * 1000};
            const int got = sigtimedwait(&stop_signals, &info, &tick);
            if (got != SIGINT && got != SIGTERM) continue;
            if (got == SIGTERM && settings.board != nullptr && settings.board->live_stop_requested()) {
                stop_as_the_supervisor_asks();
            }
            int none = 0;
            asked.compare_exchange_strong(none, got);
        }
    });

    int status = exit_unusable;
    {
        serve_session session(settings, out, err);
        status = session.start();
        if (status == 0) {
            out << "vrix_host serve: the panel is live at " << session.url() << "\n"
                << "Open it in a browser. Ctrl-C ends the session: the script is unloaded and the ledger checked."
                << std::endl;
            while (asked == 0) {
                if (!session.serving()) {
                    err << "vrix_host: the web server stopped by itself\n";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            out << "\nvrix_host serve: " << (asked == SIGTERM ? "terminated" : "interrupted")
                << "; unloading the script" << std::endl;
            status = session.finish();
        }
    }
    over = true;
    taker.join();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return status;
}

}  // namespace vrix_host::serve
