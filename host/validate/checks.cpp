/*
 * Lists the validator's checks in one table and gives their bodies the shared means of reporting.
 * A body moves what its session noted into a findings object, breaches as failures and warnings as
 * notes, and findings::result() turns that into the check_result the body returns. Breaches and
 * warnings are fetched as they come up, because each is named with the session's step at that
 * moment.
 */
#include "validate/checks.h"

namespace vrix_host::validate {

const std::vector<check_definition>& all_checks() {
    // Built at the first call and kept until the program ends, so the pointers find_check()
    // returns stay valid.
    static const std::vector<check_definition> checks = [] {
        std::vector<check_definition> all;
        add_loading_checks(all);
        add_ledger_checks(all);
        add_hostile_checks(all);
        add_bad_host_checks(all);
        add_memory_checks(all);
        add_stream_checks(all);
        return all;
    }();
    return checks;
}

const check_definition* find_check(std::string_view name) {
    for (const check_definition& check : all_checks()) {
        if (name == check.name) return &check;
    }
    return nullptr;
}

void findings::fail(const std::string& message) {
    if (!failed_) {
        // The message of an earlier warn() moves to the details, so that the failure takes its
        // place as the headline.
        if (!result_.message.empty()) add_detail(result_, result_.message, more_);
        result_.message = message;
        failed_ = true;
        return;
    }
    add_detail(result_, message, more_);
}

void findings::warn(const std::string& message) {
    if (!failed_ && !warned_) {
        result_.message = message;
        warned_ = true;
        return;
    }
    add_detail(result_, message, more_);
}

void findings::note(const std::string& detail) {
    add_detail(result_, detail, more_);
}

check_result findings::result(const std::string& passed_message) {
    check_result out = result_;
    close_details(out, more_);
    out.status = failed_ ? check_status::failed : warned_ ? check_status::warning : check_status::passed;
    if (!failed_ && !warned_) out.message = passed_message;
    return out;
}

check_result no_script(const script_session& session) {
    check_result result;
    result.status = check_status::skipped;
    result.message = "the script does not load: " + session.load_problem();
    return result;
}

void take_breaches(script_session& session, findings& found, breach_rule rule) {
    for (const std::string& breach : session.new_breaches()) {
        const breach_rule broken = rule_of(breach);
        const bool closing = broken == breach_rule::no_close || broken == breach_rule::command_after_close;
        // With other, a no_close breach is passed over and a second_hand_back one counts; with
        // second_hand_back, that rule alone counts.
        const bool counts = rule == breach_rule::other ? !closing : broken == rule;
        if (counts) found.fail(session.current_step() + ": " + breach);
    }
}

std::size_t take_warnings(script_session& session, findings& found) {
    const std::vector<std::string> warnings = session.new_warnings();
    for (const std::string& warning : warnings) found.note(session.current_step() + ": warning: " + warning);
    return warnings.size();
}

}  // namespace vrix_host::validate
