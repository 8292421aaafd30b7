// The parts of vrix_host serve that decide what is let in and what goes out: which requests
// the guard takes, which files a folder serves, where the page's files are found, how the
// event hub hands updates to streams, and how the recorder writes names into scenario words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/facility.h"
#include "scenario/scenario_parser.h"
#include "serve/event_hub.h"
#include "serve/request_guard.h"
#include "serve/scenario_recorder.h"
#include "serve/serve_command.h"
#include "serve/served_files.h"

namespace vrix_host::serve {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(request_guard, takes_only_requests_addressed_to_this_server) {
    // Name and port must both fit. Numeric addresses and localhost are taken, in any letter case,
    // while other names are refused even with the right port.
    const struct {
        const char* host;
        bool taken;
    } cases[] = {
        {"127.0.0.1:8080", true},
        {"localhost:8080", true},
        {"LOCALHOST:8080", true},
        {"[::1]:8080", true},
        {"192.168.1.20:8080", true},        // an address of this machine, with --bind
        {"127.0.0.1:8081", false},          // another port
        {"127.0.0.1", false},               // port 80, not this one
        {"evil.example:8080", false},       // a name that may resolve here: rebinding
        {"localhost.evil.example:8080", false},
        {"127.0.0.1:80a", false},
        {"[::1]", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The function returns the reason for refusing, so no value means that the request is
        // taken.
        EXPECT_EQ(!host_refusal(c.host, 8080).has_value(), c.taken) << c.host;
    }
    // A host without a port means port 80, the HTTP default. That is why the same form is refused
    // above, where the server listens on 8080.
    EXPECT_FALSE(host_refusal("localhost", 80).has_value());
}

TEST(request_guard, takes_an_origin_only_when_it_is_this_servers_own) {
    const struct {
        const char* origin;
        bool taken;
    } cases[] = {
        {"http://127.0.0.1:8080", true},
        {"HTTP://127.0.0.1:8080", true},
        {"http://localhost:8080", false},  // another origin than the page's own, though it is this machine
        {"https://127.0.0.1:8080", false},
        {"http://evil.example", false},
        {"null", false},                   // a sandboxed frame or a file
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!origin_refusal(c.origin, "127.0.0.1:8080").has_value(), c.taken) << c.origin;
    }
    const std::optional<std::string> why = origin_refusal("http://evil.example", "127.0.0.1:8080");
    // Stops the test here when there is no refusal, since the next line reads the text inside.
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("'http://evil.example'"), std::string::npos) << *why;
}

class served_folder_test : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders. Anything left under the same name is removed before the tree is built.
        root_ = fs::temp_directory_path() / ("vrix_served_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "served" / "images");
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "served" / "images" / "on.png") << "png";
        std::ofstream(root_ / "served" / "J8_xy.vrix_ui") << "{}";
        std::ofstream(root_ / "outside" / "secret.png") << "secret";
        // One link leads out of the served folder and the other stays inside, so the test can tell
        // a check on the link's target from a blanket refusal of links.
        fs::create_symlink(root_ / "outside" / "secret.png", root_ / "served" / "images" / "out.png");
        fs::create_symlink(root_ / "served" / "images" / "on.png", root_ / "served" / "images" / "alias.png");
    }
    // `remove_all` deletes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
};

TEST_F(served_folder_test, serves_files_inside_and_nothing_outside) {
    const served_folder images(root_ / "served", image_extensions());
    // 403 is for a path that is not allowed, and 404 for an allowed one with nothing behind it.
    // Dot parts and empty parts are refused even where the path would lead back to a served file,
    // as "images/./on.png" would.
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"images/on.png", 200},
        {"images/alias.png", 200},     // a link that stays inside
        {"images/out.png", 403},       // a link that leads outside
        {"../outside/secret.png", 403},
        {"images/../../outside/secret.png", 403},
        {"images/./on.png", 403},
        {"images//on.png", 403},
        {"/etc/passwd.png", 403},      // an absolute path is an empty first part
        {"images\\on.png", 403},
        {"J8_xy.vrix_ui", 403},        // not an image
        {"images/none.png", 404},
        {"images", 403},
        {"", 404},
    };
    for (const auto& c : cases) {
        const served_file found = images.find(c.path);
        EXPECT_EQ(found.status, c.status) << c.path << ": " << found.problem;
        if (found.status == 200) {
            EXPECT_TRUE(found.problem.empty()) << c.path;
        }
    }
    // The length is given because the text holds a zero byte: 13 characters, the zero and 5 more
    // make 19. Without it the view would end at "images/on.png", which is served.
    const served_file nul = images.find(std::string_view("images/on.png\0x.png", 19));
    EXPECT_EQ(nul.status, 403);
    // Without a list of extensions the same file that was refused above is served.
    const served_file all = served_folder(root_ / "served").find("J8_xy.vrix_ui");
    EXPECT_EQ(all.status, 200) << all.problem;
}

