/*
 * Sorts the host's breach messages into rules by looking for a known phrase in each text. The
 * phrases must therefore match the host's wording exactly, case included; a reworded message falls
 * through to other.
 */
#include "validate/breach_rule.h"

namespace vrix_host::validate {

namespace {

// The words by which each of the host's breach messages (host/model/ledger.cpp and
// emulated_host.cpp) is known, checked in this order.
constexpr struct {
    const char* words;
    breach_rule rule;
} known[] = {
    {"which the host never gave it", breach_rule::foreign_hand_back},
    {"a second time", breach_rule::second_hand_back},
    {"a text the host keeps", breach_rule::kept_hand_back},
    {"when it was unloaded", breach_rule::held_at_unload},
    {"after 'AS'", breach_rule::command_after_close},
    {"did not send 'AS'", breach_rule::no_close},
    {"holding the empty text", breach_rule::query_answer},
    {"with the host's own query text", breach_rule::query_answer},
    {"a reply buffer of the host", breach_rule::query_answer},
    {"has no NUL within", breach_rule::query_answer},
    {"an exception left", breach_rule::exception},
    {"the library made no script", breach_rule::no_script},
};

}  // namespace

// The first phrase found decides: a text with both "a second time" and "after 'AS'" counts as
// second_hand_back, because that entry stands earlier.
breach_rule rule_of(std::string_view breach) {
    for (const auto& entry : known) {
        if (breach.find(entry.words) != std::string_view::npos) return entry.rule;
    }
    return breach_rule::other;
}

}  // namespace vrix_host::validate
