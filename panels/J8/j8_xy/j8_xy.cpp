// The panel's state, start-up, shut-down, host queries and the entry of the control-event
// handler.
#include "j8_xy.h"

j8_xy::j8_xy(vrix_client_callback* host, const char* path) : vrix_script_helper(host, path) {
    // Every member already holds its start value (see the declarations); the layout is loaded
    // first, before the devices are looked up, as the host expects.
    panelInit(texts.panel, texts.layoutFile, texts.none);

    takeHighState = "QX_TakeHigh";
    takeLowState = "QX_TakeLow";

    // Only the device number is asked for; a lookup without an answer leaves 0.
    getDevice("J8 SDI Router", &sdiRouter, nullptr);
    getDevice("J8 Audio Router", &audioRouter, nullptr);
    getDevice("J8 Package Names", &packageNames, nullptr);
    getDevice("J8 Package XPTS", &packageXpts, nullptr);

    panelShow(texts.panel, texts.layoutFile, texts.none);
    controlDisable(texts.panel, texts.take);
    controlDisable(texts.panel, texts.undo);

    // Both registrations come before both polls. A router that was not found is skipped here;
    // every other command still goes out with its device number 0.
    if (sdiRouter != 0) routerRegister(sdiRouter, 1, lastDestination, false);
    if (audioRouter != 0) routerRegister(audioRouter, 1, lastDestination, false);
    if (sdiRouter != 0) routerPoll(sdiRouter, 1, lastDestination);
    if (audioRouter != 0) routerPoll(audioRouter, 1, lastDestination);
}

// The flash timer is not stopped and nothing is disabled or unregistered: the host tears the
// panel down. The base sends "AS" afterwards.
j8_xy::~j8_xy() = default;

vrix_string j8_xy::hostQuery(hostQueryView& query) {
    if (query.command() == "return" && query.value() == "all") {
        // The panel has no values to return: the list of them is empty, and so is its text.
        return vrix_stringlist(vrix_string(""), ',').toString('\n');
    }
    return vrix_string();
}

void j8_xy::controlEvent(controlEventView& event) {
    if (event.panel() != 1) return;

    // Each branch tests the command it needs; the action buttons and the level toggles act on
    // any event of their control.
    const vrix_string control = event.control();
    if (control == "Sources") {
        sourcesEvent(event);
    } else if (control == "Destinations") {
        destinationsEvent(event);
    } else if (control == "Take") {
        take();
    } else if (control == "Undo") {
        undo();
    } else if (control == "Clear") {
        clear();
    } else if (control == "videolevel") {
        toggleLevel(videoLevel, texts.videoLevel);
    } else if (control == "audiolevel") {
        toggleLevel(audioLevel, texts.audioLevel);
    }
}
