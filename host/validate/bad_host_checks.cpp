// Hosts that answer badly: no reply to any command, empty replies, replies with odd tokens.
// The script must keep going through its start-up and every action, and leave the ledger
// clean: whatever it reads it hands back, whatever the host keeps it leaves alone.
#include <optional>
#include <string>

#include "validate/checks.h"
#include "validate/operator_actions.h"

namespace vrix_host::validate {

namespace {

template <class Rewrite>
check_result bad_host(check_context& c, const std::string& passed, Rewrite rewrite) {
    script_session s = make_session(c);
    s.host().set_reply_rewriter(rewrite);
    findings found;
    if (!s.load()) {
        // Not a finding of this check when the script makes none on a sound host either.
        script_session sound = make_session(c);
        if (!sound.load()) return no_script(sound);
        for (const std::string& breach : s.new_breaches()) {
            if (rule_of(breach) != breach_rule::no_script) found.fail("load: " + breach);
        }
        if (!found.failed()) found.fail("on this host the script did not start: " + s.load_problem());
        return found.result("");
    }
    take_breaches(s, found, breach_rule::other);
    operator_sweep(s, [&] {
        take_breaches(s, found, breach_rule::other);
        return true;
    });
    s.step("unload");
    s.unload();
    take_breaches(s, found, breach_rule::other);
    return found.result(passed);
}

// Replies a careless reader trips over: unbalanced and empty quotes, signs and numbers past
// the 32-bit bounds, separators alone, control characters, placeholders, a long one.
const char* const odd_replies[] = {
    "'",         "''",       "' '",          "'unterminated", "-",          "-2147483649 x",
    "99999999999999999999",  ",",            ",,,",           "\t\n",       "%1 %2",
    "0x10",      "1e9",      "\xff\xfe",     "a'b'c'",
};

check_result no_replies(check_context& c) {
    return bad_host(c, "the script started and took every action without a single reply, and the ledger stayed clean",
                    [](std::string_view, const std::string&) -> std::optional<std::string> { return std::nullopt; });
}

check_result empty_replies(check_context& c) {
    return bad_host(c, "every reply was empty; the script kept going and the ledger stayed clean",
                    [](std::string_view, const std::string&) -> std::optional<std::string> { return std::string(); });
}

check_result odd_token_replies(check_context& c) {
    auto turn = std::make_shared<std::size_t>(0);
    return bad_host(c, "replies of odd tokens, one after another, left the script working and the ledger clean",
                    [turn](std::string_view, const std::string&) -> std::optional<std::string> {
                        const std::size_t n = (*turn)++;
                        // Every so often a long one.
                        if (n % 17 == 16) return std::string(70000, '\'');
                        return std::string(odd_replies[n % std::size(odd_replies)]);
                    });
}

}  // namespace

void add_bad_host_checks(std::vector<check_definition>& checks) {
    checks.push_back({"host-without-replies", "a host that answers no command: start-up and every action", no_replies});
    checks.push_back({"host-empty-replies", "a host whose every reply is the empty text: start-up and every action",
                      empty_replies});
    checks.push_back({"host-odd-replies", "a host that replies with odd tokens (quotes, signs, huge numbers, separators)",
                      odd_token_replies});
}

}  // namespace vrix_host::validate
