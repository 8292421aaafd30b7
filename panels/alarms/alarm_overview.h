// The alarm overview panel: a row of alarm controls, one per alarm point of the facility (ids
// beginning "alm_"), each showing its state with an image; a count of raised alarms; the last
// change seen; and the alarm relay's two triggers, "ActionAll" (a menu whose entries hand one
// action to every alarm) and "AckAll" (acknowledges every alarm).
//
// States, the integer "value" of an alarm control: 0 quiet, 1 raised, 2 in hand (someone is
// dealing with it), 3 inhibited (switched off for maintenance), 4 acknowledged, 5 cleared (the
// cause has gone); any other number is shown as an unknown state.
//
// How the panel learns of states:
//   - at start-up it reads every alarm's name ("text") and state ("value") back;
//   - the facility changing a state outside the panel arrives as the control event "value=N"
//     of that alarm, which the panel shows at once;
//   - the alarm relay, switched on here, takes the events of "ActionAll" and "AckAll" before the
//     panel sees them and sets states with the script's own commands, which the host does not
//     report back; so the panel reads every state back once a second (host timer 1) and shows
//     what changed.
//
// Every command names panel "1", and only events of panel 1 are handled. Everything runs on the
// host's thread, one notification at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "vrix_script_helper.h"
#include "vrix_string.h"

class alarm_overview : public vrix_script_helper {
public:
    // Builds the base and switches the alarm relay on; then "PI" and "PS" of the layout, "XI" of
    // the alarm controls, "TG" of each one's text and value, the images of their states (in
    // list order), the count of raised alarms, and "ET 1 1000" for the read-back.
    alarm_overview(vrix_client_callback* host, const char* path);
    // Stops the read-back timer ("ET 1"); the base then sends "AS".
    ~alarm_overview() override;

    alarm_overview(const alarm_overview&) = delete;
    alarm_overview& operator=(const alarm_overview&) = delete;

    // "value=N" of one of the panel's alarms: a new state is shown at once (an empty N changes
    // nothing). Every other event that the relay passes on is ignored.
    void controlEvent(controlEventView& event) override;
    // The panel registers for no router; a report changes nothing. Always returns 0.
    int32_t routerReport(routerReportView& report) override;
    // "alarms" is answered with every alarm's id and state, "alm_tx1=0,alm_ups=1,..."; every
    // other query with the empty text (no buffer).
    vrix_string hostQuery(hostQueryView& query) override;
    // A tick of timer 1 reads every state back and shows what changed; any other timer is
    // stopped.
    void timerEvent(int32_t id) override;

    // The state numbers the panel knows by name.
    enum state : int32_t { quiet = 0, raised = 1, inHand = 2, inhibited = 3, acknowledged = 4, cleared = 5 };

private:
    struct alarm_point {
        vrix_string id;    // the alarm control's id
        vrix_string name;  // its text at start-up, shown in "LastChange"; the id when it has none
        int32_t state;     // the state last read or reported
    };

    // Shows a state that has changed: the alarm's image, then "LastChange".
    void showChange(const alarm_point& alarm);
    // Shows the alarm's image of its state.
    void showState(const alarm_point& alarm);
    // Writes the count of raised alarms to "RaisedCount" when it differs from the one shown.
    void showCount();
    // Takes `state` for `alarm`; shows it when it differs from the one known.
    void update(alarm_point& alarm, int32_t state);

    std::vector<alarm_point> alarms;  // in the host's order of "XI"
    int32_t shownCount = -1;          // raised alarms shown in "RaisedCount"; -1 before any
};
