// The emulated host on long runs: notifications per second and peak memory of a whole run of
// vrix_host's scenario front end, each run in a child process of its own (so that its peak
// memory is its own), quiet or with the text trace written to a file.
//
//   j8_operator/default   the J8 panel on the default facility (64 x 64 routers, 24 and 20
//                         packages): a generated operator's day of picks, flashing Take, takes,
//                         undos, level toggles, clears and outside crosspoint changes
//   j8_operator/generated_64, j8_operator/generated_4096
//                         the same on generated facilities of 64 x 64 and 4096 x 4096 routers
//                         with as many packages: sources picked across the whole facility,
//                         destinations among the 64 the panel registers for, so that both
//                         runs deliver the same mix of notifications
//   timer_ticks           ten million ticks of a 1 ms timer of the host's probe script (built
//                         with the tests): the cost of the smallest notification, and memory
//                         over 10^7 notifications
//
// Times are the child's processor time (the machine may be busy with other work). Counters:
// notifications per second, the run's time less that of a run of the same settings
// without steps (start-up: reading the facility and the layout, loading and unloading the
// script), so that a large facility's start-up does not count against its notifications; the
// start-up time; the notifications delivered; and the child's peak resident memory (a copy of
// the parsed scenario included).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"
#include "supervisor/crash_safe_buffer.h"
#include "supervisor/supervised_child.h"

