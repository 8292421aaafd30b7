/*
 * Answers the page's HTTP requests: it hands out files, streams the panel's state and turns each
 * posted action into a job on the host's thread. A handler checks the request's body on a worker
 * thread, then passes a job to on_host(), where the names in it are checked against the live
 * panels and the action is delivered, traced, counted and recorded. Errors travel as request_error
 * exceptions or job_reply values and end as JSON. The calls come in the order bind(), listen(),
 * stop(); listen() holds its thread until the server stops.
 */
#include "serve/web_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "model/message_text.h"
#include "serve/request_guard.h"
#include "serve/served_files.h"

namespace vrix_host::serve {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// How often an idle event stream sends a comment line: a page that has gone away is noticed
// by the failed write, and its worker thread is freed.
constexpr auto stream_keep_alive = 5s;
// An idle connection is kept this long for the page's next request. Stopping the server waits
// for idle connections to time out, so this bounds how long the end of a session takes.
constexpr time_t idle_keep_alive_s = 1;
// Worker threads besides those the open event streams hold.
constexpr std::size_t spare_workers = 8;
// Counted in bytes, not characters: 500 letters of two UTF-8 bytes each are 1000 bytes and too
// long.
constexpr std::size_t max_note = 500;

// A request that cannot be carried out: its status and what was wrong.
class request_error : public std::runtime_error {
public:
    request_error(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// With an indent of -1 the text has no line breaks, which the event stream needs: it puts the
// state on a single "data:" line. Bytes that are not valid UTF-8 become the replacement character;
// with the default handler, dump() would throw on them.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The body set here also tells the error handler in the constructor that the answer is complete:
// it fills in only responses without one.
void send_error(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(dump(json{{"error", message}}), "application/json");
}

// The JSON object of a POST request's body, with only the keys in `known`.
json object_body(const httplib::Request& req, std::initializer_list<const char*> known) {
    const std::string type = req.get_header_value("Content-Type");
    // A prefix test, so "application/json; charset=utf-8" passes too. A missing header gives an
    // empty type and is refused as "untyped".
    if (type.rfind("application/json", 0) != 0) {
        throw request_error(415, "the request body must be JSON (Content-Type: application/json), not " +
                                     (type.empty() ? std::string("untyped") : in_quotes(type)));
    }
    // With exceptions off, bad JSON comes back as a discarded value, an empty body included.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
        // Parsed again for the position of the fault.
        try {
            [[maybe_unused]] const json again = json::parse(req.body);
        } catch (const json::parse_error& error) {
            throw request_error(400, "the request body is not valid JSON (at byte " + std::to_string(error.byte) +
                                         "): " + escaped(req.body, 80));
        }
        throw request_error(400, "the request body is not valid JSON");
    }
    if (!body.is_object()) throw request_error(400, "the request body must be a JSON object, not " + escaped(dump(body), 80));
    // An unknown key is an error and not ignored, so a misspelt optional key such as "ms" cannot
    // pass for an absent one.
    for (const auto& [key, value] : body.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) throw request_error(400, "unknown key " + in_quotes(key) + " in the request body");
    }
    return body;
}

// An empty text passes here; the note, which must not be empty, has its length checked by its own
// handler.
std::string text_field(const json& body, const char* key, const std::string& what) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) {
        throw request_error(400, std::string("expected \"") + key + "\" in the request body: " + what + " (a text)");
    }
    return found->get<std::string>();
}

