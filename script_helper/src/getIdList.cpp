// getIdList: asks the host with "XI" for the ids of a panel's controls that begin with a prefix.
#include "vrix_script_helper.h"

vrix_stringlist vrix_script_helper::getIdList(const vrix_string& panel,
                                              const vrix_string& prefix) {
    const vrix_string command = pieces.idListFormat.arg(panel).arg(prefix);
    if (host == nullptr) return vrix_stringlist();

    // Holds the reply until it is handed back, so that it goes back to the host once, also when
    // building the list fails.
    struct held_reply {
        vrix_script_helper* helper;
        void* reply;
        ~held_reply() {
            if (reply != nullptr) helper->release(reply);
        }
    };
    held_reply held{this, send(command)};
    if (held.reply == nullptr) return vrix_stringlist();  // no reply: nothing to hand back

    // The ids keep the host's order; the reply goes back when `held` ends, after the list has
    // copied its items out.
    return vrix_stringlist(vrix_string(static_cast<const char*>(held.reply)), ',');
}
