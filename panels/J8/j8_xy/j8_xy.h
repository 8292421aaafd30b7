// The J8 X-Y package router panel. The operator picks a source package in the list "Sources"
// and a destination package in "Destinations"; each package is a video signal on the SDI
// router and an audio signal on the audio router. The panel shows both packages' signals and
// what the chosen destinations carry now, flashes "Take" once both lists are chosen, routes
// each level that is switched on, and offers Undo of the last take, Clear of the selection and
// two level toggles.
//
// Every command names panel "1", and only events of panel 1 are handled. Everything runs on
// the host's thread, one notification at a time.
#pragma once

#include <cstdint>

#include "j8_xy_texts.h"
#include "vrix_script_helper.h"
#include "vrix_string.h"

class j8_xy : public vrix_script_helper {
public:
    // Builds the base, then sends the start-up commands in this order: "PI" of the layout,
    // "SD" for the four devices, "PS" of the layout, "CD" of "Take" and "Undo", then "RR" and
    // "RP" of destinations 1 to 64 for each router that was found.
    j8_xy(vrix_client_callback* host, const char* path);
    // Sends nothing of its own (a running flash timer is left to the host); the base then
    // sends "AS".
    ~j8_xy() override;

    j8_xy(const j8_xy&) = delete;
    j8_xy& operator=(const j8_xy&) = delete;

    // Events of panel 1 only, dispatched by control: "Sources", "Destinations", "Take",
    // "Undo", "Clear", "videolevel", "audiolevel". Events of other controls are ignored.
    void controlEvent(controlEventView& event) override;
    // Keeps the tally tables and the "VidTally"/"AudTally" labels current. A report whose
    // destination lies outside the tables (0 to 64) is ignored. Always returns 0.
    int32_t routerReport(routerReportView& report) override;
    // Every answer is the empty text, so the host never receives a buffer.
    vrix_string hostQuery(hostQueryView& query) override;
    // Ticks of timer 1 run the flash of "Take"; any other timer is stopped.
    void timerEvent(int32_t id) override;

private:
    // The tally tables hold destinations 0 to this number; routers are registered and polled
    // for destinations 1 to it.
    static constexpr int32_t lastDestination = 64;

    // Arms "Take" (enable and flash for ten ticks) when both lists are chosen, disarms it
    // otherwise. Called after every selection change.
    void updateTakeState();
    // Stops a running flash, and puts an armed "Take" back in its high look, disabled. Shared
    // by a selection that breaks and by Clear, which send the same commands for it.
    void disarmTake();
    // Disables "Undo" when it is armed.
    void disarmUndo();
    // Routes the source package onto the destination package on each level that is on, and
    // keeps what the destinations carried for Undo.
    void take();

    // The branches of controlEvent that are longer than one call.
    void sourcesEvent(const controlEventView& event);
    void destinationsEvent(const controlEventView& event);
    void undo();
    void clear();
    void toggleLevel(bool& level, const vrix_string& control);

    // Splits a package crosspoint entry "video,audio" into its two router numbers; "-" stands
    // for none and gives 0.
    static void splitPackageEntry(const vrix_string& entry, int32_t& video, int32_t& audio);
    // The source that `table` holds for `destination`; 0 for a destination outside the table.
    static int32_t tallyOf(const int32_t (&table)[lastDestination + 1], int32_t destination);

    // Device numbers found at start-up by instance name; 0 when the lookup failed.
    int32_t sdiRouter = 0;     // "J8 SDI Router": video crosspoints, names and tallies
    int32_t audioRouter = 0;   // "J8 Audio Router": audio crosspoints, names and tallies
    int32_t packageNames = 0;  // "J8 Package Names": looked up, never used afterwards
    int32_t packageXpts = 0;   // "J8 Package XPTS": package index to router numbers

    int32_t sourcePackage = 0;  // the "Sources" list index
    int32_t destPackage = 0;    // the "Destinations" list index
    int32_t videoSource = 0;    // SDI router source of the source package; 0 = none
    int32_t audioSource = 0;    // audio router source of the source package; 0 = none
    int32_t videoDest = 0;      // SDI router destination of the destination package; 0 = none
    int32_t audioDest = 0;      // audio router destination of the destination package; 0 = none

    // What the last take replaced, for Undo: per level, the destination and the source that
    // its tally showed just before the take.
    int32_t undoVideoSource = 0;
    int32_t undoAudioSource = 0;
    int32_t undoVideoDest = 0;
    int32_t undoAudioDest = 0;

    int32_t flashCount = 0;  // flash ticks left; may go below 0 on late ticks

    // Per router destination 0 to 64, the source last reported on it; 0 = nothing reported.
    int32_t videoTally[lastDestination + 1] = {};
    int32_t audioTally[lastDestination + 1] = {};

    bool sourceSelected = false;
    bool destSelected = false;
    bool videoLevel = true;         // takes and undos include video
    bool audioLevel = true;         // takes and undos include audio
    bool undoArmed = false;         // "Undo" is enabled and the undo record is the last take's
    bool takeArmed = false;         // "Take" was enabled by arming (stays set after the flash)
    bool takeTimerRunning = false;  // host timer 1, the flash timer, runs

    vrix_string takeHighState;  // statesheet of the Take button's high look
    vrix_string takeLowState;   // statesheet of the Take button's low look

    // The fixed texts every command is built from, made once with the panel.
    const j8_xy_texts texts;
};