// Both limits are allowed values. JSON's 3.0 and "3" are refused, as neither is stored as an
// integer. Callers that later cast to int32_t pass limits within its range, so the cast loses
// nothing; keep that when adding a field.
int64_t number_field(const json& body, const char* key, const std::string& what, int64_t low, int64_t high) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number_integer()) {
        throw request_error(400, std::string("expected \"") + key + "\" in the request body: " + what + " (an integer)");
    }
    const int64_t value = found->get<int64_t>();
    if (value < low || value > high) {
        throw request_error(400, std::string("\"") + key + "\" is " + std::to_string(value) + "; " + what + " is " +
                                     std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

// The address and port in a URL's form: "127.0.0.1:8080", "[::1]:8080".
std::string authority(const std::string& address, int port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// Why binding `address`:`port` failed, found by trying it once more with a plain socket.
std::string bind_failure(const std::string& address, int port) {
    const std::string where = authority(address, port);
    in6_addr v6{};
    in_addr v4{};
    int family = 0;
    // Host names are not looked up: "localhost" parses as neither family and gets the message
    // about an IP address, without the second try below.
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        family = AF_INET;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        family = AF_INET6;
    } else {
        return "cannot listen on " + where + ": " + in_quotes(address) + " is not an IP address (--bind)";
    }
    const int fd = ::socket(family, SOCK_STREAM, 0);
    int reason = 0;
    if (fd < 0) {
        reason = errno;
    } else {
        // The same option as on the server's own socket, so that this try meets the conditions the
        // server met. Without it, connections left over from a session just ended could make the
        // port look in use.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        int result = 0;
        if (family == AF_INET) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            a.sin_addr = v4;
            result = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        } else {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            a.sin6_addr = v6;
            result = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        }
        // errno is read before close(), which may change it.
        if (result != 0) reason = errno;
        ::close(fd);
    }
    if (reason == EADDRINUSE) {
        return "cannot listen on " + where + ": the port is in use (another vrix_host serve?); --port chooses another";
    }
    if (reason == EADDRNOTAVAIL) return "cannot listen on " + where + ": the address is not one of this machine's";
    if (reason == EACCES) return "cannot listen on " + where + ": permission denied (ports below 1024 need privileges)";
    if (reason != 0) return "cannot listen on " + where + ": " + std::strerror(reason);
    // Reached when the second try succeeded, for instance because the port was freed in between:
    // there is no reason left to name.
    return "cannot listen on " + where;
}

// What a job returns to its handler: the status and a message for an error.
struct job_reply {
    // The default is success, so a job that returns {} answers 200.
    int status = 200;
    std::string message;
};

}  // namespace

struct web_server::impl {
    // served_folder resolves its root and throws if it does not exist; serve_session::start()
    // checks both folders before it builds the server. Only the layout folder is limited to
    // images, since the page's own files are HTML, CSS and scripts.
    explicit impl(session_parts p)
        : parts(p), assets(p.settings.assets), layout(p.settings.layout_dir, image_extensions()) {}

    session_parts parts;
    served_folder assets;
    served_folder layout;
    httplib::Server server;

    std::chrono::milliseconds answer_timeout() const { return std::chrono::seconds(parts.settings.answer_timeout_s); }

    // Jobs capture what they use by value: a job may still run after its handler gave up waiting.
    template <class F>
    auto on_host(F job) {
        // Blocks the worker thread until the job is answered or the time-out passes, 10 seconds by
        // default. The panels, the recorder and the feed's state are touched from jobs, on the
        // host's thread, so handlers take no lock of their own for them.
        return parts.host.call(std::move(job), answer_timeout());
    }

    // Runs a handler with the errors it may raise turned into responses.
    void guarded(httplib::Response& res, const std::function<void()>& handler) {
        // Other exceptions pass through to the exception handler set in the constructor, which
        // answers 500.
        try {
            handler();
        } catch (const request_error& error) {
            send_error(res, error.status(), error.what());
        } catch (const host_unavailable& error) {
            send_error(res, 503, error.what());
        }
    }

    void answer(httplib::Response& res, const job_reply& reply) {
        if (reply.status == 200) {
            res.set_content(R"({"ok":true})", "application/json");
        } else {
            send_error(res, reply.status, reply.message);
        }
    }

    void serve_file(const served_folder& folder, const std::string& relative, httplib::Response& res) {
        const served_file file = folder.find(relative);
        if (file.status != 200) {
            res.status = file.status;
            res.set_content(file.problem + "\n", "text/plain; charset=utf-8");
            return;
        }
        std::ifstream in(file.path, std::ios::binary);
        std::ostringstream content;
        // An empty file copies no characters, which sets the fail bit on content and not on in, so
        // it is served as an empty body. The test of in below catches a file that could not be
        // opened, such as one without read permission.
        content << in.rdbuf();
        if (!in) {
            res.status = 404;
            res.set_content("cannot read " + in_quotes(relative) + "\n", "text/plain; charset=utf-8");
            return;
        }
        res.set_content(content.str(), content_type_of(file.path).c_str());
    }

