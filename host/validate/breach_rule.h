// The rules of the reply ledger, as the validator's checks name them, and which rule a breach
// that the emulated host reported breaks. One table, so that every check that looks for one
// rule reads the host's breaches the same way.
#pragma once

#include <string_view>

namespace vrix_host::validate {

enum class breach_rule {
    foreign_hand_back,  // a buffer the host never gave
    second_hand_back,   // a reply handed back a second time
    kept_hand_back,     // a reply the host keeps ("PI", "PS") handed back
    held_at_unload,     // a reply still held when the script was unloaded
    command_after_close,  // a command after "AS"
    no_close,           // destroyed without sending "AS"
    query_answer,       // an empty text in a buffer, the host's own text or buffer, no NUL
    exception,          // an exception left the script
    no_script,          // the entry function made no script
    other,
};

breach_rule rule_of(std::string_view breach);

}  // namespace vrix_host::validate