TEST_F(served_folder_test, the_page_is_found_beside_a_built_program_or_where_the_kit_installs_it) {
    // A prefix as the kit installs it: bin/vrix_host, share/vrix_script_helper/serve/.
    const fs::path bin = root_ / "prefix" / "bin";
    // Relative to the program's folder. The result is compared with a path that has no ".." in it,
    // and paths compare part by part, so the function must return it tidied up.
    const fs::path installed = "../share/vrix_script_helper/serve";
    fs::create_directories(bin);
    EXPECT_EQ(default_page_folder(bin, installed), bin / "serve");  // neither: the session says so
    fs::create_directories(root_ / "prefix" / "share" / "vrix_script_helper" / "serve");
    std::ofstream(root_ / "prefix" / "share" / "vrix_script_helper" / "serve" / "index.html") << "<!doctype html>";
    EXPECT_EQ(default_page_folder(bin, installed), root_ / "prefix" / "share" / "vrix_script_helper" / "serve");
    // A built program's own page comes first.
    fs::create_directories(bin / "serve");
    // The installed page is still in place, so this checks which of the two wins, not just that
    // one is found.
    std::ofstream(bin / "serve" / "index.html") << "<!doctype html>";
    EXPECT_EQ(default_page_folder(bin, installed), bin / "serve");
}

TEST(event_hub, hands_each_stream_every_update_in_order) {
    // The first number is how many updates are kept, the second how many streams may join; the
    // next test reaches both limits.
    event_hub hub(4, 2);
    hub.publish(1, "one");
    hub.publish(2, "two");
    // The stream's own position: `next` looks for the update after it and moves it forward, so it
    // ends at 2 after two updates. With nothing newer, the call runs into its timeout.
    uint64_t after = 0;
    std::string text;
    ASSERT_EQ(hub.next(after, text, 0ms), event_hub::wait_result::update);
    EXPECT_EQ(text, "one");
    ASSERT_EQ(hub.next(after, text, 0ms), event_hub::wait_result::update);
    EXPECT_EQ(text, "two");
    EXPECT_EQ(after, 2u);
    EXPECT_EQ(hub.next(after, text, 1ms), event_hub::wait_result::timeout);

    // A stream waiting when the update comes is woken by it.
    std::thread later([&] {
        std::this_thread::sleep_for(20ms);
        hub.publish(3, "three");
    });
    // The long timeout only keeps a failure from hanging. If the update is published before this
    // call starts to wait, it is found at once, so the result does not depend on the 20 ms.
    EXPECT_EQ(hub.next(after, text, 30s), event_hub::wait_result::update);
    EXPECT_EQ(text, "three");
    later.join();
}

TEST(event_hub, a_stream_too_far_behind_is_told_and_closing_wakes_every_stream) {
    event_hub hub(2, 2);
    // Five updates with room for two leave 4 and 5. A stream at 1 needs update 2 and is told that
    // it lagged, while a stream at 3 needs 4 and gets it.
    for (uint64_t seq = 1; seq <= 5; ++seq) hub.publish(seq, "u" + std::to_string(seq));
    uint64_t after = 1;  // updates 2 and 3 are no longer kept
    std::string text;
    EXPECT_EQ(hub.next(after, text, 0ms), event_hub::wait_result::lagged);
    after = 3;
    EXPECT_EQ(hub.next(after, text, 0ms), event_hub::wait_result::update);
    EXPECT_EQ(text, "u4");

    EXPECT_TRUE(hub.join());
    EXPECT_TRUE(hub.join());
    EXPECT_FALSE(hub.join());  // two streams at most
    // Leaving gives one place back, so one stream remains of the two that joined.
    hub.leave();
    EXPECT_EQ(hub.streams(), 1u);

    std::vector<std::thread> waiting;
    // Sized before the threads start: each writes only its own element, and the results are read
    // after all have been joined.
    std::vector<event_hub::wait_result> results(3);
    for (std::size_t i = 0; i < results.size(); ++i) {
        waiting.emplace_back([&, i] {
            // 5 is the newest update, so there is nothing to hand over and each thread has to wait
            // until the hub closes. Waiting does not require joining: three threads wait although
            // two streams is the limit.
            uint64_t mine = 5;
            std::string t;
            results[i] = hub.next(mine, t, 60s);
        });
    }
    std::this_thread::sleep_for(20ms);
    hub.close();
    for (std::thread& t : waiting) t.join();
    for (event_hub::wait_result r : results) EXPECT_EQ(r, event_hub::wait_result::closed);
    // One place is free at this point, so the refusal comes from the hub being closed.
    EXPECT_FALSE(hub.join());
}

