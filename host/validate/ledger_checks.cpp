// The rules of the reply ledger (docs/host.md), each with a check that drives the script into
// the situations where it could break that rule, and reports only that rule's breaches.
#include "validate/checks.h"
#include "validate/operator_actions.h"

namespace vrix_host::validate {

namespace {

// Loads the script, lets `drive` act on it, unloads it, and reports the breaches of `rule`.
template <class Drive>
check_result rule_check(check_context& c, breach_rule rule, const std::string& passed, Drive drive) {
    script_session s = make_session(c);
    findings found;
    const bool loaded = s.load();
    // Taken before the result of the load is looked at: a script that fails to load may have
    // broken the rule on the way, and then the check fails instead of being skipped. The empty
    // text in the next line is never shown, as it is used for a pass only.
    take_breaches(s, found, rule);
    if (!loaded) return found.failed() ? found.result("") : no_script(s);
    drive(s, found);
    s.step("unload");
    s.unload();
    // Some breaches come to light only at the unload, such as a reply still held, so the check
    // needs this second look.
    take_breaches(s, found, rule);
    return found.result(passed);
}

// The operator sweep, with the breaches taken after each action.
auto sweep(breach_rule rule) {
    // The rule is captured by value, because the lambda is returned and used after this call has
    // ended.
    return [rule](script_session& s, findings& found) {
        operator_sweep(s, [&] {
            // Taking the breaches inside the sweep names each with the action that caused it.
            // Taken once at the end, they would all carry the last step.
            take_breaches(s, found, rule);
            return true;
        });
    };
}

std::string replies_text(const script_session& s) {
    const vrix_host::ledger& l = s.host().ledger();
    // One reply reads "1 reply given", while none or two read "0 replies" and "2 replies".
    return std::to_string(l.replies_given()) + " repl" + (l.replies_given() == 1 ? "y" : "ies") + " given, " +
           std::to_string(l.replies_handed_back()) + " handed back";
}

check_result foreign_hand_back(check_context& c) {
    return rule_check(c, breach_rule::foreign_hand_back,
                      "every buffer the script handed back was a reply the host gave it",
                      sweep(breach_rule::foreign_hand_back));
}

check_result second_hand_back(check_context& c) {
    std::string counts;
    // The pass message is left empty here and written below, because the counts are known only
    // once the sweep has run. They are read inside the body, as the session lives in rule_check(),
    // and so they stand for the time before the unload.
    check_result r = rule_check(c, breach_rule::second_hand_back, "", [&](script_session& s, findings& f) {
        sweep(breach_rule::second_hand_back)(s, f);
        counts = replies_text(s);
    });
    if (r.status == check_status::passed) r.message = "no reply was handed back twice (" + counts + ")";
    return r;
}

check_result kept_reply(check_context& c) {
    return rule_check(c, breach_rule::kept_hand_back,
                      "the replies the host keeps (to 'PI' and 'PS') were never handed back",
                      sweep(breach_rule::kept_hand_back));
}

check_result held_at_unload(check_context& c) {
    return rule_check(c, breach_rule::held_at_unload,
                      "the script held no reply when it was unloaded, after every action and right after its start",
                      [&](script_session& s, findings& f) {
                          // The first session is still loaded while the second one below starts
                          // and unloads; rule_check() unloads the first after this body returns.
                          sweep(breach_rule::held_at_unload)(s, f);
                          // A second script, unloaded as soon as it has started.
                          script_session early = make_session(c);
                          if (early.load()) {
                              early.step("unload at once");
                              early.unload();
                              // Taken from the second session but put into the same findings, so a
                              // reply held in either of the two fails the check.
                              take_breaches(early, f, breach_rule::held_at_unload);
                          }
                      });
}

check_result after_close(check_context& c) {
    // The hostile checks leave this rule out, as breach_rule::other does not cover it, so it has
    // to be asked for by name here.
    return rule_check(c, breach_rule::command_after_close, "the script sent nothing after 'AS'",
                      sweep(breach_rule::command_after_close));
}

check_result close_on_destroy(check_context& c) {
    // Shared by both rounds: if both unloads break the rule, the first gives the message and the
    // second becomes a detail. The check does not use rule_check(), because it needs a fresh
    // session for each round.
    findings found;
    // At once after the start, and after every action.
    for (const bool act : {false, true}) {
        script_session s = make_session(c);
        if (!s.load()) return no_script(s);
        if (act) operator_sweep(s);
        s.step(act ? "unload after every action" : "unload at once");
        s.unload();
        // Looked at after the unload, since until then a missing 'AS' is no breach.
        take_breaches(s, found, breach_rule::no_close);
    }
    return found.result("the script sent 'AS' as the last command when it was destroyed");
}

check_result query_answers(check_context& c) {
    return rule_check(c, breach_rule::query_answer,
                      "every answer to a host query was null or a fresh buffer of the script holding a non-empty text",
                      [](script_session& s, findings& f) {
                          std::vector<std::string> queries = ordinary_queries();
                          // Asks for each control by its id and by its id with ".value" added, so
                          // two controls add four queries to the ordinary ones.
                          for (const operable_control& control : s.controls()) {
                              queries.push_back(control.id);
                              queries.push_back(control.id + ".value");
                          }
                          for (const std::string& text : queries) {
                              s.step("host query '" + text + "'");
                              s.host().query(text);
                              // Taken after each query, so that a bad answer is named with the
                              // text that brought it.
                              take_breaches(s, f, breach_rule::query_answer);
                          }
                          // The sweep follows the queries, so answers given while the operator
                          // acts are held to the same rule.
                          sweep(breach_rule::query_answer)(s, f);
                      });
}

check_result exceptions(check_context& c) {
    return rule_check(c, breach_rule::exception,
                      "no exception left the script's entry function, callback or destructor",
                      sweep(breach_rule::exception));
}

}  // namespace

// Each line pairs a name with the body that reports one rule, so a script that breaks two rules
// fails two checks, each with its own message.
void add_ledger_checks(std::vector<check_definition>& checks) {
    checks.push_back({"foreign-hand-back", "every action an operator can take: the script hands back only replies the host gave it",
                      foreign_hand_back});
    checks.push_back({"second-hand-back", "every action an operator can take: the script hands each reply back once",
                      second_hand_back});
    checks.push_back({"kept-reply-hand-back", "start-up and every action: the replies to 'PI' and 'PS' are never handed back",
                      kept_reply});
    checks.push_back({"replies-held-at-unload", "unloaded at once and after every action: the script holds no reply",
                      held_at_unload});
    checks.push_back({"command-after-close", "unloaded after every action: the script sends nothing after 'AS'", after_close});
    checks.push_back({"close-on-destroy", "unloaded at once and after every action: the script's last command is 'AS'",
                      close_on_destroy});
    checks.push_back({"query-answers", "host queries: an answer is null or a fresh buffer of the script with a non-empty text",
                      query_answers});
    checks.push_back({"exceptions", "start-up, every action and unload: no exception leaves the script", exceptions});
}

}  // namespace vrix_host::validate
