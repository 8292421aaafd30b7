// A program whose script writes exactly one diagnostic line, through the script helper's
// debugOut and so through the system's OutputDebugStringA, for the tests that watch the
// debugger output from outside (a debugger, or wine's debugstr trace).
//
// It reads three properties back with textGet from a recording host: one answered for the
// property asked, one "all", and one answered for another property ("Value" for "value"),
// which is the mismatch that writes the line. It checks the three results and the reply
// ledger, and exits with 0 when all hold; otherwise it says on standard error what went wrong
// and exits with 1.
#include <cstdio>
#include <string>
#include <vector>

#include "recording_host.h"
#include "vrix_script_helper.h"

namespace {

// A script with no behaviour of its own: the probe calls its operations directly.
class probe_script final : public vrix_script_helper {
public:
    using vrix_script_helper::vrix_script_helper;
    void controlEvent(controlEventView&) override {}
    int32_t routerReport(routerReportView&) override { return 0; }
    vrix_string hostQuery(hostQueryView&) override { return vrix_string(); }
    void timerEvent(int32_t) override {}
};

}  // namespace

int main() {
    int failures = 0;
    auto expect = [&](const char* what, const std::string& got, const std::string& wanted) {
        if (got == wanted) return;
        std::fprintf(stderr, "debug_line_probe: %s gave '%s', expected '%s'\n", what, got.c_str(),
                     wanted.c_str());
        ++failures;
    };

    vrix_test::recording_host host;
    host.answer("TG '1' 'alm_1' 'text'", "text=Cam 5");
    host.answer("TG '1' 'alm_1' 'all'", "text=Cam 5,value=1");
    host.answer("TG '1' 'alm_1' 'value'", "Value=7");
    {
        probe_script script(&host, "");
        vrix_string out;
        script.textGet("text", "1", "alm_1", out);
        expect("reading 'text'", static_cast<const char*>(out), "Cam 5");
        script.textGet("all", "1", "alm_1", out);
        expect("reading 'all'", static_cast<const char*>(out), "text=Cam 5,value=1");
        // The one diagnostic line of this program.
        script.textGet("value", "1", "alm_1", out);
        expect("reading 'value' answered for 'Value'", static_cast<const char*>(out), "");
    }
    for (const std::string& problem : host.problems(true)) {
        std::fprintf(stderr, "debug_line_probe: %s\n", problem.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
