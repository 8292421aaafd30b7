// Whole vrix_host serve sessions with the J8 panel, driven as a page drives them: through HTTP.
// The state document, every operator action, the push stream, several pages at once, every
// kind of bad input (which must leave the model as it was), the recorded scenario played back
// by the scenario runner, and the end of a session with streams still open. Then the alarm
// overview panel, for the alarm and menu controls: their state, choosing an entry, setting an
// alarm's state from outside, and their recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"
#include "serve/serve_session.h"

namespace vrix_host::serve {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Waiting for what a stream should bring: long enough never to fail a working server on a
// slow machine, short enough that a broken one fails the test instead of hanging it.
constexpr auto patience = 20s;

// One page's event stream, read on a thread of its own.
class event_reader {
public:
    explicit event_reader(int port) {
        thread_ = std::thread([this, port] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60, 0);
            const httplib::Result result = client.Get("/api/events", [this](const char* data, std::size_t length) {
                std::lock_guard lock(mutex_);
                text_.append(data, length);
                changed_.notify_all();
                return true;
            });
            std::lock_guard lock(mutex_);
            status_ = result ? result->status : -1;
            ended_ = true;
            changed_.notify_all();
        });
    }
    ~event_reader() { thread_.join(); }

    // Waits until the stream has brought `fragment` after what earlier waits found.
    bool wait_for(const std::string& fragment) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] {
            const std::size_t at = text_.find(fragment, seen_);
            if (at == std::string::npos) return false;
            seen_ = at + fragment.size();
            return true;
        });
    }
    bool wait_ended() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return ended_; });
    }
    // The end of what came, for failure messages.
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_.size() > 3000 ? "..." + text_.substr(text_.size() - 3000) : text_;
    }
    int status() {
        std::lock_guard lock(mutex_);
        return status_;
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    std::size_t seen_ = 0;
    bool ended_ = false;
    int status_ = 0;
};

// A session on a free port with the J8 panel, its layout copied into a folder of its own, and
// the clock paused so that time moves only when a test steps it.
class serve_test : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vrix_serve_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "images");
        fs::copy_file(fs::path(J8_PANEL_DIR) / "J8_xy.vrix_ui", folder_ / "J8_xy.vrix_ui");
        for (const char* image : {"EnabledTick.png", "DisabledTick.png"}) {
            fs::copy_file(fs::path(J8_PANEL_DIR) / "images" / image, folder_ / "images" / image);
        }
        settings_.library = J8_LIBRARY;
        settings_.facility = J8_DEFAULT_FACILITY;
        settings_.layout_dir = folder_;
        settings_.assets = SERVE_ASSETS;
        settings_.port = 0;
        settings_.paused = true;
    }
    void TearDown() override {
        if (session_) finish();
        readers_.clear();
        fs::remove_all(folder_);
    }

    void start() {
        session_ = std::make_unique<serve_session>(settings_, out_, err_);
        ASSERT_EQ(session_->start(), 0) << err_.str();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", session_->port());
        client_->set_read_timeout(30, 0);
    }
    int finish() {
        const int status = session_->finish();
        session_.reset();
        return status;
    }
    int port() const { return session_->port(); }

    httplib::Result post(const std::string& path, const std::string& body, httplib::Headers headers = {}) {
        return client_->Post(path.c_str(), headers, body, "application/json");
    }
    // POSTs and expects it done.
    void act(const std::string& path, const json& body) {
        const httplib::Result r = post(path, body.dump());
        ASSERT_TRUE(r) << path;
        ASSERT_EQ(r->status, 200) << path << " " << body.dump() << ": " << r->body;
    }
    json state() {
        const httplib::Result r = client_->Get("/api/state");
        EXPECT_TRUE(r);
        if (!r) return json();
        EXPECT_EQ(r->status, 200) << r->body;
        return json::parse(r->body);
    }
    static const json& control(const json& state, const std::string& id) {
        for (const json& c : state["panels"][0]["controls"]) {
            if (c["id"] == id) return c;
        }
        static const json none;
        ADD_FAILURE() << "no control " << id;
        return none;
    }
    static int crosspoint(const json& state, int router, int destination) {
        for (const json& r : state["routers"]) {
            if (r["number"] == router) return r["crosspoints"][destination - 1].get<int>();
        }
        ADD_FAILURE() << "no router " << router;
        return -1;
    }
    event_reader& open_page() {
        readers_.push_back(std::make_unique<event_reader>(port()));
        return *readers_.back();
    }

    fs::path folder_;
    serve_settings settings_;
    std::ostringstream out_;
    std::ostringstream err_;
    std::unique_ptr<serve_session> session_;
    std::unique_ptr<httplib::Client> client_;
    std::vector<std::unique_ptr<event_reader>> readers_;
};