    // ---- operator actions, on the host's thread ----------------------------------------------

    // The control of a request, checked as the operator would find it; throws for one that
    // does not exist or cannot take the action.
    static const control_state& control_for(host_context& c, const std::string& panel, const std::string& control) {
        // The reference returned points into the host's panels, so it is for use within the same
        // job, on the host's thread. Names that do not exist give 404; nothing is counted or
        // traced, as the request never became an action.
        const panel_state* p = c.host.panels().find(panel);
        if (p == nullptr) throw request_error(404, "panel " + in_quotes(panel) + " is not loaded");
        const control_state* found = p->find(control);
        if (found == nullptr) {
            throw request_error(404, "panel " + in_quotes(panel) + " has no control " + in_quotes(control));
        }
        return *found;
    }
    // The same, for a control that must be of `type` (`what` names it: "a list").
    static const control_state& control_for(host_context& c, const std::string& panel, const std::string& control,
                                            control_type type, const char* what) {
        const control_state& found = control_for(c, panel, control);
        if (found.type() != type) {
            throw request_error(400, "control " + in_quotes(control) + " is a " + control_type_name(found.type()) +
                                         ", not " + what);
        }
        return found;
    }

    // Whether the operator can use the control now; otherwise the refusal, traced.
    job_reply refusal(host_context& c, const std::string& panel, const control_state& control, const std::string& line) {
        std::string why;
        // The panel is looked up without a null check: control_for() must have found it earlier in
        // the same job. The first reason that applies is the one reported, so a disabled control
        // on a hidden panel is refused for the panel.
        if (!c.host.panels().find(panel)->shown) {
            why = "panel " + in_quotes(panel) + " is not shown";
        } else if (!control.enabled) {
            why = "control " + in_quotes(control.id()) + " is disabled";
        } else if (!c.host.loaded()) {
            why = "no script is loaded";
        }
        // The default reply has status 200, which callers read as leave to go on.
        if (why.empty()) return {};
        // A refusal is counted and traced but not given to the recorder, so no refused step enters
        // the scenario.
        ++parts.counts.refused;
        c.host.trace({trace_kind::note, "refused: " + line + ": " + why});
        return {409, why};
    }

    // The step is carried out: the trace marks it, the host delivers it, the recorder writes it.
    job_reply act(host_context& c, const std::string& line, const std::string& panel,
                  const std::function<action_result()>& deliver, std::size_t& counter) {
        // The recorder is brought level with the host before the script sees the action, so that
        // what happened earlier is written ahead of this step and not after it.
        parts.recorder.catch_up(c.host);
        trace_event marker{trace_kind::step, line};
        marker.origin = "page";
        c.host.trace(marker);
        // What the script is doing, should it crash or hang now: this step of the page's.
        if (parts.settings.board != nullptr) parts.settings.board->next_step("the page's '" + line + "'", line);
        const action_result result = deliver();
        // Clears the step, so that a crash after this point is not blamed on an action that is
        // over.
        if (parts.settings.board != nullptr) parts.settings.board->next_step("", "");
        // The host can still turn the action down after refusal() let it through. Its outcome
        // "refused" gives 409, other failures 400; either way the step is counted as refused, is
        // not recorded and does not raise the counter.
        if (!result.done()) {
            ++parts.counts.refused;
            c.host.trace({trace_kind::note, "refused: " + line + ": " + result.problem});
            return {result.status == action_result::outcome::refused ? 409 : 400, result.problem};
        }
        // The counter is the tally the caller chose: done for operator actions, routes for
        // crosspoints, alarm_states for alarms. The summary at the end of the session reports them
        // apart.
        ++counter;
        parts.recorder.step(line, c.host, panel);
        parts.feed.recorded_steps(parts.recorder.steps());
        return {};
    }

