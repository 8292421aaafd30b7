// The validator's checks: each has a stable kebab-case name, a line on what it tries, and a
// body that runs in a child process of its own (or in the program itself, --in-process) and
// returns what it found. Bodies drive the script only through emulated_host's operations, in
// a script_session each.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "supervisor/status_board.h"
#include "validate/breach_rule.h"
#include "validate/check_result.h"
#include "validate/script_session.h"
#include "validate/validation_settings.h"

namespace vrix_host::validate {

// What a check's body is given.
struct check_context {
    const validation_settings& settings;
    supervisor::status_board& board;  // the child's board: the feed of each session writes it
    std::string name;                 // the check's
    std::ostream* trace_out = nullptr;  // in-process: every session's text trace goes here
    std::filesystem::path work_dir;     // a folder of the run for files the check makes
};

using check_body = check_result (*)(check_context& context);

struct check_definition {
    const char* name;     // "second-hand-back"
    const char* summary;  // one line on what it tries
    check_body run;
    bool seeded = false;  // uses --seed and --events
};

// Every check, in the order they run and are reported.
const std::vector<check_definition>& all_checks();
const check_definition* find_check(std::string_view name);

// ---- for the bodies -----------------------------------------------------------------------

// Gathers what a check finds: the first failure is the result's message, later ones and
// notes its details.
class findings {
public:
    void fail(const std::string& message);
    void warn(const std::string& message);
    void note(const std::string& detail);
    bool failed() const { return failed_; }
    // Whether the details are full, so that a further finding would only be counted.
    bool full() const { return result_.details.size() >= maxDetails; }
    // Failed, else warning, else passed with `passed_message`.
    check_result result(const std::string& passed_message);

private:
    check_result result_;
    bool failed_ = false;
    bool warned_ = false;
    std::size_t more_ = 0;
};

// A session for the check's body.
inline script_session make_session(check_context& c) {
    return script_session(c.settings, &c.board, c.name, c.trace_out);
}

// The check cannot run because the script does not load.
check_result no_script(const script_session& session);

// Takes the session's new breaches: those of `rule` (or, for breach_rule::other, of every rule
// but the two of closing, which the closing checks report) fail, named with the step that
// showed them.
void take_breaches(script_session& session, findings& found, breach_rule rule = breach_rule::other);
// The session's new warnings become notes.
std::size_t take_warnings(script_session& session, findings& found);

// The check groups.
void add_loading_checks(std::vector<check_definition>& checks);
void add_ledger_checks(std::vector<check_definition>& checks);
void add_hostile_checks(std::vector<check_definition>& checks);
void add_bad_host_checks(std::vector<check_definition>& checks);
void add_memory_checks(std::vector<check_definition>& checks);
void add_stream_checks(std::vector<check_definition>& checks);

}  // namespace vrix_host::validate