TEST_F(serve_test, the_state_document_draws_the_panel_from_its_layout) {
    start();
    const json s = state();
    ASSERT_EQ(s["panels"].size(), 1u);
    const json& panel = s["panels"][0];
    EXPECT_EQ(panel["id"], "1");
    EXPECT_EQ(panel["title"], "J8 X-Y package router");
    EXPECT_EQ(panel["shown"], true);
    EXPECT_EQ(panel["statesheets"]["QX_TakeHigh"]["face"], "#e0241b");
    EXPECT_EQ(panel["statesheets"]["QX_TakeLow"]["text"], "#a0a0a0");

    const json& take = control(s, "Take");
    EXPECT_EQ(take["type"], "button");
    EXPECT_EQ(take["geometry"], json({240, 300, 280, 60}));
    EXPECT_EQ(take["text"], "TAKE");
    EXPECT_EQ(take["enabled"], false);  // start-up disables it
    EXPECT_EQ(take["statesheet"], "QX_TakeHigh");
    EXPECT_EQ(control(s, "videolevel")["pixmap"], "/images/EnabledTick.png");
    const json& sources = control(s, "Sources");
    EXPECT_EQ(sources["rows"][2], "CAM 3");
    EXPECT_EQ(sources["select"], -1);

    ASSERT_GE(s["routers"].size(), 2u);
    EXPECT_EQ(s["routers"][0]["name"], "J8 SDI Router");
    EXPECT_EQ(s["routers"][0]["destinations"][1], "MON 2");
    EXPECT_EQ(crosspoint(s, 11, 2), 2);  // CAM 2 on MON 2 in the default facility
    EXPECT_EQ(s["clock"]["running"], false);
    EXPECT_EQ(s["ledger"]["breaches"].size(), 0u);
    EXPECT_FALSE(s["trace"].empty());  // the start-up's commands

    // The images the panel shows come from the layout folder.
    const httplib::Result image = client_->Get("/layout/images/EnabledTick.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->body.substr(1, 3), "PNG");
    const httplib::Result index = client_->Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_NE(index->body.find("/assets/panel.js"), std::string::npos);
}

TEST_F(serve_test, each_operator_action_reaches_the_script_and_shows_in_the_state) {
    start();
    act("/api/pick", {{"panel", "1"}, {"control", "Sources"}, {"row", 3}});
    json s = state();
    EXPECT_EQ(control(s, "Sources")["select"], 3);
    EXPECT_EQ(control(s, "NewVidTally")["text"], "CAM 3");

    act("/api/pick", {{"panel", "1"}, {"control", "Destinations"}, {"row", 2}});
    s = state();
    EXPECT_EQ(control(s, "VidTally")["text"], "CAM 2");
    EXPECT_EQ(control(s, "Take")["enabled"], true);
    EXPECT_EQ(s["clock"]["timers"].size(), 1u);  // the flash

    act("/api/clock/step", json::object());  // to the first tick of the flash
    s = state();
    EXPECT_EQ(s["clock"]["now_ms"], 1000);
    EXPECT_EQ(control(s, "Take")["statesheet"], "QX_TakeLow");
    act("/api/clock/step", {{"ms", 250}});
    EXPECT_EQ(state()["clock"]["now_ms"], 1250);

    act("/api/press", {{"panel", "1"}, {"control", "Take"}});
    s = state();
    EXPECT_EQ(crosspoint(s, 11, 2), 3);               // CAM 3 on MON 2
    EXPECT_EQ(control(s, "VidTally")["text"], "CAM 3");  // from the router's report
    EXPECT_EQ(control(s, "Undo")["enabled"], true);

    act("/api/press", {{"panel", "1"}, {"control", "Undo"}});
    EXPECT_EQ(crosspoint(state(), 11, 2), 2);

    act("/api/press", {{"panel", "1"}, {"control", "videolevel"}});  // a toggle
    EXPECT_EQ(control(state(), "videolevel")["pixmap"], "/images/DisabledTick.png");

    act("/api/route", {{"router", 11}, {"source", 17}, {"destination", 2}});  // from outside
    EXPECT_EQ(crosspoint(state(), 11, 2), 17);

    act("/api/deselect", {{"panel", "1"}, {"control", "Sources"}});
    EXPECT_EQ(control(state(), "Sources")["select"], -1);

    act("/api/clock/run", json::object());
    EXPECT_EQ(state()["clock"]["running"], true);
    act("/api/clock/pause", json::object());
    EXPECT_EQ(state()["clock"]["running"], false);

    act("/api/note", {{"text", "a note"}});
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(out_.str().find("Summary: 6 operator action(s), 0 refused; 1 crosspoint(s) made from outside"),
              std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("PASSED"), std::string::npos);
}

TEST_F(serve_test, an_actions_changes_are_pushed_to_every_open_page) {
    start();
    event_reader& first = open_page();
    event_reader& second = open_page();
    ASSERT_TRUE(first.wait_for("event: state"));
    ASSERT_TRUE(second.wait_for("event: state"));
    act("/api/pick", {{"panel", "1"}, {"control", "Sources"}, {"row", 3}});
    for (event_reader* page : {&first, &second}) {
        ASSERT_TRUE(page->wait_for("event: update")) << page->text();
        ASSERT_TRUE(page->wait_for(R"("id":"NewVidTally","panel":"1","pixmap":"","select":-1,"statesheet":"","text":"CAM 3")"))
            << page->text();
    }
    // A page opened later starts from the state as it is now.
    event_reader& third = open_page();
    ASSERT_TRUE(third.wait_for("event: state"));
    ASSERT_TRUE(third.wait_for(R"("text":"CAM 3")")) << third.text();

    // A crosspoint made from outside reaches the pages, and so does its router report.
    act("/api/route", {{"router", 11}, {"source", 5}, {"destination", 1}});
    ASSERT_TRUE(first.wait_for(R"({"destination":1,"router":11,"source":5})")) << first.text();
    ASSERT_TRUE(first.wait_for("router report device 11 destination 1")) << first.text();
}

TEST_F(serve_test, bad_requests_are_refused_with_what_was_wrong_and_change_nothing) {
    settings_.max_body = 1024;
    start();
    act("/api/pick", {{"panel", "1"}, {"control", "Sources"}, {"row", 3}});
    const json before = state();
    const std::string own = "127.0.0.1:" + std::to_string(port());

    const struct {
        const char* what;
        const char* path;
        std::string body;
        httplib::Headers headers;
        int status;
        const char* message;
    } cases[] = {
        {"foreign origin", "/api/press", R"({"panel":"1","control":"Clear"})", {{"Origin", "http://evil.example"}},
         403, "a page that is not this server's"},
        {"foreign host", "/api/press", R"({"panel":"1","control":"Clear"})", {{"Host", "evil.example:" + std::to_string(port())}},
         403, "does not name this server"},
        {"oversized body", "/api/note", R"({"text":")" + std::string(2000, 'x') + R"("})", {}, 413,
         "larger than 1024 bytes"},
        {"malformed JSON", "/api/pick", R"({"panel":"1","control":"Sources","row":)", {}, 400, "not valid JSON"},
        {"not an object", "/api/pick", "[1,2]", {}, 400, "must be a JSON object"},
        {"unknown key", "/api/press", R"({"panel":"1","control":"Clear","force":true})", {}, 400,
         "unknown key 'force'"},
        {"missing key", "/api/pick", R"({"panel":"1","control":"Sources"})", {}, 400, "expected \"row\""},
        {"row of the wrong type", "/api/pick", R"({"panel":"1","control":"Sources","row":"3"})", {}, 400,
         "expected \"row\""},
        {"unknown control", "/api/press", R"({"panel":"1","control":"Nope"})", {}, 404,
         "panel '1' has no control 'Nope'"},
        {"unknown panel", "/api/press", R"({"panel":"7","control":"Take"})", {}, 404, "panel '7' is not loaded"},
        {"disabled control", "/api/press", R"({"panel":"1","control":"Take"})", {}, 409,
         "control 'Take' is disabled"},
        {"a row the list lacks", "/api/pick", R"({"panel":"1","control":"Sources","row":99})", {}, 400,
         "has no row 99 (it has 24)"},
        {"pressing a list", "/api/press", R"({"panel":"1","control":"Sources"})", {}, 400,
         "is a list, not a button or toggle"},
        {"picking a label", "/api/pick", R"({"panel":"1","control":"VidTally","row":1})", {}, 400,
         "is a label, not a list"},
        {"unknown router", "/api/route", R"({"router":20,"source":1,"destination":1})", {}, 404,
         "the facility has no router 20"},
        {"a source the router lacks", "/api/route", R"({"router":11,"source":65,"destination":1})", {}, 400,
         "has no source 65 (1 to 64)"},
        {"stepping without a tick", "/api/clock/step", "{}", {}, 409, "no timer is running"},
        {"an empty note", "/api/note", R"({"text":""})", {}, 400, "a note is 1 to 500 bytes long"},
        {"unknown operation", "/api/launch", "{}", {}, 404, "no such page or operation: POST /api/launch"},
    };
    for (const auto& c : cases) {
        httplib::Headers headers = c.headers;
        const httplib::Result r = post(c.path, c.body, headers);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        const json answer = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(answer.contains("error")) << c.what << ": " << r->body;
        EXPECT_NE(answer["error"].get<std::string>().find(c.message), std::string::npos) << c.what << ": " << r->body;
    }
    // Not JSON at all.
    const httplib::Result typed = client_->Post("/api/press", R"({"panel":"1","control":"Clear"})", "text/plain");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->status, 415) << typed->body;
    // The page's own origin is taken.
    const httplib::Result own_origin = post("/api/note", R"({"text":"ok"})", {{"Origin", "http://" + own}});
    ASSERT_TRUE(own_origin);
    EXPECT_EQ(own_origin->status, 200) << own_origin->body;

    // Files: only the page's assets and the layout folder's images, never a way out.
    fs::create_directories(folder_ / "outside");
    std::ofstream(folder_.parent_path() / ("secret_" + std::to_string(::getpid()) + ".png")) << "secret";
    fs::create_symlink(folder_.parent_path() / ("secret_" + std::to_string(::getpid()) + ".png"),
                       folder_ / "images" / "link.png");
    const struct {
        const char* path;
        int status;
    } files[] = {
        {"/layout/../J8_xy.vrix_ui", 403},
        {"/layout/%2e%2e/%2e%2e/etc/passwd", 403},
        {"/layout/images/%2e%2e/%2e%2e/x.png", 403},
        {"/layout/images/..%2f..%2fx.png", 403},
        {"/layout/J8_xy.vrix_ui", 403},   // the layout folder serves images only
        {"/layout/images/link.png", 403},  // a symbolic link out of the folder
        {"/assets/../serve_session.cpp", 403},
        {"/assets/%2e%2e/web_server.cpp", 403},
        {"/layout/images/none.png", 404},
        {"/assets/panel.css", 200},
    };
    for (const auto& f : files) {
        const httplib::Result r = client_->Get(f.path);
        ASSERT_TRUE(r) << f.path;
        EXPECT_EQ(r->status, f.status) << f.path << ": " << r->body;
        if (f.status != 200) {
            EXPECT_EQ(r->body.find("secret"), std::string::npos) << f.path;
        }
    }
    fs::remove(folder_.parent_path() / ("secret_" + std::to_string(::getpid()) + ".png"));

    // Nothing that was refused changed the panel, the routers or the clock.
    const json after = state();
    EXPECT_EQ(after["panels"], before["panels"]);
    EXPECT_EQ(after["routers"], before["routers"]);
    EXPECT_EQ(after["clock"], before["clock"]);
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(out_.str().find("1 operator action(s), 1 refused"), std::string::npos) << out_.str();
}

