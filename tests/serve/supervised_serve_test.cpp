// vrix_host serve as a user runs it, under the supervisor: the program started as a process of
// its own with a probe script, driven through HTTP and ended with signals sent to it. A script
// that crashes or hangs during the session is reported (what it was doing, the virtual time,
// the summary line) with exit status 1; a clean end still unloads the script and checks the
// ledger.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

// POSIX leaves it to the program to declare this itself. It is handed to posix_spawn so that the
// started program gets the same environment as the test.
extern char** environ;

namespace vrix_host::serve {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough never to fail a working program on a slow machine, short enough that a broken
// one fails the test instead of hanging it.
constexpr auto patience = 30s;

// The fault name picks the script library, so "none" gives
// PROBE_SCRIPT_DIR/libprobe_script_none.so. Each fault string in the tables below needs a library
// of that name.
std::string probe(const std::string& fault) { return std::string(PROBE_SCRIPT_DIR) + "/libprobe_script_" + fault + ".so"; }

// One run of "vrix_host serve" on a free port with the paused clock, the probe's layout and
// facility, and `extra` arguments; its standard output and error read as they come.
class serve_process {
public:
    // Starts the program and returns at once, without waiting for it to serve; port() does that
    // waiting. `extra` goes after the fixed arguments.
    serve_process(const std::string& fault, std::vector<std::string> extra) {
        std::vector<std::string> args = {VRIX_HOST,     "serve",         "--port",        "0",
                                         "--paused",    "--no-table",    "--library",     probe(fault),
                                         "--layout-dir", PROBE_DATA_DIR, "--facility",    PROBE_DATA_DIR "/probe_facility.json",
                                         "--assets",    SERVE_ASSETS};
        args.insert(args.end(), extra.begin(), extra.end());
        // posix_spawn takes an array of mutable char pointers closed by a null one. The pointers
        // lead into the strings of `args`, so they are taken only after the last insertion, which
        // could move the strings, and `args` must live until the spawn.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child the write ends become descriptors 1 and 2, and the read ends are closed
        // there because only the test reads.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        const int spawned = posix_spawn(&pid_, VRIX_HOST, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The test's own copies of the write ends have to go. While one stays open, read() never
        // reports the end of the output, so the readers would not finish and `ended_` would never
        // reach 2.
        close(out[1]);
        close(err[1]);
        if (spawned != 0) throw std::runtime_error("cannot start vrix_host");
        // One thread for each pipe, so that the program cannot block on a full pipe while the test
        // is busy with the other or with HTTP. The descriptor is captured by value because the
        // arrays end with the constructor.
        readers_.emplace_back([this, fd = out[0]] { read_all(fd, out_); });
        readers_.emplace_back([this, fd = err[0]] { read_all(fd, err_); });
    }
    // A failed ASSERT leaves a test early with the program still running; it is then killed and
    // reaped here. The threads are joined last, since they end only when the pipes close and they
    // use the members until then.
    ~serve_process() {
        if (status_ == -1) {
            kill(pid_, SIGKILL);
            wait();
        }
        for (std::thread& t : readers_) t.join();
    }

    // The port from the line with the page's address; 0 when it did not come.
    int port() {
        std::unique_lock lock(mutex_);
        std::smatch found;
        // The slash after the digits is part of the match, so a number cut in two by a read is not
        // taken too early: ":43" does not match yet, ":43211/" gives 43211.
        const std::regex address("the panel is live at http://127\\.0\\.0\\.1:([0-9]+)/");
        // The search comes before the test for closed outputs, so an address written just before
        // the program ended is still found. If the program ends without one, the wait stops at
        // once rather than after 30 s.
        changed_.wait_for(lock, patience, [&] { return std::regex_search(out_, found, address) || ended_ == 2; });
        // `found` holds iterators into `out_`, which an append would invalidate, so the number is
        // read while the lock is still held.
        return found.empty() ? 0 : std::stoi(found[1]);
    }
    // Goes to the started process alone, not to a process group; anything that process started
    // itself hears of it only through that process.
    void signal(int number) { kill(pid_, number); }
    // Waits for the program to end; its exit status, or 128 + the signal that ended it.
    int wait() {
        // A process can be reaped only once, and its number may be used again afterwards, so the
        // first result is kept for later calls.
        if (status_ != -1) return status_;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        // waitpid has no time limit of its own, so it is polled: with WNOHANG it gives 0 as long
        // as the program runs.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                // Reaps the killed program as well, so the result is then 128 + 9 = 137 and the
                // test fails with a message instead of hanging.
                waitpid(pid_, &status, 0);
                ADD_FAILURE() << "vrix_host serve did not end";
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }
    // Everything written, once the program has ended.
    std::string out() {
        // Waits for both outputs to close, even though only one is returned. After 30 s it gives
        // what has come so far.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return ended_ == 2; });
        return out_;
    }
    // In the assertion messages this is evaluated only when the assertion fails. If the program is
    // still running then, the message waits up to `patience` for it.
    std::string err() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return ended_ == 2; });
        return err_;
    }

