// alarmAction: the alarm relay's one action, handed to every alarm control of panel "1".
#include "vrix_script_helper.h"

namespace {

constexpr int32_t acknowledge = 4;
constexpr int32_t noLevel = -1;

// "ack" acknowledges; any other single character is its own level (a digit gives 0 to 9);
// every other text, the empty one included, only sets "alarm".
int32_t actionLevel(const vrix_string& action) {
    if (action == "ack") return acknowledge;
    if (action.length() == 1) return action.toInt();
    return noLevel;
}

// Acknowledgement resets a control whose state is 1 or outside 0 to 5; 0 and 2 to 5 stay.
bool acknowledgementResets(int32_t value) { return value == 1 || value < 0 || value > 5; }

}  // namespace

void vrix_script_helper::alarmAction(const vrix_string& action) {
    const int32_t level = actionLevel(action);
    const vrix_string panel = "1";
    const vrix_string alarm = "alarm";
    const vrix_string value = "value";

    vrix_stringlist ids = getIdList(panel, "alm_");
    // One read-back text serves every control in turn; each textGet overwrites it.
    vrix_string current;
    for (vrix_stringlistIterator id = ids.begin(); id != ids.end(); ++id) {
        // All commands of one control go out before those of the next.
        textPut(alarm, action, panel, *id);
        if (level == acknowledge) {
            textGet(value, panel, *id, current);
            if (acknowledgementResets(current.toInt())) textPut(value, "4", panel, *id);
        } else if (level != noLevel) {
            textPut(value, vrix_string(level, 0, 0, 10), panel, *id);
        }
    }
}