namespace {

namespace fs = std::filesystem;
using namespace vrix_host;

// A folder of this program's own for generated files, removed at its end.
fs::path work_folder() {
    static const struct folder {
        fs::path path;
        folder() {
            std::string pattern = (fs::temp_directory_path() / "vrix_host_bench_XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) std::abort();
            path = pattern;
        }
        ~folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } made;
    return made.path;
}

// A facility of the four devices the J8 panel looks up, with routers of `size` x `size` and
// `size` source and destination packages; package n is video n and audio n.
fs::path generated_facility(int size) {
    const fs::path file = work_folder() / ("facility_" + std::to_string(size) + ".json");
    if (fs::exists(file)) return file;
    std::ofstream out(file);
    auto names = [&](const char* prefix) {
        std::string list = "[";
        for (int i = 1; i <= size; ++i) list += (i > 1 ? ", \"" : "\"") + std::string(prefix) + std::to_string(i) + "\"";
        return list + "]";
    };
    auto entries = [&] {
        std::string list = "[";
        for (int i = 1; i <= size; ++i) list += (i > 1 ? ", \"" : "\"") + std::to_string(i) + "," + std::to_string(i) + "\"";
        return list + "]";
    };
    auto crosspoints = [&] {
        std::string map = "{";
        for (int d = 1; d <= size; ++d) map += (d > 1 ? ", \"" : "\"") + std::to_string(d) + "\": " + std::to_string(d);
        return map + "}";
    };
    out << "{\"devices\": [\n"
        << "{\"name\": \"J8 SDI Router\", \"number\": 11, \"type\": \"router\", \"sources\": " << names("CAM ")
        << ", \"destinations\": " << names("MON ") << ", \"crosspoints\": " << crosspoints() << "},\n"
        << "{\"name\": \"J8 Audio Router\", \"number\": 12, \"type\": \"router\", \"sources\": " << names("MIC ")
        << ", \"destinations\": " << names("AUD ") << ", \"crosspoints\": " << crosspoints() << "},\n"
        << "{\"name\": \"J8 Package Names\", \"number\": 20, \"type\": \"package_names\", \"sources\": "
        << names("SRC ") << ", \"destinations\": " << names("DST ") << "},\n"
        << "{\"name\": \"J8 Package XPTS\", \"number\": 21, \"type\": \"package_xpts\", \"sources\": " << entries()
        << ", \"destinations\": " << entries() << "}\n]}\n";
    return file;
}

// `cycles` rounds of an operator's work on `sources` x `destinations` packages and routers
// of `routes` destinations.
std::string operator_scenario(int cycles, int sources, int destinations, int routes) {
    std::ostringstream s;
    for (int i = 0; i < cycles; ++i) {
        s << "pick Sources " << 1 + (i * 37) % sources << "\n"
          << "pick Destinations " << 1 + (i * 7) % destinations << "\n"
          << "wait 3s\n"
          << "press Take\n"
          << "wait 1s\n"
          << "press Undo\n"
          << "route \"J8 SDI Router\" " << 1 + (i * 5) % routes << " " << 1 + (i * 3) % 64 << "\n";
        if (i % 4 == 0) s << "toggle audiolevel\npick Sources " << 1 + (i * 3) % sources << "\ntoggle audiolevel\n";
        s << "press Clear\n";
    }
    return s.str();
}

struct run_figures {
    double seconds = 0;  // the child's processor time
    double wall_seconds = 0;
    uint64_t notifications = 0;
    long peak_kib = 0;
    int status = -1;
};

run_figures run_in_child(const scenario::scenario_file& scenario, const scenario::run_settings& settings,
                         bool text_trace) {
    const fs::path trace_file = work_folder() / "trace.txt";
    const auto begin = std::chrono::steady_clock::now();
    struct remove_after {
        fs::path file;
        ~remove_after() {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    } cleanup{trace_file};
    const supervisor::child_outcome outcome =
        supervisor::start([&](supervisor::status_board& board) {
            const int fd = open(text_trace ? trace_file.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            supervisor::crash_safe_buffer buffer(fd);
            std::ostream out(&buffer);
            std::ostringstream err;
            scenario::run_settings in_child = settings;
            in_child.quiet = !text_trace;
            in_child.board = &board;
            const int status = scenario::run_scenario(scenario, in_child, out, err);
            out.flush();
            close(fd);
            return status;
        }).wait();
    run_figures figures;
    figures.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    figures.seconds = std::chrono::duration<double>(outcome.cpu_time).count();
    figures.notifications = outcome.board.counts.notifications;
    figures.peak_kib = outcome.peak_memory_kib;
    figures.status = outcome.normal() ? outcome.exit_status : -1;
    return figures;
}

void report(benchmark::State& state, const run_figures& f, const run_figures& start_up) {
    const double seconds = std::max(f.seconds - start_up.seconds, 1e-9);
    state.SetIterationTime(f.seconds);
    state.counters["notifications/s"] = benchmark::Counter(static_cast<double>(f.notifications) / seconds);
    state.counters["start-up_ms"] = start_up.seconds * 1000;
    state.counters["notifications"] = static_cast<double>(f.notifications);
    state.counters["peak_MB"] = static_cast<double>(f.peak_kib) / 1024.0;
    if (f.status != scenario::exit_passed) state.SkipWithError("the run did not pass");
}

scenario::run_settings j8_settings(const fs::path& facility) {
    scenario::run_settings settings;
    settings.library = J8_LIBRARY;
    settings.facility = facility;
    settings.layout_dir = J8_LAYOUT_DIR;
    return settings;
}

// state.range(0): 1 for the text trace written to a file, 0 for a quiet run.
void J8OperatorDefaultFacility(benchmark::State& state) {
    const scenario::scenario_file scenario =
        scenario::parse_scenario(operator_scenario(20000, 24, 20, 64), "operator.scenario", J8_LAYOUT_DIR);
    const scenario::run_settings settings = j8_settings(J8_DEFAULT_FACILITY);
    const run_figures start_up = run_in_child(scenario::scenario_file{}, settings, state.range(0) == 1);
    for (auto _ : state) report(state, run_in_child(scenario, settings, state.range(0) == 1), start_up);
}
BENCHMARK(J8OperatorDefaultFacility)->Name("host/j8_operator/default")->ArgName("text_trace")->Arg(0)->Arg(1)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// state.range(0): the size of the routers and package lists; state.range(1) as above.
void J8OperatorGenerated(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const scenario::scenario_file scenario =
        scenario::parse_scenario(operator_scenario(20000, size, 64, size), "operator.scenario", J8_LAYOUT_DIR);
    const scenario::run_settings settings = j8_settings(generated_facility(size));
    const run_figures start_up = run_in_child(scenario::scenario_file{}, settings, state.range(1) == 1);
    for (auto _ : state) report(state, run_in_child(scenario, settings, state.range(1) == 1), start_up);
}
BENCHMARK(J8OperatorGenerated)->Name("host/j8_operator/generated")->ArgNames({"size", "text_trace"})
    ->ArgsProduct({{64, 4096}, {0, 1}})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

#if defined(PROBE_LIBRARY)
void TimerTicks(benchmark::State& state) {
    const scenario::scenario_file scenario = scenario::parse_scenario(
        "event send \"cmd=ET 1 1\"\nwait 10000s\nexpect text Tick \"tick 1\"\n", "ticks.scenario", PROBE_DATA_DIR);
    scenario::run_settings settings;
    settings.library = PROBE_LIBRARY;
    settings.facility = std::string(PROBE_DATA_DIR) + "/probe_facility.json";
    settings.layout_dir = PROBE_DATA_DIR;
    const run_figures start_up = run_in_child(scenario::scenario_file{}, settings, state.range(0) == 1);
    for (auto _ : state) report(state, run_in_child(scenario, settings, state.range(0) == 1), start_up);
}
BENCHMARK(TimerTicks)->Name("host/timer_ticks")->ArgName("text_trace")->Arg(0)->Arg(1)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
