// The J8 panel's notifications against hand-formatted output: the panel library, loaded as a
// host loads it, and the bound (hand_formatted_panel.h) handle the same notification records on
// the same host (answering_host.h), whose router names are 80 characters long. Each benchmark
// first checks that both sides send the host the same command bytes, then prints the ratio of
// the panel's time to the bound's (side_by_side.h).
//
//   destination selection  "Destinations index=1": 13 commands     goal <= 1.3
//   source selection       "Sources index=1": 7 commands           goal <= 1.3
//   timer tick             a tick of the flash timer: 1 command    goal <= 1.2
//   router report          for the chosen video destination: 1     goal <= 1.2

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "answering_host.h"
#include "dottedCommandRecord.h"
#include "hand_formatted_panel.h"
#include "host_records.h"
#include "script_library.h"
#include "side_by_side.h"

namespace {

using vrix_bench::answering_host;

const vrix_test::script_library& panelLibrary() {
    static const vrix_test::script_library library(J8_XY_LIBRARY);
    return library;
}

// A control event of panel "1" as the host passes it; the record is built once and reused.
class control_event {
public:
    control_event(const char* control, const char* command) : command_(command) {
        record_.panel = "1";
        record_.control = control;
        record_.command = &command_;
    }
    void* data() { return &record_; }

private:
    dottedCommandRecord command_;
    controlEventRecord record_{};
};

// A router report with its text inline, as the host passes it.
class router_report {
public:
    router_report(int32_t device, int32_t index, int32_t value, const std::string& text)
        : block_(offsetof(routerReportRecord, text) + text.size() + 1) {
        routerReportRecord head{};
        head.device = device;
        head.index = index;
        head.value = value;
        std::memcpy(block_.data(), &head, offsetof(routerReportRecord, text));
        std::memcpy(block_.data() + offsetof(routerReportRecord, text), text.c_str(), text.size() + 1);
    }
    void* data() { return block_.data(); }

private:
    std::vector<unsigned char> block_;
};

void* timerData(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

// The panel and the bound on one host, both in the same state: destinations 20 and 21 of the
// routers carry sources 5 and 7, nothing is selected, Undo is not armed.
struct both_sides {
    answering_host host;
    vrix_client_callback* panel = nullptr;
    vrix_bench::hand_formatted_panel bound{&host, answering_host::sdiRouter,
                                           answering_host::audioRouter, answering_host::packageXpts};

    explicit both_sides(benchmark::State& state) {
        if (!panelLibrary().loaded()) {
            state.SkipWithError(panelLibrary().error().c_str());
            return;
        }
        panel = panelLibrary().create(&host, "/panels");
        if (panel == nullptr) {
            state.SkipWithError("the panel library made no panel");
            return;
        }
        const std::string name(answering_host::nameLength, 'r');
        router_report video(answering_host::sdiRouter, 20, 5, name);
        router_report audio(answering_host::audioRouter, 21, 7, name);
        for (vrix_client_callback* side : {panel, static_cast<vrix_client_callback*>(&bound)}) {
            side->callback(video.data(), CB_ROUTER_REPORT);
            side->callback(audio.data(), CB_ROUTER_REPORT);
        }
    }
    ~both_sides() { delete panel; }
    both_sides(const both_sides&) = delete;
    both_sides& operator=(const both_sides&) = delete;

    // Sends one notification to each side while the host keeps copies of their commands, and
    // checks that the sides sent the same bytes, `expected` commands each.
    bool sameCommands(benchmark::State& state, void* data, int32_t reason, std::size_t expected) {
        if (panel == nullptr) return false;
        std::vector<std::string> ours;
        std::vector<std::string> theirs;
        host.record = &ours;
        panel->callback(data, reason);
        host.record = &theirs;
        bound.callback(data, reason);
        host.record = nullptr;
        if (!vrix_bench::sameOutput(state, ours, theirs)) return false;
        if (ours.size() != expected) {
            const std::string message = "expected " + std::to_string(expected) +
                                        " commands per notification, the panel sent " +
                                        std::to_string(ours.size());
            state.SkipWithError(message.c_str());
            return false;
        }
        return true;
    }

    void measure(benchmark::State& state, int reps, double goal, void* data, int32_t reason) {
        vrix_bench::measureSideBySide(
            state, reps, goal, [&] { panel->callback(data, reason); },
            [&] { bound.callback(data, reason); });
    }
};

void DestinationSelection(benchmark::State& state) {
    both_sides sides(state);
    control_event event("Destinations", "index=1");
    if (!sides.sameCommands(state, event.data(), CB_CONTROL_EVENT, 13)) return;
    sides.measure(state, 16, 1.3, event.data(), CB_CONTROL_EVENT);
}
BENCHMARK(DestinationSelection);

void SourceSelection(benchmark::State& state) {
    both_sides sides(state);
    control_event event("Sources", "index=1");
    if (!sides.sameCommands(state, event.data(), CB_CONTROL_EVENT, 7)) return;
    sides.measure(state, 32, 1.3, event.data(), CB_CONTROL_EVENT);
}
BENCHMARK(SourceSelection);

void TimerTick(benchmark::State& state) {
    both_sides sides(state);
    // Two ticks, so that both looks of the button are compared.
    if (!sides.sameCommands(state, timerData(1), CB_TIMER, 1)) return;
    if (!sides.sameCommands(state, timerData(1), CB_TIMER, 1)) return;
    sides.measure(state, 256, 1.2, timerData(1), CB_TIMER);
}
BENCHMARK(TimerTick);

void RouterReport(benchmark::State& state) {
    both_sides sides(state);
    // Destination package 1 is video destination 20; the report concerns it.
    control_event choose("Destinations", "index=1");
    if (!sides.sameCommands(state, choose.data(), CB_CONTROL_EVENT, 13)) return;
    router_report report(answering_host::sdiRouter, 20, 9,
                         std::string(answering_host::nameLength, 'n'));
    if (!sides.sameCommands(state, report.data(), CB_ROUTER_REPORT, 1)) return;
    sides.measure(state, 256, 1.2, report.data(), CB_ROUTER_REPORT);
}
BENCHMARK(RouterReport);

}  // namespace
