// Fuzz target: a whole panel under a stream of notifications. The J8 panel library is loaded
// through its entry function into the emulated host, with the default facility, and the input
// is a program of operator actions (picks, clearing a selection, presses and toggles, forced or
// not), crosspoints made outside the panel, time passing, host queries and raw control events
// of any text. The host's ledger records every reply; at the end the script is unloaded and
// the ledger must be clean: no reply handed back twice or never, none of the host's kept, no
// command after "AS", no exception out of the script.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include <dlfcn.h>

#include "fuzz_check.h"
#include "model/emulated_host.h"

namespace {

using namespace vrix_host;
using vrix_fuzz::check;

class no_trace : public trace_sink {
public:
    void record(const trace_event&) override {}
};

const char* const controls[] = {"Sources", "Destinations", "Take",        "Undo",        "Clear",
                                "videolevel", "audiolevel", "VidTally",   "NewVidTally", "nothing"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The library stays mapped when the host closes it: libFuzzer keeps the coverage counters
    // of every library it saw, and would write to them after an unmapping.
    static void* const kept_open = dlopen(J8_LIBRARY, RTLD_NOW | RTLD_NODELETE);
    check(kept_open != nullptr, "the J8 panel library opens");
    static const facility devices = load_facility(J8_FACILITY);
    no_trace trace;
    emulated_host host(devices, trace);
    host.load(J8_LIBRARY, J8_PANEL_DIR);
    check(host.loaded() && !host.input_failure(), "the J8 panel loads");

    // Each byte is read in a statement of its own: the arguments of one call are evaluated in
    // an order each compiler chooses, and a kept input must mean the same steps under all.
    vrix_fuzz::byte_reader in(data, size);
    const auto flag = [&in] { return (in.next() & 1) != 0; };
    for (int steps = 0; !in.done() && steps < 200 && host.loaded(); ++steps) {
        switch (in.next() % 9) {
        case 0: {
            const int32_t row = in.next() % 26;
            host.pick("1", "Sources", row, flag());
            break;
        }
        case 1: {
            const int32_t row = in.next() % 22;
            host.pick("1", "Destinations", row, flag());
            break;
        }
        case 2: {
            const char* list = flag() ? "Sources" : "Destinations";
            host.clear_selection("1", list, flag());
            break;
        }
        case 3: {
            const char* button = controls[2 + in.next() % 3];
            host.press("1", button, flag());
            break;
        }
        case 4: {
            const char* level = flag() ? "videolevel" : "audiolevel";
            host.press("1", level, flag());
            break;
        }
        case 5: {
            const int32_t router = flag() ? 11 : 12;
            const int32_t source = in.next() % 66;
            host.route(router, source, in.next() % 66);
            break;
        }
        case 6: check(host.advance(in.next() * 37), "a short wait delivers every tick due"); break;
        case 7: host.query(in.text(40)); break;
        case 8: {
            const uint8_t which = in.next();
            const std::string control = which < 200 ? controls[which % std::size(controls)] : in.text(12);
            host.send(control_event{in.next() % 8 == 0 ? in.text(4) : "1", control, in.text(60)});
            break;
        }
        }
    }
    host.unload();
    if (!host.ledger().clean()) {
        for (const std::string& breach : host.ledger().breaches()) std::fprintf(stderr, "breach: %s\n", breach.c_str());
    }
    check(host.ledger().clean(), "the panel keeps the callback protocol");
    return 0;
}
