// textGet: reads one property of one control back with "TG" and checks that the host answered
// for the property that was asked.
#include <cstring>

#include "vrix_script_helper.h"

namespace {

// The mismatch line. The double quotes inside belong to the text, and no line end follows.
const char mismatchFormat[] =
    "textGet: value returned \"%1\" was not the value requested \"%2\" (value returned was "
    "\"%3\" from control \"%4\", on panel \"%5\")";

}  // namespace

void vrix_script_helper::textGet(const vrix_string& property, const vrix_string& panel,
                                 const vrix_string& control, vrix_string& out) {
    // The panel comes first and the property last, although the property is the first argument.
    vrix_string command = pieces.textGetVerb;
    command += panel;
    command += pieces.fieldBreak;
    command += control;
    command += pieces.fieldBreak;
    command += property;
    command += pieces.closingQuote;
    if (host == nullptr) {
        out = "";
        return;
    }

    // Holds the reply until it is handed back, so that it goes back to the host once, also when
    // copying it fails.
    struct held_reply {
        vrix_script_helper* helper;
        void* reply;
        ~held_reply() {
            if (reply != nullptr) handBack();
        }
        void handBack() {
            void* given = reply;
            reply = nullptr;
            helper->release(given);
        }
    };
    held_reply held{this, send(command)};
    if (held.reply == nullptr) {
        out = "";  // no reply: nothing to hand back
        return;
    }
    const vrix_string replyText(static_cast<const char*>(held.reply));
    held.handBack();

    // `out` is assigned once, at the end, so that it may be one of the arguments as well.
    vrix_string result;
    if (property == "all") {
        result = replyText;
    } else {
        vrix_string name;
        vrix_string value;
        replyText.split('=', name, value);
        // Byte for byte, letter case included, whatever the string library's comparisons do.
        if (std::strcmp(name, property) == 0) {
            result = value;
        } else {
            const vrix_string none;
            debugOut(mismatchFormat, name, property, replyText, control, panel, none, none, none,
                     none);
        }
    }
    out = result;
}
