/*
 * Keeps a copy of each alarm control's state in memory and redraws an alarm only when its state
 * differs from that copy. The constructor fills the list from the controls and starts the timer.
 * From then on control events and timer ticks both feed update, which stores and shows a new
 * state, and showCount follows once per matching event or tick. Queries are answered from the same
 * list, without asking the controls again.
 */
#include "alarm_overview.h"

namespace {

const char* const panelId = "1";
const char* const layoutFile = "alarm_overview.vrix_ui";
const int32_t readBackTimer = 1;
const int32_t readBackInterval = 1000;

// The image and the word of a state, as the panel shows them.
struct state_look {
    int32_t state;
    const char* image;
    const char* word;
};
const state_look looks[] = {
    {alarm_overview::quiet, "/images/alarm_quiet.png", "quiet"},
    {alarm_overview::raised, "/images/alarm_raised.png", "raised"},
    {alarm_overview::inHand, "/images/alarm_inhand.png", "in hand"},
    {alarm_overview::inhibited, "/images/alarm_inhibited.png", "inhibited"},
    {alarm_overview::acknowledged, "/images/alarm_acknowledged.png", "acknowledged"},
    {alarm_overview::cleared, "/images/alarm_cleared.png", "cleared"},
};
const char* const unknownImage = "/images/alarm_unknown.png";

// Gives null for a number outside the table, so callers must test the result before using it.
const state_look* lookOf(int32_t state) {
    for (const state_look& look : looks) {
        if (look.state == state) return &look;
    }
    return nullptr;
}

vrix_string number(int32_t value) { return vrix_string(value, 0, 0, 10); }

}  // namespace

alarm_overview::alarm_overview(vrix_client_callback* host, const char* path) : vrix_script_helper(host, path) {
    // "ActionAll" and "AckAll" go to the relay, every other event to controlEvent.
    alarmRelay = true;

    panelInit(panelId, layoutFile, "");
    panelShow(panelId, layoutFile, "");

    vrix_stringlist ids = getIdList(panelId, "alm_");
    for (vrix_stringlistIterator id = ids.begin(); id != ids.end(); ++id) {
        if ((*id).length() == 0) continue;  // an empty list item names no control
        alarm_point alarm{*id, vrix_string(), quiet};
        textGet("text", panelId, alarm.id, alarm.name);
        if (alarm.name.length() == 0) alarm.name = alarm.id;
        vrix_string current;
        textGet("value", panelId, alarm.id, current);
        // An empty value reads as 0, so an alarm without a readable state starts as quiet.
        alarm.state = current.toInt();
        alarms.push_back(alarm);
    }
    // Uses showState, not showChange, so that the first reading is not announced in "LastChange".
    for (const alarm_point& alarm : alarms) showState(alarm);
    showCount();
    timerStart(readBackTimer, readBackInterval);
}

alarm_overview::~alarm_overview() { timerStop(readBackTimer); }

void alarm_overview::showState(const alarm_point& alarm) {
    const state_look* look = lookOf(alarm.state);
    textPut("pixmap", look != nullptr ? look->image : unknownImage, panelId, alarm.id);
}

void alarm_overview::showChange(const alarm_point& alarm) {
    showState(alarm);
    const state_look* look = lookOf(alarm.state);
    // A state outside the table still gets a readable word: 7 gives "state 7".
    const vrix_string word = look != nullptr ? vrix_string(look->word) : "state " + number(alarm.state);
    textPut("text", alarm.name + ": " + word, panelId, "LastChange");
}

void alarm_overview::showCount() {
    int32_t count = 0;
    for (const alarm_point& alarm : alarms) count += alarm.state == raised ? 1 : 0;
    // shownCount starts at -1, which no count equals, so the first call writes the text even when
    // nothing is raised.
    if (count == shownCount) return;
    shownCount = count;
    vrix_string text;
    if (count == 0) {
        text = "No alarm raised";
    } else if (count == 1) {
        text = "1 alarm raised";
    } else {
        text = number(count) + " alarms raised";
    }
    textPut("text", text, panelId, "RaisedCount");
}

void alarm_overview::update(alarm_point& alarm, int32_t state) {
    // The read-back passes every alarm through here each tick; without this test unchanged alarms
    // would rewrite "LastChange" every time.
    if (state == alarm.state) return;
    alarm.state = state;
    showChange(alarm);
}

void alarm_overview::controlEvent(controlEventView& event) {
    if (event.panel() != "1" || event.command() != "value") return;
    // An event without a state, like a read that gives nothing, says nothing about the alarm.
    const vrix_string value = event.value();
    // toInt would turn the empty text into 0 and show a raised alarm as quiet.
    if (value.length() == 0) return;
    const vrix_string control = event.control();
    for (alarm_point& alarm : alarms) {
        if (control != alarm.id) continue;
        update(alarm, value.toInt());
        showCount();
        return;
    }
}

int32_t alarm_overview::routerReport(routerReportView&) { return 0; }

vrix_string alarm_overview::hostQuery(hostQueryView& query) {
    if (query.command() != "alarms") return vrix_string();
    vrix_string answer;
    for (const alarm_point& alarm : alarms) {
        // Each item holds at least "=", so the answer is empty only before the first one and no
        // comma leads or trails.
        if (answer.length() != 0) answer += ",";
        answer += alarm.id + "=" + number(alarm.state);
    }
    return answer;
}

void alarm_overview::timerEvent(int32_t id) {
    if (id != readBackTimer) {
        timerStop(id);
        return;
    }
    // One read-back text serves every alarm in turn. A read that gives nothing (no reply, or a
    // reply for another property) keeps the state known: it says nothing about the alarm.
    vrix_string current;
    for (alarm_point& alarm : alarms) {
        textGet("value", panelId, alarm.id, current);
        if (current.length() != 0) update(alarm, current.toInt());
    }
    // Counted after the loop, so two alarms raised in one tick move the text from "No alarm
    // raised" straight to "2 alarms raised", while "LastChange" ends with the later one in the
    // list.
    showCount();
}