private:
    // Runs on a reader thread. `into` is `out_` or `err_`, and both are touched only under the
    // mutex.
    void read_all(int fd, std::string& into) {
        char buffer[4096];
        ssize_t n = 0;
        // The blocking read is done without the lock, so the test can look at the text meanwhile.
        // Both the end of the output (0) and an error (-1) end the loop.
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(mutex_);
            into.append(buffer, static_cast<std::size_t>(n));
            changed_.notify_all();
        }
        close(fd);
        std::lock_guard lock(mutex_);
        // Counted after the last append and under the same mutex, so whoever sees 2 also sees both
        // texts complete.
        ++ended_;
        changed_.notify_all();
    }

    pid_t pid_ = -1;
    // -1 means not reaped yet. wait() stores an exit status or 128 + a signal, neither of which is
    // negative, so the two cannot be confused.
    int status_ = -1;
    // Guards `out_`, `err_` and `ended_`, which the readers write. `pid_` and `status_` are not
    // used by the readers and need no lock.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string out_;
    std::string err_;
    int ended_ = 0;  // outputs closed
    // Declared last, so the mutex, the condition variable and the texts exist before a reader
    // starts.
    std::vector<std::thread> readers_;
};

// Sends {"panel":"1","control":"Button"} for "Button". The name is pasted in without escaping, so
// it must not contain quotes or backslashes. The result tests false when no response came at all.
httplib::Result press(int port, const char* control) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    return client.Post("/api/press", std::string(R"({"panel":"1","control":")") + control + "\"}", "application/json");
}

TEST(supervised_serve, a_script_that_crashes_or_hangs_during_an_action_is_reported_and_the_session_ends) {
    // The reports end with an empty line, and the quoted command is the one the script sent in the
    // same call, before it failed.
    const struct {
        const char* fault;
        const char* report;
    } cases[] = {
        {"crash_on_press", "!! CRASH: the script crashed (SIGSEGV) during the control event 1/Button press at 0 ms, "
                           "the page's 'press Button'; the last command it sent: 'TP 'text=1/Button/press/' '1' "
                           "'Event''\n\n"},
        {"hang_on_press", "!! HANG: the script hung (no return within 500 ms) during the control event 1/Button press "
                          "at 0 ms, the page's 'press Button'; the last command it sent: 'TP 'text=1/Button/press/' "
                          "'1' 'Event''\n\n"},
    };
    for (const auto& c : cases) {
        // The limit is given in seconds and reported in milliseconds: 0.5 appears as "500 ms" in
        // the hang report. It is far below the client's 20 s read timeout, so the hang is cut off
        // before the client gives up.
        serve_process serve(c.fault, {"--timeout-s", "0.5"});
        const int port = serve.port();
        ASSERT_NE(port, 0) << c.fault << serve.err();
        // The action that the script does not survive gets no answer.
        const httplib::Result pressed = press(port, "Button");
        // The connection may be dropped or answered with an error, depending on how far the
        // request got; only a 200 would be wrong.
        EXPECT_TRUE(!pressed || pressed->status != 200) << c.fault;
        EXPECT_EQ(serve.wait(), 1) << c.fault;
        const std::string out = serve.out();
        EXPECT_NE(out.find(c.report), std::string::npos) << c.fault << "\n" << out;
        // The press that killed the script is not counted as an operator action, hence 0.
        EXPECT_NE(out.find("\nSummary: 0 operator action(s), 0 refused; 0 crosspoint(s) made from outside; 0 warning(s); "
                           "0 protocol breach(es); replies: 0 given, 0 handed back, 0 null hand-back(s)\n"),
                  std::string::npos)
            << c.fault << "\n" << out;
        // The last 8 characters: a newline, the 6 letters of the verdict and a newline. This
        // proves that the verdict stands on a line of its own and that nothing follows it.
        EXPECT_EQ(out.substr(out.size() - 8), "\nFAILED\n") << c.fault << "\n" << out;
        EXPECT_NE(serve.err().find("vrix_host: the script "), std::string::npos) << c.fault << serve.err();
    }
}