    // The patterns capture the part after the prefix: /layout/images/a.png gives "images/a.png",
    // which served_folder::find() then checks. Handlers that use the host go through guarded();
    // the file handlers do not, as they throw no request_error.
    void routes() {
        server.Get("/", [this](const httplib::Request&, httplib::Response& res) { serve_file(assets, "index.html", res); });
        // Browsers ask for this icon unprompted; 204 says that there is none, without an error.
        server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.Get(R"(/assets/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            serve_file(assets, req.matches[1], res);
        });
        server.Get(R"(/layout/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            serve_file(layout, req.matches[1], res);
        });

        server.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
            guarded(res, [&] {
                // The state is turned into text inside the job, so the worker thread gets a
                // finished copy and reads nothing of the host's.
                const std::string state = on_host([this](host_context& c) { return dump(parts.feed.state(c)); });
                res.set_content(state, "application/json");
            });
        });
        server.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] { events(req, res); });
        });
        server.Get("/api/scenario", [this](const httplib::Request&, httplib::Response& res) {
            guarded(res, [&] {
                const std::string text = on_host([this](host_context& c) {
                    // Catching up first brings the download to the present moment. That may add
                    // steps, so the feed is told their number again.
                    parts.recorder.catch_up(c.host);
                    parts.feed.recorded_steps(parts.recorder.steps());
                    return parts.recorder.text();
                });
                res.set_header("Content-Disposition", "attachment; filename=\"session.scenario\"");
                res.set_content(text, "text/plain; charset=utf-8");
            });
        });

        server.Post("/api/pick", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"panel", "control", "row"});
                const std::string panel = text_field(body, "panel", "the panel");
                const std::string control = text_field(body, "control", "the list");
                const int64_t row = number_field(body, "row", "the row, counted from 1", 1, INT32_MAX);
                answer(res, on_host([=, this](host_context& c) {
                    const control_state& list = control_for(c, panel, control, control_type::list, "a list");
                    // Rows count from 1, so with 3 rows 1 to 3 pass and 4 gives 400. The check
                    // comes before scenario_words::pick(), which is given the rows and the number.
                    if (static_cast<std::size_t>(row) > list.rows.size()) {
                        throw request_error(400, "list " + in_quotes(control) + " has no row " + std::to_string(row) +
                                                     " (it has " + std::to_string(list.rows.size()) + ")");
                    }
                    const std::string line = scenario_words::pick(control, list.rows, static_cast<int32_t>(row));
                    // The pattern of the operator actions: throw for a request that does not fit
                    // the panel (400 or 404), refuse what the operator could not do now (409),
                    // then act. The scenario line is built first because the trace of a refusal
                    // quotes it.
                    if (job_reply no = refusal(c, panel, list, line); no.status != 200) return no;
                    // The inner lambda may capture by reference, because act() calls it before it
                    // returns.
                    return act(c, line, panel, [&] { return c.host.pick(panel, control, static_cast<int32_t>(row)); },
                               parts.counts.done);
                }));
            });
        });
        server.Post("/api/deselect", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"panel", "control"});
                const std::string panel = text_field(body, "panel", "the panel");
                const std::string control = text_field(body, "control", "the list");
                answer(res, on_host([=, this](host_context& c) {
                    const control_state& list = control_for(c, panel, control, control_type::list, "a list");
                    const std::string line = "deselect " + scenario_words::word(control);
                    // Whether a row is selected at all is not checked here; host.clear_selection()
                    // decides what that means.
                    if (job_reply no = refusal(c, panel, list, line); no.status != 200) return no;
                    return act(c, line, panel, [&] { return c.host.clear_selection(panel, control); }, parts.counts.done);
                }));
            });
        });
        // Buttons are pressed, toggles toggled: the one action of each.
        server.Post("/api/press", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"panel", "control"});
                const std::string panel = text_field(body, "panel", "the panel");
                const std::string control = text_field(body, "control", "the button or toggle");
                answer(res, on_host([=, this](host_context& c) {
                    const control_state& target = control_for(c, panel, control);
                    const control_type type = target.type();
                    // One route serves both types, and host.press() delivers both; just the word
                    // in the scenario line differs, "toggle" or "press".
                    if (type != control_type::button && type != control_type::toggle) {
                        throw request_error(400, "control " + in_quotes(control) + " is a " + control_type_name(type) +
                                                     ", not a button or toggle");
                    }
                    const std::string line =
                        std::string(type == control_type::toggle ? "toggle " : "press ") + scenario_words::word(control);
                    if (job_reply no = refusal(c, panel, target, line); no.status != 200) return no;
                    return act(c, line, panel, [&] { return c.host.press(panel, control); }, parts.counts.done);
                }));
            });
        });
        server.Post("/api/choose", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"panel", "control", "entry"});
                const std::string panel = text_field(body, "panel", "the panel");
                const std::string control = text_field(body, "control", "the menu");
                const std::string entry = text_field(body, "entry", "the menu's entry");
                answer(res, on_host([=, this](host_context& c) {
                    const control_state& menu = control_for(c, panel, control, control_type::menu, "a menu");
                    const std::vector<std::string>& entries = menu.definition->entries;
                    // The entry is matched by its exact text, case included. The message for a
                    // wrong one lists the entries there are, in the menu's order.
                    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
                        std::string known;
                        for (const std::string& e : entries) known += (known.empty() ? "" : ", ") + in_quotes(e);
                        throw request_error(400, "menu " + in_quotes(control) + " has no entry " + in_quotes(entry) +
                                                     " (it has " + known + ")");
                    }
                    const std::string line = scenario_words::choose(control, entry);
                    if (job_reply no = refusal(c, panel, menu, line); no.status != 200) return no;
                    return act(c, line, panel, [&] { return c.host.choose(panel, control, entry); }, parts.counts.done);
                }));
            });
        });
        // The facility puts an alarm into a state from outside the panel: no operator's action, so
        // a disabled alarm or a panel not shown takes it too.
        server.Post("/api/set", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"panel", "control", "value"});
                const std::string panel = text_field(body, "panel", "the panel");
                const std::string control = text_field(body, "control", "the alarm");
                const int64_t value = number_field(body, "value", "the alarm's state", INT32_MIN, INT32_MAX);
                answer(res, on_host([=, this](host_context& c) {
                    // Called for its checks alone: it throws unless the control exists and is an
                    // alarm.
                    control_for(c, panel, control, control_type::alarm, "an alarm");
                    const int32_t state = static_cast<int32_t>(value);
                    return act(c, scenario_words::set(control, state), panel,
                               [&] { return c.host.set_value(panel, control, state); }, parts.counts.alarm_states);
                }));
            });
        });
        server.Post("/api/route", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"router", "source", "destination"});
                const int64_t router = number_field(body, "router", "the router's device number", 1, INT32_MAX);
                const int64_t source = number_field(body, "source", "the source, from 1", 1, INT32_MAX);
                const int64_t destination = number_field(body, "destination", "the destination, from 1", 1, INT32_MAX);
                // A route names no panel, so act() gets an empty one, and there is no control for
                // refusal() to judge.
                answer(res, on_host([=, this](host_context& c) -> job_reply {
                    const device* r = c.host.facility().find(static_cast<int32_t>(router));
                    // A number that belongs to a device of another type gets the same 404 as an
                    // unknown one.
                    if (r == nullptr || r->type != device_type::router) {
                        throw request_error(404, "the facility has no router " + std::to_string(router));
                    }
                    // Sources and destinations count from 1, so the size of the list is itself the
                    // last valid number. The comparison is made on the 64-bit value, before the
                    // narrowing casts below.
                    if (static_cast<std::size_t>(source) > r->sources.size()) {
                        throw request_error(400, "router " + in_quotes(r->name) + " has no source " +
                                                     std::to_string(source) + " (1 to " +
                                                     std::to_string(r->sources.size()) + ")");
                    }
                    if (static_cast<std::size_t>(destination) > r->destinations.size()) {
                        throw request_error(400, "router " + in_quotes(r->name) + " has no destination " +
                                                     std::to_string(destination) + " (1 to " +
                                                     std::to_string(r->destinations.size()) + ")");
                    }
                    const int32_t s = static_cast<int32_t>(source);
                    const int32_t d = static_cast<int32_t>(destination);
                    const std::string line = scenario_words::route(c.host.facility(), *r, s, d);
                    return act(c, line, "", [&] { return c.host.route(r->number, s, d); }, parts.counts.routes);
                }));
            });
        });
        server.Post("/api/note", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                const json body = object_body(req, {"text"});
                const std::string text = text_field(body, "text", "the note");
                if (text.empty() || text.size() > max_note) {
                    throw request_error(400, "a note is 1 to " + std::to_string(max_note) + " bytes long, not " +
                                                 std::to_string(text.size()));
                }
                // A note bypasses act(): it goes to the trace and the recorder, but it is no step,
                // raises no counter and delivers nothing to the script.
                answer(res, on_host([=, this](host_context& c) {
                    c.host.trace({trace_kind::note, text});
                    parts.recorder.note(text);
                    return job_reply{};
                }));
            });
        });
        server.Post(R"(/api/clock/(run|pause|step))", [this](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                // The pattern admits run, pause and step alone, so the last branches of the job
                // can take the word to be step.
                const std::string what = req.matches[1];
                // A JSON object is needed even when there is nothing to say: run and pause take
                // {}.
                const json body = object_body(req, {"ms"});
                std::optional<int64_t> ms;
                // Without "ms" the optional stays empty and c.step() settles how far to go. The
                // limit of 3600000 ms is one hour.
                if (what == "step" && body.contains("ms")) ms = number_field(body, "ms", "the time to step", 1, 3600000);
                if (what != "step" && body.contains("ms")) throw request_error(400, "\"ms\" goes with a step only");
                // The return type is spelled out so that the braced replies {409, why} and {}
                // convert to job_reply.
                answer(res, on_host([=, this](host_context& c) -> job_reply {
                    if (what == "run") {
                        c.run();
                    } else if (what == "pause") {
                        c.pause();
                    } else if (const std::string why = c.step(ms); !why.empty()) {
                        // The step has already been tried in the condition above; a text that is
                        // not empty is the reason it was not taken, and the recorder is then left
                        // as it was.
                        return {409, why};
                    } else {
                        // A step of the clock is a step of the scenario, with what it showed.
                        parts.recorder.catch_up(c.host);
                    }
                    return {};
                }));
            });
        });
    }

    // The event stream of one page: the whole state first, then every update.
    void events(const httplib::Request&, httplib::Response& res) {
        struct stream_state {
            std::string first;
            uint64_t seq = 0;
            bool started = false;
        };
        // Shared, because the provider below outlives this method and is stored as a
        // std::function, which must be copyable.
        auto stream = std::make_shared<stream_state>();
        // State and sequence number are taken in one job, so no update can be published between
        // them, as publishing happens on the host's thread too. Taken apart, an update could be
        // lost to the page or sent to it twice.
        std::tie(stream->first, stream->seq) = on_host([this](host_context& c) {
            const std::string state = dump(parts.feed.state(c));
            return std::pair{state, parts.feed.seq()};
        });
        // A successful join() takes one of the max_streams places, and the last callback below
        // gives it back with leave(). Joining comes after on_host(), so a host that does not
        // answer costs no place.
        if (!parts.hub.join()) {
            throw request_error(503, "too many pages are open (" + std::to_string(parts.settings.max_streams) +
                                         " event streams); close one and reload");
        }
        // The provider keeps a reference, not a copy, so the hub must outlive the server; the
        // session declares the hub before the server and so destroys it after.
        event_hub& hub = parts.hub;
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [stream, &hub](std::size_t, httplib::DataSink& sink) {
                // The server calls this again and again until it reports the end or a failed
                // write. The first call sends the whole state; "retry: 1000" has the browser wait
                // 1000 ms before it reconnects.
                if (!stream->started) {
                    stream->started = true;
                    const std::string first = "retry: 1000\nevent: state\ndata: " + stream->first + "\n\n";
                    stream->first.clear();
                    return sink.write(first.data(), first.size());
                }
                std::string text;
                // Waits here for up to stream_keep_alive, 5 seconds, and holds the worker thread
                // meanwhile, which is why the pool's size counts the streams. A write that fails
                // returns false, which ends the stream.
                switch (hub.next(stream->seq, text, stream_keep_alive)) {
                case event_hub::wait_result::update: {
                    const std::string event = "event: update\ndata: " + text + "\n\n";
                    return sink.write(event.data(), event.size());
                }
                case event_hub::wait_result::timeout: {
                    // A line that starts with a colon is a comment in an event stream, so the
                    // browser raises no event for it.
                    static const std::string comment = ": keep-alive\n\n";
                    return sink.write(comment.data(), comment.size());
                }
                case event_hub::wait_result::lagged: {
                    // The page reconnects and starts afresh from the whole state.
                    static const std::string resync = "event: resync\ndata: {}\n\n";
                    // The result of the write does not matter, as the stream ends either way;
                    // done() closes it in good order.
                    sink.write(resync.data(), resync.size());
                    sink.done();
                    return true;
                }
                case event_hub::wait_result::closed: sink.done(); return true;
                }
                // The named cases above all return, so this ends the stream just for a value
                // outside them.
                return false;
            },
            [&hub](bool) { hub.leave(); });
    }
};

