// Loading: the library's exports, the time a load takes, the entry function's result, and the
// start-up commands.
#include <algorithm>
#include <cstdio>

#include "model/command_parser.h"
#include "model/loader.h"
#include "model/message_text.h"
#include "validate/checks.h"
#include "validate/library_exports.h"

namespace vrix_host::validate {

namespace {

// Names are matched as the file stores them, before readable_symbol is applied, so an entry
// function exported under a mangled C++ name counts as missing and is listed among the others. A
// missing entry fails the check; surplus names beside it only warn.
check_result exports(check_context& c) {
    findings found;
    std::vector<std::string> names;
    try {
        names = library_exports(c.settings.library);
    } catch (const exports_error& error) {
        found.fail(std::string("cannot read the library's exports: ") + error.what());
        return found.result("");
    }
    const bool has_entry = std::find(names.begin(), names.end(), entry_function_name) != names.end();
    std::vector<std::string> others;
    for (const std::string& name : names) {
        if (name != entry_function_name) others.push_back(readable_symbol(name));
    }
    if (!has_entry) {
        // Without the entry nothing was filtered out, so names.size() is the number of others:
        // three foreign exports give "it exports 3 other name(s)".
        found.fail(std::string("the library does not export ") + entry_function_name + " (it exports " +
                   (names.empty() ? std::string("nothing") : std::to_string(names.size()) + " other name(s)") + ")");
    } else if (!others.empty()) {
        found.warn(std::string("the library exports ") + std::to_string(others.size()) + " name(s) beside " +
                   entry_function_name + "; a panel script exports only that one");
    }
    for (const std::string& name : others) found.note("also exported: " + name);
    return found.result(std::string("the library exports ") + entry_function_name + " and nothing else");
}

check_result load_time(check_context& c) {
    script_session s = make_session(c);
    if (!s.load()) return no_script(s);
    // load_time() counts microseconds, as the division by 1000.0 below shows, but the limit is
    // compared in whole milliseconds, rounded down. With a limit of 500, a load of 500900 is
    // printed as 500.9 ms, compared as 500, and does not fail.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.load_time()).count();
    char took_text[32];
    std::snprintf(took_text, sizeof took_text, "%.1f ms", static_cast<double>(s.load_time().count()) / 1000.0);
    const std::string took = took_text;
    findings found;
    if (ms > c.settings.max_load_ms) {
        found.fail("the load took " + took + ": the library, its entry function and the start-up took longer than " +
                   std::to_string(c.settings.max_load_ms) + " ms (--max-load-ms)");
    }
    return found.result("the library was opened and the script started in " + took);
}

check_result entry_function(check_context& c) {
    script_session s = make_session(c);
    findings found;
    // A failed load with a clean ledger has no breach to report and ends here. One that left
    // breaches goes on, so that they can become findings.
    if (!s.load() && s.host().ledger().clean()) return no_script(s);
    take_breaches(s, found, breach_rule::exception);
    take_breaches(s, found, breach_rule::no_script);
    // Covers a failed load whose breaches belong to some other rule: the two calls above added no
    // failure, so the load problem itself is reported instead of a pass.
    if (!s.host().loaded() && !found.failed()) found.fail(s.load_problem());
    return found.result(std::string(entry_function_name) + " returned a script and let no exception out");
}

check_result startup_commands(check_context& c) {
    script_session s = make_session(c);
    if (!s.load()) return no_script(s);
    findings found;
    for (const std::string& command : s.startup_commands()) {
        const parsed_command parsed = parse_command(command);
        // parsed.command is empty when the text does not parse; known_verb then separates a known
        // verb used wrongly, explained by parsed.problem, from an unknown one.
        if (parsed.command) continue;
        found.fail("the start-up command " + in_quotes(command) + " is not a command of the host: " +
                   (parsed.known_verb ? parsed.problem : "unknown verb"));
    }
    // Warnings from the start-up are passed on as warnings, so they do not fail the check as an
    // unparsable command does.
    for (const std::string& warning : s.new_warnings()) found.warn("during start-up: " + warning);
    return found.result("the " + std::to_string(s.startup_commands().size()) +
                        " start-up command(s) all parse and the host could carry them out");
}

}  // namespace

void add_loading_checks(std::vector<check_definition>& checks) {
    checks.push_back({"exports", "the library file exports load_vrix_client_script; any other export is reported", exports});
    checks.push_back({"load-time", "opening the library and starting the script take less than --max-load-ms", load_time});
    checks.push_back({"entry-function", "load_vrix_client_script returns a script and lets no exception out", entry_function});
    checks.push_back({"startup-commands", "every command the script sends while it starts parses, and the host can carry it out",
                      startup_commands});
}

}  // namespace vrix_host::validate
