// Start-up under memory exhaustion: each allocation that load_vrix_client_script makes fails
// in turn. The entry function must return null or a working script, let no exception out, and
// leave no block and no reply behind.
#include "validate/allocation_gate.h"
#include "validate/checks.h"
#include "validate/operator_actions.h"

namespace vrix_host::validate {

namespace {

check_result startup_out_of_memory(check_context& c) {
    check_result skipped;
    skipped.status = check_status::skipped;
    if (!allocation_gate::in_force()) {
        skipped.message = "a Windows DLL allocates through its own C++ runtime, which this program cannot make fail";
        return skipped;
    }
    // A first load lets the libraries make what they make only once; the second counts the
    // allocations of a whole start-up.
    long made = 0;
    for (int round = 0; round < 2; ++round) {
        script_session s = make_session(c);
        allocation_gate::forget();
        allocation_gate::arm(0, true);
        const bool loaded = s.load();
        allocation_gate::disarm();
        made = allocation_gate::allocations();
        if (!loaded) return no_script(s);
    }
    allocation_gate::forget();
    if (made == 0) {
        skipped.message = "the entry function allocated nothing through this program's operator new";
        return skipped;
    }

    findings found;
    long gave_null = 0;
    for (long n = 1; n <= made; ++n) {
        const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(made);
        script_session s = make_session(c);
        allocation_gate::arm(n, true);
        const bool loaded = s.load();
        allocation_gate::disarm();
        s.step("with " + which + " of the start-up failing");
        for (const std::string& breach : s.new_breaches()) {
            if (rule_of(breach) == breach_rule::no_script) continue;
            found.fail("when " + which + " failed: " + breach);
        }
        if (!loaded) {
            ++gave_null;
            const std::size_t held = s.host().ledger().replies_held();
            if (held > 0) {
                found.fail("when " + which + " failed, the entry function returned null and kept " + std::to_string(held) +
                           " repl" + (held == 1 ? "y" : "ies") + " it had read without handing them back");
            }
        } else {
            // A script that survived must work: every action, then a clean unload.
            operator_sweep(s);
            s.step("unload after " + which + " had failed");
            s.unload();
            for (const std::string& breach : s.new_breaches()) found.fail("when " + which + " failed: " + breach);
        }
        const std::size_t left = allocation_gate::live_blocks();
        if (left > 0) {
            found.fail("when " + which + " failed, " + std::to_string(left) + " block(s) the start-up allocated were "
                       "never freed" + (loaded ? " (after the script was unloaded)" : ""));
        }
        allocation_gate::forget();
        if (found.failed() && found.full()) break;
    }
    return found.result("each of the " + std::to_string(made) + " allocations of the start-up failed in turn: " +
                        std::to_string(gave_null) + " time(s) the entry function returned null, otherwise a working "
                        "script; no exception, no block and no reply was left behind");
}

}  // namespace

void add_memory_checks(std::vector<check_definition>& checks) {
    checks.push_back({"startup-out-of-memory",
                      "each allocation of load_vrix_client_script fails in turn: null or a working script, no exception, "
                      "nothing leaked",
                      startup_out_of_memory});
}

}  // namespace vrix_host::validate