web_server::web_server(session_parts parts) : impl_(std::make_unique<impl>(parts)) {
    httplib::Server& server = impl_->server;
    // An open stream keeps its worker for as long as the page is open. With the default of 8
    // streams the pool has 16 threads, so 8 are left for other requests even when every stream is
    // taken.
    const std::size_t workers = parts.settings.max_streams + spare_workers;
    // The server takes ownership of the pool and deletes it.
    server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server.set_payload_max_length(parts.settings.max_body);
    // The library's default is SO_REUSEPORT, with which a second server binds a port in use
    // without a word and takes a share of its connections. SO_REUSEADDR alone lets a port be
    // bound again right after a session, and a port in use is refused.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server.set_keep_alive_timeout(idle_keep_alive_s);
    server.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy",
         "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    });
    // Runs before the routes; Handled ends the request here, so a refused one reaches no route and
    // no job. port_ is read as each request comes in, since bind() sets it after this constructor
    // has run. The lambda holds this, so the server object must stay where it is.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (auto no = host_refusal(req.get_header_value("Host"), port_)) {
            send_error(res, 403, "refused: " + *no);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Addresses typed into the browser and command-line tools commonly send no Origin, so a
        // missing one is let through; when present it is judged against the Host checked above.
        if (req.has_header("Origin")) {
            if (auto no = origin_refusal(req.get_header_value("Origin"), req.get_header_value("Host"))) {
                send_error(res, 403, "refused: " + *no);
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library calls this for error statuses, those set by the handlers too. A response that
    // has a body is left alone; the rest come from the library itself, such as 413 for a body over
    // the limit and 404 for a path without a route.
    server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req,
                                                                           httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413) {
            send_error(res, 413, "the request body is larger than " + std::to_string(impl_->parts.settings.max_body) +
                                     " bytes");
        } else if (res.status == 404) {
            send_error(res, 404, "no such page or operation: " + req.method + " " + escaped(req.path, 200));
        } else {
            send_error(res, res.status, "the request cannot be read (HTTP status " + std::to_string(res.status) + ")");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Takes what guarded() lets through. An exception_ptr can be looked at only by throwing it
    // again; for something not derived from std::exception the general text stays.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "an unexpected error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        send_error(res, 500, "the server failed: " + what);
    });
    impl_->routes();
}