TEST(scenario_words, names_are_quoted_and_a_name_that_is_not_alone_is_a_number) {
    using namespace scenario_words;
    // The expected text is a raw string, so its backslashes are literal: quote, backslash, newline
    // and tab each come out as a two-character escape.
    EXPECT_EQ(quoted_text("say \"hi\"\\\n\t"), R"("say \"hi\"\\\n\t")");
    EXPECT_EQ(word("Take"), "Take");
    EXPECT_EQ(word("QX_TakeHigh"), "QX_TakeHigh");
    EXPECT_EQ(word("/images/a.png"), "/images/a.png");
    EXPECT_EQ(word("my list"), "\"my list\"");
    EXPECT_EQ(word("#1"), "\"#1\"");  // a bare # would start a comment
    EXPECT_EQ(word(""), "\"\"");

    // Rows count from 1. A name is written only when it points to one row; the repeated "TWIN" and
    // the empty last row are written as numbers.
    const std::vector<std::string> rows = {"CAM 1", "12", "TWIN", "TWIN", ""};
    EXPECT_EQ(entry(rows, 1), "\"CAM 1\"");
    EXPECT_EQ(entry(rows, 2), "\"12\"");  // a quoted number is a name
    EXPECT_EQ(entry(rows, 3), "3");       // the name would find row 3 for row 4 too
    EXPECT_EQ(entry(rows, 4), "4");
    EXPECT_EQ(entry(rows, 5), "5");

    device sdi;
    sdi.name = "SDI";
    sdi.number = 11;
    sdi.type = device_type::router;
    sdi.sources = {"CAM 1", "CAM 2"};
    sdi.destinations = {"MON 1"};
    device other = sdi;
    other.number = 12;
    // With one device called SDI its name is enough. In the second facility two devices share the
    // name, so the route is written with the number 11 instead. Source 2 and destination 1 are
    // still written by name, as both are unique in their lists.
    const facility one({sdi});
    const facility two({sdi, other});
    EXPECT_EQ(route(one, sdi, 2, 1), R"(route "SDI" "CAM 2" "MON 1")");
    EXPECT_EQ(route(two, sdi, 2, 1), R"(route 11 "CAM 2" "MON 1")");
    EXPECT_EQ(pick("Sources", rows, 4), "pick Sources 4");
}

TEST(scenario_words, a_recorded_choice_and_state_read_back_as_the_same_step) {
    using namespace scenario_words;
    // Menu entries are any texts, numbers and the word "force" among them.
    for (const std::string entry : {"ack", "0", "-1", "force", "all on", "say \"hi\"", "#1", "a\\b", ""}) {
        const std::string line = choose("Action All", entry);
        const scenario::scenario_file read = scenario::parse_scenario(line + "\n", "recorded.scenario", ".");
        ASSERT_EQ(read.steps.size(), 1u) << line;
        // `get_if` gives null when the line was read as another kind of step, so that is checked
        // before any field is used. The pointer leads into `read`, which must stay alive
        // meanwhile.
        const auto* step = std::get_if<scenario::choose_step>(&read.steps[0].what);
        ASSERT_NE(step, nullptr) << line;
        EXPECT_EQ(step->menu.control, "Action All") << line;
        EXPECT_EQ(step->entry, entry) << line;
        EXPECT_FALSE(step->force) << line;
    }
    // The extremes show that the sign and the full 32-bit range survive being written and parsed.
    for (const int32_t value : {0, 5, -1, INT32_MIN, INT32_MAX}) {
        const std::string line = set("alm_ups", value);
        const scenario::scenario_file read = scenario::parse_scenario(line + "\n", "recorded.scenario", ".");
        ASSERT_EQ(read.steps.size(), 1u) << line;
        const auto* step = std::get_if<scenario::set_step>(&read.steps[0].what);
        ASSERT_NE(step, nullptr) << line;
        EXPECT_EQ(step->control.control, "alm_ups") << line;
        EXPECT_EQ(step->value, value) << line;
    }
}

}  // namespace
}  // namespace vrix_host::serve