TEST(supervised_serve, the_traces_reach_their_files_up_to_the_crash) {
    // The process number in the name keeps test runs going on at the same time from sharing a
    // file.
    const fs::path json = fs::temp_directory_path() / ("vrix_supervised_serve_" + std::to_string(getpid()) + ".jsonl");
    serve_process serve("crash_on_press", {"--trace", "--trace-json", json.string()});
    const int port = serve.port();
    ASSERT_NE(port, 0) << serve.err();
    // This completed action is why the summary below counts 1 and not 2.
    ASSERT_TRUE(press(port, "Toggle"));  // an action the script survives, then one it does not
    press(port, "Button");
    EXPECT_EQ(serve.wait(), 1);
    const std::string out = serve.out();
    // Event, command and crash report must follow each other directly, so the trace lines written
    // just before the crash are neither lost nor printed after the report.
    EXPECT_NE(out.find("<< control event 1/Button press\n   > TP 'text=1/Button/press/' '1' 'Event'\n!! CRASH: "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nSummary: 1 operator action(s), 0 refused;"), std::string::npos) << out;
    std::ifstream in(json);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration. The whole file is in memory before it is removed.
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(json);
    EXPECT_NE(trace.find("\"text\":\"TP 'text=1/Button/press/' '1' 'Event'\""), std::string::npos) << trace;
}

TEST(supervised_serve, sigint_and_sigterm_end_the_session_cleanly_through_the_supervisor) {
    const struct {
        int signal;
        const char* said;
    } cases[] = {{SIGINT, "vrix_host serve: interrupted; unloading the script\n"},
                 {SIGTERM, "vrix_host serve: terminated; unloading the script\n"}};
    for (const auto& c : cases) {
        // No time limit is passed here, as the script is expected to return from each call.
        serve_process serve("none", {});
        const int port = serve.port();
        ASSERT_NE(port, 0) << serve.err();
        const httplib::Result pressed = press(port, "Button");
        // Has to stop the test on failure, because a result without a response must not be
        // dereferenced below.
        ASSERT_TRUE(pressed);
        EXPECT_EQ(pressed->status, 200) << pressed->body;
        serve.signal(c.signal);
        // The signal is handled and leads to a normal exit. A program simply ended by it would
        // give 128 + 2 = 130 for SIGINT or 128 + 15 = 143 for SIGTERM.
        EXPECT_EQ(serve.wait(), 0) << c.said << serve.err();
        const std::string out = serve.out();
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_NE(out.find("\nSummary: 1 operator action(s), 0 refused; 0 crosspoint(s) made from outside; 0 warning(s); "
                           "0 protocol breach(es);"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.substr(out.size() - 8), "\nPASSED\n") << out;
    }
}

TEST(supervised_serve, a_script_that_breaks_the_protocol_or_hangs_at_the_end_fails_the_session) {
    // Nothing is pressed in these sessions: both faults show only while the script is unloaded,
    // after the interrupt. The breach must be the last line before the verdict, and the destructor
    // falls under the same 500 ms limit as other calls.
    const struct {
        const char* fault;
        const char* found;
    } cases[] = {
        {"no_close", "  breach: the script did not send 'AS' when it was destroyed\nFAILED\n"},
        {"hang_in_destructor", "!! HANG: the script hung (no return within 500 ms) during the script's destructor at 0 ms"},
    };
    for (const auto& c : cases) {
        serve_process serve(c.fault, {"--timeout-s", "0.5"});
        ASSERT_NE(serve.port(), 0) << c.fault << serve.err();
        serve.signal(SIGINT);
        EXPECT_EQ(serve.wait(), 1) << c.fault;
        const std::string out = serve.out();
        EXPECT_NE(out.find("vrix_host serve: interrupted; unloading the script\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.found), std::string::npos) << c.fault << "\n" << out;
    }
}

// The lines of a JSON Lines file, each parsed.
std::vector<nlohmann::json> json_lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    // With exceptions off, a line that is not valid JSON becomes a discarded value and stays in
    // the list. The test then finds it with is_object() instead of being ended by a parse error.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

TEST(supervised_serve, the_json_trace_ends_with_the_summary_record_however_the_session_ends) {
    const struct {
        const char* fault;
        bool press_button;  // else the session is ended with SIGINT
        int status;
        const char* outcome;
        uint64_t breaches;
        const char* problem;  // part of it; none for a session that ended by itself
    } cases[] = {
        {"none", true, 0, "PASSED", 0, nullptr},
        {"no_close", false, 1, "FAILED", 1, nullptr},
        {"crash_on_press", true, 1, "CRASHED", 0, "the script crashed (SIGSEGV) during the control event 1/Button press"},
        {"hang_on_press", true, 1, "HUNG", 0, "the script hung (no return within 500 ms) during the control event"},
    };
    for (const auto& c : cases) {
        const fs::path file =
            fs::temp_directory_path() / ("vrix_serve_summary_" + std::to_string(getpid()) + "_" + c.fault + ".jsonl");
        {
            // The process object lives in a block of its own, so the program has ended and the
            // readers are joined before the trace file is read.
            serve_process serve(c.fault, {"--timeout-s", "0.5", "--trace-json", file.string()});
            const int port = serve.port();
            ASSERT_NE(port, 0) << c.fault << serve.err();
            if (c.press_button) {
                const httplib::Result pressed = press(port, "Button");
                if (c.status == 0) {
                    ASSERT_TRUE(pressed) << c.fault;
                    EXPECT_EQ(pressed->status, 200) << c.fault;
                }
            }
            // "none" is pressed and then interrupted, "no_close" is only interrupted. The crash
            // and the hang end the session by themselves, so no signal is sent.
            if (c.status == 0 || !c.press_button) serve.signal(SIGINT);
            EXPECT_EQ(serve.wait(), c.status) << c.fault << "\n" << serve.out();
        }
        const std::vector<nlohmann::json> lines = json_lines(file);
        fs::remove(file);
        // The index of the line before the last is size - 2, which would wrap around with fewer
        // than two lines.
        ASSERT_GE(lines.size(), 2u) << c.fault;
        const nlohmann::json& last = lines.back();
        const nlohmann::json& before = lines[lines.size() - 2];
        // value() throws on anything but an object, so broken lines have to be ruled out first.
        ASSERT_TRUE(last.is_object() && before.is_object()) << c.fault;
        EXPECT_EQ(last.value("type", ""), "summary") << c.fault << ": " << last.dump();
        EXPECT_EQ(last.value("outcome", ""), c.outcome) << c.fault << ": " << last.dump();
        // The fallbacks here and below differ from every expected value (-1, 99), so a field that
        // is absent fails the check instead of passing as a zero.
        EXPECT_EQ(last.value("exit_status", -1), c.status) << c.fault;
        EXPECT_EQ(last.value("breaches", uint64_t{99}), c.breaches) << c.fault;
        EXPECT_EQ(last.value("refused", uint64_t{99}), 0u) << c.fault;
        // Numbered on from the session's own events, as the trace the supervisor ends.
        EXPECT_EQ(last.value("seq", uint64_t{0}), before.value("seq", uint64_t{0}) + 1) << c.fault;
        if (c.problem != nullptr) {
            EXPECT_NE(last.value("problem", "").find(c.problem), std::string::npos) << c.fault << ": " << last.dump();
        } else {
            EXPECT_FALSE(last.contains("problem")) << c.fault << ": " << last.dump();
            // The ledger's counts: the start-up's replies all came back.
            EXPECT_EQ(last.value("replies_given", uint64_t{0}), last.value("replies_handed_back", uint64_t{1}))
                << c.fault;
        }
    }
}

}  // namespace
}  // namespace vrix_host::serve