// stop() may have run already, as the session calls it at a normal end; a session that ends before
// its script is loaded relies on this call.
web_server::~web_server() {
    stop();
}

// Kept apart from listen() so that a port in use is reported before the session loads the script.
// With port 0 the system picks a free port and port_ holds the one chosen, which the Host check
// and the printed URL need.
std::optional<std::string> web_server::bind(const std::string& address, int port) {
    if (port == 0) {
        port_ = impl_->server.bind_to_any_port(address);
        if (port_ <= 0) return bind_failure(address, 0);
    } else {
        if (!impl_->server.bind_to_port(address, port)) return bind_failure(address, port);
        port_ = port;
    }
    return std::nullopt;
}

// Blocks until the server stops and needs a successful bind() first, so the session gives it a
// thread of its own.
void web_server::listen() {
    impl_->server.listen_after_bind();
}

// Can still be false just after listen() is called, so the session polls it before it reports that
// it has started.
bool web_server::listening() const {
    return impl_->server.is_running();
}

void web_server::stop() {
    // The hub goes first: closing it wakes the streams that wait in next(), so their workers can
    // finish. Otherwise one could sit there for up to 5 seconds and hold up the return of
    // listen(), which waits for the workers.
    impl_->parts.hub.close();
    impl_->server.stop();
}

}  // namespace vrix_host::serve