TEST_F(serve_test, the_recorded_session_plays_back_with_the_same_outcome) {
    start();
    act("/api/pick", {{"panel", "1"}, {"control", "Sources"}, {"row", 3}});
    act("/api/pick", {{"panel", "1"}, {"control", "Destinations"}, {"row", 2}});
    act("/api/clock/step", json::object());
    act("/api/clock/step", {{"ms", 400}});
    act("/api/press", {{"panel", "1"}, {"control", "Take"}});
    act("/api/note", {{"text", "someone routes BARS \"from elsewhere\""}});
    act("/api/route", {{"router", 11}, {"source", 57}, {"destination", 2}});
    act("/api/press", {{"panel", "1"}, {"control", "audiolevel"}});
    act("/api/press", {{"panel", "1"}, {"control", "Clear"}});
    act("/api/clock/step", {{"ms", 5000}});

    const httplib::Result r = client_->Get("/api/scenario");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    EXPECT_NE(r->get_header_value("Content-Disposition").find("session.scenario"), std::string::npos);
    const std::string text = r->body;
    for (const char* line : {"pick Sources \"CAM 3\"", "wait 1000ms\nexpect statesheet Take QX_TakeLow",
                             "press Take", "expect crosspoint \"J8 SDI Router\" \"MON 2\" \"CAM 3\"",
                             "route \"J8 SDI Router\"", "toggle audiolevel", "press Clear", "wait 400ms", "wait 5000ms",
                             "note \"someone routes BARS \\\"from elsewhere\\\"\""}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(finish(), 0);

    // Played by the scenario runner, as `vrix_host run` plays it.
    const scenario::scenario_file recorded = scenario::parse_scenario(text, "session.scenario", folder_);
    scenario::run_settings run;
    run.library = J8_LIBRARY;
    run.facility = J8_DEFAULT_FACILITY;
    run.layout_dir = folder_;
    run.quiet = true;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(scenario::run_scenario(recorded, run, out, err), scenario::exit_passed) << out.str() << err.str() << text;
    EXPECT_NE(out.str().find(" 0 failed"), std::string::npos) << out.str();
}

TEST_F(serve_test, a_session_ends_cleanly_with_streams_still_open) {
    start();
    std::vector<event_reader*> pages;
    for (int i = 0; i < 3; ++i) pages.push_back(&open_page());
    for (event_reader* page : pages) ASSERT_TRUE(page->wait_for("event: state"));
    // A request waiting in a keep-alive connection too.
    ASSERT_TRUE(client_->Get("/api/state"));

    EXPECT_EQ(finish(), 0);
    for (event_reader* page : pages) {
        EXPECT_TRUE(page->wait_ended());
        EXPECT_EQ(page->status(), 200);
    }
    // The script was unloaded: its "AS" came, and nothing was held.
    EXPECT_NE(out_.str().find("0 protocol breach(es)"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("Final panel:"), std::string::npos);
}

TEST_F(serve_test, pages_beyond_the_limit_are_refused_and_a_closed_one_makes_room) {
    settings_.max_streams = 2;
    start();
    event_reader& first = open_page();
    event_reader& second = open_page();
    ASSERT_TRUE(first.wait_for("event: state"));
    ASSERT_TRUE(second.wait_for("event: state"));
    const httplib::Result third = client_->Get("/api/events");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 503);
    EXPECT_NE(third->body.find("too many pages are open (2 event streams)"), std::string::npos) << third->body;
    // Other requests are still served while the streams hold their workers.
    EXPECT_EQ(state()["panels"].size(), 1u);
}

TEST_F(serve_test, a_port_in_use_is_one_clear_error) {
    start();
    serve_settings again = settings_;
    again.port = port();
    std::ostringstream out;
    std::ostringstream err;
    serve_session second(again, out, err);
    EXPECT_EQ(second.start(), exit_unusable);
    EXPECT_NE(err.str().find("cannot listen on 127.0.0.1:" + std::to_string(port()) + ": the port is in use"),
              std::string::npos)
        << err.str();
    // The first session goes on.
    EXPECT_EQ(state()["panels"].size(), 1u);
}

TEST_F(serve_test, unusable_input_is_named_before_anything_is_served) {
    // Once the trace is open, it ends with the summary record of a session that stopped.
    const struct {
        const char* what;
        void (*change)(serve_settings&);
        const char* message;
        const char* problem;  // in the trace's summary record; none: no trace is written
    } cases[] = {
        {"no such library", [](serve_settings& s) { s.library = "/nonexistent/libnone.so"; }, "/nonexistent/libnone.so",
         "/nonexistent/libnone.so does not exist"},
        {"no such facility", [](serve_settings& s) { s.facility = "/nonexistent/f.json"; }, "/nonexistent/f.json",
         nullptr},
        {"no page files", [](serve_settings& s) { s.assets = "/nonexistent"; }, "the page's files are not at", nullptr},
        {"no layout folder", [](serve_settings& s) { s.layout_dir = "/nonexistent"; }, "is not a folder", nullptr},
        {"a layout folder without the layout", [](serve_settings& s) { s.layout_dir = s.assets; }, "--layout-dir",
         "J8_xy.vrix_ui: the panel layout file does not exist"},
        {"an address that is not one", [](serve_settings& s) { s.bind = "nowhere"; }, "is not an IP address",
         "'nowhere' is not an IP address"},
    };
    for (const auto& c : cases) {
        serve_settings s = settings_;
        c.change(s);
        std::ostringstream out;
        std::ostringstream err;
        std::ostringstream trace;
        s.trace_json = &trace;
        serve_session session(s, out, err);
        EXPECT_EQ(session.start(), exit_unusable) << c.what;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << c.what << ": " << err.str();
        EXPECT_EQ(out.str().find("PASSED"), std::string::npos) << c.what << ": " << out.str();
        if (c.problem == nullptr) {
            EXPECT_EQ(trace.str(), "") << c.what;
            continue;
        }
        const std::string text = trace.str();
        ASSERT_FALSE(text.empty()) << c.what;
        const std::size_t last_line = text.rfind('\n', text.size() - 2);
        const json summary = json::parse(text.substr(last_line == std::string::npos ? 0 : last_line + 1));
        EXPECT_EQ(summary["type"], "summary") << c.what;
        EXPECT_EQ(summary["outcome"], "STOPPED") << c.what;
        EXPECT_EQ(summary["exit_status"], exit_unusable) << c.what;
        EXPECT_NE(summary["problem"].get<std::string>().find(c.problem), std::string::npos) << c.what << ": " << text;
    }
    // A layout that cannot be used is found after the load: its session says so at its end.
    serve_settings s = settings_;
    s.layout_dir = s.assets;
    std::ostringstream out;
    std::ostringstream err;
    serve_session session(s, out, err);
    EXPECT_EQ(session.start(), exit_unusable);
    EXPECT_NE(out.str().find("\nSTOPPED: unusable input\n"), std::string::npos) << out.str();
}

// A session with the alarm overview panel: alarm controls, whose states the facility sets from
// outside, and the menu "ActionAll", whose entries go to the alarm relay.
class alarm_serve_test : public serve_test {
protected:
    void SetUp() override {
        serve_test::SetUp();
        const fs::path panel = ALARM_PANEL_DIR;
        fs::copy_file(panel / "alarm_overview.vrix_ui", folder_ / "alarm_overview.vrix_ui");
        for (const fs::directory_entry& image : fs::directory_iterator(panel / "images")) {
            fs::copy_file(image.path(), folder_ / "images" / image.path().filename());
        }
        settings_.library = ALARM_LIBRARY;
        settings_.facility = panel / "alarm_facility.json";
    }
    scenario::run_settings playback() const {
        scenario::run_settings run;
        run.library = ALARM_LIBRARY;
        run.facility = settings_.facility;
        run.layout_dir = folder_;
        run.quiet = true;
        return run;
    }
};

TEST_F(alarm_serve_test, alarms_and_menus_are_drawn_with_their_state_and_entries) {
    start();
    const json s = state();
    const json& aircon = control(s, "alm_aircon");
    EXPECT_EQ(aircon["type"], "alarm");
    EXPECT_EQ(aircon["value"], 3);  // the layout's first state
    EXPECT_EQ(aircon["alarm"], "");
    EXPECT_EQ(aircon["text"], "Air conditioning");
    EXPECT_EQ(aircon["geometry"], json({210, 70, 190, 50}));
    const json& menu = control(s, "ActionAll");
    EXPECT_EQ(menu["type"], "menu");
    EXPECT_EQ(menu["text"], "SET ALL");
    EXPECT_EQ(menu["command"], "alarm");
    EXPECT_EQ(menu["entries"], json({"ack", "0", "1", "2", "3", "5"}));
    // Only alarms have a state, only menus entries.
    EXPECT_FALSE(control(s, "AckAll").contains("value"));
    EXPECT_FALSE(control(s, "RaisedCount").contains("entries"));
    EXPECT_FALSE(control(s, "alm_tx1").contains("entries"));
}

TEST_F(alarm_serve_test, an_alarm_set_from_outside_and_a_menu_entry_reach_the_script_and_every_page) {
    start();
    event_reader& page = open_page();
    ASSERT_TRUE(page.wait_for("event: state"));

    act("/api/set", {{"panel", "1"}, {"control", "alm_tx1"}, {"value", 1}});
    // The new state is pushed, and what the panel showed of it: its own handler ran at once.
    ASSERT_TRUE(page.wait_for(R"("id":"alm_tx1","panel":"1","pixmap":"/images/alarm_raised.png")")) << page.text();
    json s = state();
    EXPECT_EQ(control(s, "alm_tx1")["value"], 1);
    EXPECT_EQ(control(s, "RaisedCount")["text"], "1 alarm raised");
    EXPECT_EQ(control(s, "LastChange")["text"], "TX 1 feed: raised");

    // The relay hands the entry to every alarm with the script's own commands...
    act("/api/choose", {{"panel", "1"}, {"control", "ActionAll"}, {"entry", "2"}});
    ASSERT_TRUE(page.wait_for(R"("alarm":"2","enabled":true,"id":"alm_fire")")) << page.text();
    s = state();
    for (const char* alarm : {"alm_tx1", "alm_tx2", "alm_link", "alm_ups", "alm_aircon", "alm_fire"}) {
        EXPECT_EQ(control(s, alarm)["value"], 2) << alarm;
        EXPECT_EQ(control(s, alarm)["alarm"], "2") << alarm;
    }
    EXPECT_EQ(control(s, "alm_tx1")["pixmap"], "/images/alarm_raised.png");  // not yet read back
    // ... which the panel learns from its read-back, once a second.
    act("/api/clock/step", {{"ms", 1000}});
    EXPECT_EQ(control(state(), "alm_tx1")["pixmap"], "/images/alarm_inhand.png");

    // An alarm takes its state from outside whether or not it is enabled: the facility sets it.
    act("/api/set", {{"panel", "1"}, {"control", "alm_fire"}, {"value", -7}});
    EXPECT_EQ(control(state(), "alm_fire")["value"], -7);

    EXPECT_EQ(finish(), 0);
    EXPECT_NE(out_.str().find("Summary: 1 operator action(s), 0 refused; 0 crosspoint(s) made from outside; "
                              "2 alarm state(s) set from outside; 0 warning(s); 0 protocol breach(es)"),
              std::string::npos)
        << out_.str();
}

TEST_F(alarm_serve_test, bad_choices_and_states_are_refused_and_change_nothing) {
    start();
    const json before = state();
    const struct {
        const char* what;
        const char* path;
        const char* body;
        int status;
        const char* message;
    } cases[] = {
        {"an entry the menu lacks", "/api/choose", R"({"panel":"1","control":"ActionAll","entry":"4"})", 400,
         "menu 'ActionAll' has no entry '4' (it has 'ack', '0', '1', '2', '3', '5')"},
        {"an entry by number", "/api/choose", R"({"panel":"1","control":"ActionAll","entry":2})", 400,
         "expected \"entry\""},
        {"choosing from a button", "/api/choose", R"({"panel":"1","control":"AckAll","entry":"ack"})", 400,
         "is a button, not a menu"},
        {"choosing from no control", "/api/choose", R"({"panel":"1","control":"Menu","entry":"ack"})", 404,
         "panel '1' has no control 'Menu'"},
        {"pressing a menu", "/api/press", R"({"panel":"1","control":"ActionAll"})", 400,
         "is a menu, not a button or toggle"},
        {"setting a label", "/api/set", R"({"panel":"1","control":"RaisedCount","value":1})", 400,
         "is a label, not an alarm"},
        {"a state past 32 bits", "/api/set", R"({"panel":"1","control":"alm_ups","value":2147483648})", 400,
         "\"value\" is 2147483648"},
        {"a state as text", "/api/set", R"({"panel":"1","control":"alm_ups","value":"1"})", 400,
         "expected \"value\""},
        {"a state of another panel", "/api/set", R"({"panel":"2","control":"alm_ups","value":1})", 404,
         "panel '2' is not loaded"},
        {"an unknown key", "/api/set", R"({"panel":"1","control":"alm_ups","value":1,"force":true})", 400,
         "unknown key 'force'"},
    };
    for (const auto& c : cases) {
        const httplib::Result r = post(c.path, c.body);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        const json answer = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(answer.contains("error")) << c.what << ": " << r->body;
        EXPECT_NE(answer["error"].get<std::string>().find(c.message), std::string::npos) << c.what << ": " << r->body;
    }
    EXPECT_EQ(state()["panels"], before["panels"]);
    EXPECT_EQ(finish(), 0);
    EXPECT_NE(out_.str().find("0 operator action(s), 0 refused; 0 crosspoint(s) made from outside; 0 warning(s)"),
              std::string::npos)
        << out_.str();
}

TEST_F(alarm_serve_test, the_recorded_choices_and_states_play_back_with_the_same_outcome) {
    start();
    act("/api/set", {{"panel", "1"}, {"control", "alm_ups"}, {"value", 1}});
    act("/api/choose", {{"panel", "1"}, {"control", "ActionAll"}, {"entry", "3"}});
    act("/api/clock/step", {{"ms", 1000}});
    act("/api/set", {{"panel", "1"}, {"control", "alm_link"}, {"value", 1}});
    act("/api/press", {{"panel", "1"}, {"control", "AckAll"}});
    act("/api/choose", {{"panel", "1"}, {"control", "ActionAll"}, {"entry", "ack"}});
    act("/api/clock/step", {{"ms", 1000}});

    const httplib::Result r = client_->Get("/api/scenario");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const std::string text = r->body;
    for (const char* line : {"set alm_ups 1\nexpect pixmap alm_ups \"/images/alarm_raised.png\"\nexpect value alm_ups 1",
                             "choose ActionAll 3\n", "expect alarm alm_tx1 \"3\"", "expect value alm_tx1 3",
                             "wait 1000ms\n", "set alm_link 1\n", "press AckAll\n", "choose ActionAll ack\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(finish(), 0);

    const scenario::scenario_file recorded = scenario::parse_scenario(text, "session.scenario", folder_);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(scenario::run_scenario(recorded, playback(), out, err), scenario::exit_passed)
        << out.str() << err.str() << text;
    EXPECT_NE(out.str().find(" 0 failed"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace vrix_host::serve
